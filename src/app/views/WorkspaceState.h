#pragma once

namespace loomwright {

// The view state that the panes of a project window's workspace share: which device the
// preview shows, the editor's selection, which sections stand open. The window's root holds
// it, so it outlives the panes, which are made again each time the workspace is shown.
class WorkspaceState {
public:
    enum class PreviewDevice { desktop, tablet, phone };

    struct TextRange {
        int location = 0;
        int length = 0;
        bool operator==(const TextRange&) const = default;
    };

    PreviewDevice previewDevice = PreviewDevice::desktop;
    int previewReloadToken = 0;
    TextRange markdownSelection;
    bool publishingExpanded = false;
    bool searchAndSharingExpanded = false;
    bool showingSidebarActions = false;
    bool showingEntryLanguages = false;

    // Raises the Language Versions sheet for the entry selected now (nothing without one),
    // or closes it.
    virtual void setShowingEntryLanguages(bool showing) = 0;

protected:
    ~WorkspaceState() = default;
};

}  // namespace loomwright
