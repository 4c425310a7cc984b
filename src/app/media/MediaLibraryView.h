#pragma once

#include <array>
#include <optional>
#include <string>

#include <QDialog>
#include <QSortFilterProxyModel>

#include "app/media/MediaGridModel.h"
#include "core/media/MediaAssetRecord.h"
#include "core/support/RawValue.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace loomwright {

class AppModel;
class MediaGrid;

// The sheet "Media Library": the project's images as a grid of cards, filtered by a text and
// a scope, with the details of one image beside it. What is typed goes into a draft copy of
// the selected image's record, which lives in the sheet alone and reaches the library only
// through "Save Details" or "Use Image". The selection, the draft, the scope and the filter
// start afresh with every presentation.
class MediaLibraryView : public QDialog {
    Q_OBJECT

public:
    // The raw value is the title shown.
    enum class Scope { all, used, unused };

    explicit MediaLibraryView(AppModel& model, QWidget* parent = nullptr);

    const std::optional<std::string>& selectedID() const { return selectedID_; }
    const std::optional<MediaAssetRecord>& draft() const { return draft_; }
    // Selects the image with this site path, as a click on its card does; its record
    // becomes the draft, and unsaved edits of the previous draft are dropped.
    void select(const std::string& sitePath);
    QListView* grid() const;
    MediaGridModel& gridModel() { return grid_; }

private:
    class Filter;

    QWidget* makeHeader();
    QWidget* makeDetails();
    void selectInitialAsset();
    void loadDraft();
    void refreshAssets();
    void refreshMatches();
    void refreshUseButton();

    AppModel& model_;
    MediaGridModel grid_;
    Filter* filter_ = nullptr;
    std::optional<std::string> selectedID_;
    std::optional<MediaAssetRecord> draft_;

    QLabel* badge_ = nullptr;
    QComboBox* scope_ = nullptr;
    QLineEdit* search_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QStackedWidget* gridArea_ = nullptr;
    MediaGrid* gridView_ = nullptr;
    QStackedWidget* details_ = nullptr;
    QLabel* fileName_ = nullptr;
    QPlainTextEdit* altText_ = nullptr;
    std::array<QLineEdit*, 4> creditFields_{};
    QPushButton* useImage_ = nullptr;
    bool loadingDraft_ = false;
};

template <>
struct EnumTable<MediaLibraryView::Scope> {
    static constexpr std::array cases{
        EnumCase<MediaLibraryView::Scope>{MediaLibraryView::Scope::all, "All"},
        EnumCase<MediaLibraryView::Scope>{MediaLibraryView::Scope::used, "In Use"},
        EnumCase<MediaLibraryView::Scope>{MediaLibraryView::Scope::unused, "Unused"},
    };
};

}  // namespace loomwright
