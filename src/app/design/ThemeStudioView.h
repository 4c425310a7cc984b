#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include <QPointer>
#include <QWidget>

#include "app/design/StudioPreview.h"
#include "app/design/ThemeStudioTypes.h"
#include "core/design/SiteDesignPackage.h"

class QAbstractButton;
class QLabel;
class QMessageBox;
class QScrollArea;
class QSplitter;
class QToolButton;
class QVBoxLayout;

namespace loomwright {

class AppModel;
class BrandArea;
class CodeArea;
class ThemesArea;
class ColorsArea;
class TypographyArea;
class PageAreaInspector;
class ThemeTextEditor;
class VisualSectionPicker;

// The design workspace of a project window, in the content workspace's place while it is
// open: a header bar over the list of design areas, the chosen area's controls and a live
// preview. Every control acts on the site at once through the model; nothing is applied or
// saved here. The studio keeps the design as it was when it came on screen, shows when the
// site's design differs from it and returns to it after a confirmation. Each entry builds a
// new studio, so its view state always starts afresh.
class ThemeStudioView : public QWidget {
    Q_OBJECT

public:
    static constexpr std::array<std::string_view, 6> accentPresets{"#1473E6", "#6750A4", "#A23B3B",
                                                                  "#18794E", "#C45A17", "#202124"};

    ThemeStudioView(AppModel& model, std::function<void()> close, QWidget* parent = nullptr);
    ~ThemeStudioView() override;

    // The view state.
    int previewReloadToken() const { return preview_.reloadToken; }
    PreviewDevice previewDevice() const { return preview_.device; }
    DesignPreviewPage previewPage() const { return preview_.page; }
    WebPreviewDesignSection selectedVisualSection() const { return preview_.selectedSection; }
    ThemeStudioArea studioArea() const { return studioArea_; }
    const std::optional<SiteDesignPackage>& openedDesign() const { return openedDesign_; }
    // Whether the site's design differs from the one the studio opened with; worked out
    // once per change of the site, not at every look.
    bool isDesignModified() const { return isDesignModified_; }

    // The one routine that chooses a region, for a tile and a click in the page alike: shows
    // the Page area with that region, on the page where the region lives.
    void selectVisualSection(WebPreviewDesignSection section);
    void setStudioArea(ThemeStudioArea area);
    void setPreviewPage(DesignPreviewPage page);
    void setPreviewDevice(PreviewDevice device);
    void reloadPreview();
    // "Revert": asks, then applies the opened design.
    void confirmRevert();

    // For tests and the screenshots.
    QAbstractButton* areaButton(ThemeStudioArea area) const;
    QLabel* modifiedMark() const { return modified_; }
    QToolButton* revertButton() const { return revert_; }
    QMessageBox* revertConfirmation() const { return revertConfirmation_; }
    StudioPreview* preview() const { return previewPane_; }
    VisualSectionPicker* visualSectionPicker() const { return picker_; }
    PageAreaInspector* inspector() const { return inspector_; }
    ThemesArea* themesArea() const { return themes_; }
    ThemeTextEditor* wordingArea() const { return wording_; }
    BrandArea* brandArea() const { return brand_; }
    CodeArea* codeArea() const { return code_; }
    ColorsArea* colorsArea() const { return colors_; }
    TypographyArea* typographyArea() const { return typography_; }
    QWidget* controlPanel() const { return panel_; }
    QSplitter* columns() const { return columns_; }

protected:
    void showEvent(QShowEvent* event) override;
    // Escape leaves the studio wherever the focus is, as the Content button's shortcut does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeNavigation();
    QWidget* makeControls();
    void takeSnapshot();
    void siteChanged();
    void refreshHeader();
    void refreshNavigation();
    void showPanel();
    void refreshPanel();
    void refreshPreview();

    AppModel& model_;
    // Null once the model is gone: a window may outlive the model it showed.
    QPointer<AppModel> liveModel_;
    std::function<void()> close_;
    StudioPreviewState preview_;
    std::optional<SiteDesignPackage> openedDesign_;
    bool isDesignModified_ = false;
    ThemeStudioArea studioArea_ = ThemeStudioArea::page;

    QLabel* siteTitle_ = nullptr;
    QLabel* modified_ = nullptr;
    QToolButton* revert_ = nullptr;
    QMessageBox* revertConfirmation_ = nullptr;
    std::array<QAbstractButton*, 7> areaButtons_{};
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* controlsLayout_ = nullptr;
    QWidget* panel_ = nullptr;
    VisualSectionPicker* picker_ = nullptr;
    PageAreaInspector* inspector_ = nullptr;
    ThemeTextEditor* wording_ = nullptr;
    ThemesArea* themes_ = nullptr;
    BrandArea* brand_ = nullptr;
    CodeArea* code_ = nullptr;
    ColorsArea* colors_ = nullptr;
    TypographyArea* typography_ = nullptr;
    QSplitter* columns_ = nullptr;
    StudioPreview* previewPane_ = nullptr;
};

}  // namespace loomwright
