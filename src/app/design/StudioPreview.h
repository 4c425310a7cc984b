#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>

#include <QWidget>

#include "app/design/ThemeStudioTypes.h"

class QLabel;
class QToolButton;

namespace loomwright {

class AppModel;
class WebPreview;

// What the studio preview shows: the studio's own view state.
struct StudioPreviewState {
    int reloadToken = 0;
    PreviewDevice device = PreviewDevice::desktop;
    DesignPreviewPage page = DesignPreviewPage::home;
    WebPreviewDesignSection selectedSection = WebPreviewDesignSection::header;
};

// The studio's right-hand pane: "Site Preview" with the page picker (only while an entry is
// selected), the device picker and Reload above the generated page in the main window's
// web preview, narrowed to a tablet or phone width on request. A region clicked in the page
// goes to `selectSection`, the studio's one routine for choosing a region.
class StudioPreview : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(DesignPreviewPage)> choosePage;
        std::function<void(PreviewDevice)> chooseDevice;
        std::function<void()> reload;
        std::function<void(WebPreviewDesignSection)> selectSection;
    };

    StudioPreview(AppModel& model, Actions actions, QWidget* parent = nullptr);

    // Brings the toolbar and the page in line with the state and the model.
    void show(const StudioPreviewState& state);

    WebPreview* webPreview() const { return webPreview_; }
    QWidget* pagePicker() const { return pagePicker_; }
    QToolButton* pageButton(DesignPreviewPage page) const;
    QToolButton* deviceButton(PreviewDevice device) const;
    QToolButton* reloadButton() const { return reload_; }
    // The rectangle of the page inside the stage.
    QRect pageGeometry() const;

private:
    AppModel& model_;
    Actions actions_;
    QWidget* pagePicker_ = nullptr;
    std::array<QToolButton*, 2> pageButtons_{};
    std::array<QToolButton*, 3> deviceButtons_{};
    QToolButton* reload_ = nullptr;
    class Stage;
    Stage* stage_ = nullptr;
    WebPreview* webPreview_ = nullptr;
    // What the web preview was last given.
    struct Shown {
        std::optional<std::filesystem::path> url;
        int reloadToken = 0;
        int stylesheetToken = 0;
        WebPreviewDesignSection section = WebPreviewDesignSection::header;
        bool operator==(const Shown&) const = default;
    };
    std::optional<Shown> shown_;
};

}  // namespace loomwright
