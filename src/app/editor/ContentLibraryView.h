#pragma once

#include <array>
#include <optional>
#include <string>

#include <QDialog>

#include "core/model/SiteContentRecords.h"
#include "core/support/RawValue.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace loomwright {

class AppModel;
class ContentLibraryList;
class MarkdownTextEditor;

// The sheet of a site's shared Markdown: reusable blocks, which entries include by a
// marker, and shared sections, which pages show where they are placed. Each area has its
// own list and editor; every edit goes to the model at once, and there is nothing to save.
//
// The sheet keeps only which area shows and which item each area has selected. Everything
// else is read from the model whenever the site changes and refreshed in place: the text
// field or editor being typed in keeps its focus, caret and selection.
class ContentLibraryView : public QDialog {
    Q_OBJECT

public:
    // Its raw values are the segment titles.
    enum class Area { blocks, sections };

    static constexpr QSize sheetSize{900, 580};

    explicit ContentLibraryView(AppModel& model, QWidget* parent = nullptr);

    Area area() const { return area_; }
    void setArea(Area area);
    const std::optional<std::string>& selectedBlockID() const { return selectedBlockID_; }
    const std::optional<std::string>& selectedSectionID() const { return selectedSectionID_; }
    // What choosing a row (or clearing the list's selection) does.
    void selectBlock(std::optional<std::string> id);
    void selectSection(std::optional<std::string> id);

    // The first block or section with the selected identifier, or null.
    const SiteReusableBlock* selectedBlock() const;
    const SiteGlobalSection* selectedSection() const;

    ContentLibraryList* blockList() const { return blockList_; }
    ContentLibraryList* sectionList() const { return sectionList_; }
    QLineEdit* blockNameField() const { return blockName_; }
    MarkdownTextEditor* blockEditor() const { return blockMarkdown_; }
    QPushButton* insertButton() const { return insert_; }
    QLineEdit* sectionNameField() const { return sectionName_; }
    QComboBox* placementPicker() const { return placement_; }
    QCheckBox* includedSwitch() const { return included_; }
    MarkdownTextEditor* sectionEditor() const { return sectionMarkdown_; }
    // Whether the area shows its editor (else its empty state).
    bool showsBlockEditor() const;
    bool showsSectionEditor() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeAreaPicker();
    QWidget* makeBlocksArea();
    QWidget* makeSectionsArea();
    QWidget* makeBlockEditor(QWidget* parent);
    QWidget* makeSectionEditor(QWidget* parent);
    void refresh();
    void refreshBlocks();
    void refreshSections();
    void refreshInsertButton();
    // Runs a model operation without refreshing in between, then refreshes once.
    template <typename Operation>
    void apply(Operation operation);

    void addBlock();
    void deleteBlock(const std::string& id);
    void addSection();
    void deleteSection(const std::string& id);
    // The field bindings: a copy of the selected item with one field changed, written
    // through the model; ignored when nothing is selected.
    template <typename T>
    void writeBlock(T SiteReusableBlock::*field, T value);
    template <typename T>
    void writeSection(T SiteGlobalSection::*field, T value);

    AppModel& model_;
    Area area_ = Area::blocks;
    std::optional<std::string> selectedBlockID_;
    std::optional<std::string> selectedSectionID_;
    // The item each area's name and editor show: another one starts them afresh, with no
    // undo of the last one's typing; the same one is brought up to date in place.
    std::optional<std::string> editedBlockID_;
    std::optional<std::string> editedSectionID_;
    bool applying_ = false;

    QButtonGroup* areaPicker_ = nullptr;
    QStackedWidget* areas_ = nullptr;
    ContentLibraryList* blockList_ = nullptr;
    QStackedWidget* blockPane_ = nullptr;
    QLineEdit* blockName_ = nullptr;
    MarkdownTextEditor* blockMarkdown_ = nullptr;
    QPushButton* insert_ = nullptr;
    ContentLibraryList* sectionList_ = nullptr;
    QStackedWidget* sectionPane_ = nullptr;
    QLineEdit* sectionName_ = nullptr;
    QComboBox* placement_ = nullptr;
    QCheckBox* included_ = nullptr;
    MarkdownTextEditor* sectionMarkdown_ = nullptr;
};

template <>
struct EnumTable<ContentLibraryView::Area> {
    static constexpr std::array cases{
        EnumCase<ContentLibraryView::Area>{ContentLibraryView::Area::blocks, "Blocks"},
        EnumCase<ContentLibraryView::Area>{ContentLibraryView::Area::sections, "Shared Content"},
    };
};

}  // namespace loomwright
