#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QWidget>

#include "app/model/AppModel.h"
#include "app/views/WebPreviewCoordinator.h"
#include "app/views/WorkspaceState.h"

class QButtonGroup;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QToolButton;

namespace loomwright {

class PreviewStage;
class WebPreview;

template <>
struct EnumTable<WorkspaceState::PreviewDevice> {
    static constexpr std::array cases{
        EnumCase<WorkspaceState::PreviewDevice>{WorkspaceState::PreviewDevice::desktop, "desktop"},
        EnumCase<WorkspaceState::PreviewDevice>{WorkspaceState::PreviewDevice::tablet, "tablet"},
        EnumCase<WorkspaceState::PreviewDevice>{WorkspaceState::PreviewDevice::phone, "phone"},
    };
};

// The right-hand pane of the content workspace: the live preview of the edited entry (or of
// the home page) at a desktop, tablet or phone width, the refresh cadence, whether changes
// wait for the next refresh, Open in Browser and Reload (the window puts the publishing card
// below it). The device and the reload counter are the window's workspace state; everything
// else is read from the model.
class PreviewPaneView : public QWidget {
    Q_OBJECT

public:
    static constexpr int headerHeight = 52;

    PreviewPaneView(AppModel& model, WorkspaceState& window, QWidget* parent = nullptr);

    // "Desktop", "Tablet", "Phone".
    static QString deviceLabel(WorkspaceState::PreviewDevice device);
    // The widest the page is drawn for the device; none fills the pane.
    static std::optional<int> maximumPageWidth(WorkspaceState::PreviewDevice device);
    // The menu label and the refresh group's tooltip of a cadence.
    static QString cadenceLabel(AppModel::PreviewRefreshCadence cadence);
    static QString cadenceToolTip(AppModel::PreviewRefreshCadence cadence);

    // "Draft Preview", "Site Preview" or "Scheduled Preview", by the edited entry.
    QString title() const;
    // What the pane hands the web preview now.
    WebPreviewValue webPreviewValue() const;
    WebPreview* webPreview() const { return webPreview_; }

    void setDevice(WorkspaceState::PreviewDevice device);
    // Renders pending changes at once, or else reloads the page from disk.
    void reload();

private:
    QWidget* makeHeader();
    void refreshHeader();
    void refreshPreview();
    void refreshDevice();

    AppModel& model_;
    WorkspaceState& window_;
    QLabel* title_ = nullptr;
    QButtonGroup* devices_ = nullptr;
    QWidget* refreshGroup_ = nullptr;
    QComboBox* cadence_ = nullptr;
    QLabel* pendingBadge_ = nullptr;
    QToolButton* openInBrowser_ = nullptr;
    QToolButton* reload_ = nullptr;
    PreviewStage* stage_ = nullptr;
    QHBoxLayout* row_ = nullptr;
    WebPreview* webPreview_ = nullptr;
};

}  // namespace loomwright
