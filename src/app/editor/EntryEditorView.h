#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include "app/editor/MarkdownTextEditor.h"
#include "core/markdown/MarkdownFormatting.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedLayout;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace loomwright {

class AppModel;
class BraeDisclosureGroup;
class ContentEditorToolbar;
class WorkspaceState;
class EntryLanguageMenu;
class SearchAndSharingSection;
class UndoRecorder;

// The editor pane: the bulk-selection panel for several selected entries, the empty state
// without a selected entry, or the form of the selected entry. The form is made once and
// refreshed in place as the model changes, so the text editor is never rebuilt under the
// cursor: a text taken in from an outside editor is one step of its undo, like any other
// change of the body made elsewhere.
class EntryEditorView : public QWidget {
    Q_OBJECT

public:
    enum class Page { bulkSelection, empty, form };

    // `root` keeps the pane's shared view state (selection, open sections); `openSettings`
    // brings up the settings window; `undo`, which may be null, takes the HTML
    // conversion's undo step.
    EntryEditorView(AppModel& model, WorkspaceState& root, std::function<void()> openSettings,
                    UndoRecorder* undo = nullptr, QWidget* parent = nullptr);

    Page page() const { return page_; }
    MarkdownTextEditor* textEditor() const { return editor_; }
    ContentEditorToolbar* toolbar() const { return toolbar_; }
    BraeDisclosureGroup* publishingSection() const { return publishing_; }
    BraeDisclosureGroup* searchAndSharingSection() const { return searchAndSharing_; }
    SearchAndSharingSection* searchAndSharing() const { return sharingContent_; }
    EntryLanguageMenu* languageMenu() const { return languageMenu_; }

    // Runs one formatting command on the selected entry's body and the editor's selection.
    void applyMarkdownFormat(MarkdownFormatStyle style);
    // The smallest height of the text editor in a pane this high.
    static int minimumEditorHeight(int paneHeight) { return std::max(paneHeight - 520, 360); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeBulkPanel();
    QWidget* makeEmptyState();
    QWidget* makeForm();
    QWidget* makeHeaderRow(QWidget* parent);
    QWidget* makeTitleCard(QWidget* parent);
    QWidget* makePublishingSection(QWidget* parent);
    QWidget* makeHTMLNotice(QWidget* parent);
    QToolButton* makeAssignmentPicker(int row, QWidget* parent);
    void makeTextEditor();
    void refresh();
    // Refreshes what the change being delivered can have touched.
    void siteChanged();
    void refreshForm();
    // Where the caret goes when the body shown is another version of the same entry's: to
    // the selection the window holds, or moved with the text around it, as an input method
    // about to commit needs it.
    enum class Caret { asSelected, movesWithText };
    void refreshText(Caret caret = Caret::asSelected);
    void scheduleToolbarRefresh();

    AppModel& model_;
    WorkspaceState& root_;
    std::function<void()> openSettings_;
    UndoRecorder* undo_;
    Page page_ = Page::empty;
    QStackedLayout* pages_ = nullptr;
    QScrollArea* formScroll_ = nullptr;
    QVBoxLayout* formColumn_ = nullptr;

    QLabel* kindLabel_ = nullptr;
    QLabel* kindIcon_ = nullptr;
    QComboBox* statusPicker_ = nullptr;
    QLineEdit* titleField_ = nullptr;
    QLineEdit* slugField_ = nullptr;
    QLineEdit* excerptField_ = nullptr;
    BraeDisclosureGroup* publishing_ = nullptr;
    QWidget* homepageRow_ = nullptr;
    QCheckBox* featured_ = nullptr;
    QComboBox* accessPicker_ = nullptr;
    QCheckBox* discovery_ = nullptr;
    QCheckBox* setDate_ = nullptr;
    QDateTimeEdit* datePicker_ = nullptr;
    QToolButton* pickers_[3] = {};
    QWidget* restrictedNotice_ = nullptr;
    QWidget* schedulingNotice_ = nullptr;
    ContentEditorToolbar* toolbar_ = nullptr;
    QWidget* htmlNotice_ = nullptr;
    QWidget* editorFrame_ = nullptr;
    MarkdownTextEditor* editor_ = nullptr;
    BraeDisclosureGroup* searchAndSharing_ = nullptr;
    SearchAndSharingSection* sharingContent_ = nullptr;
    EntryLanguageMenu* languageMenu_ = nullptr;

    // What the text editor shows: the entry and the body last exchanged with the model.
    std::string shownEntryID_;
    bool shownIsMarkdown_ = false;
    std::string shownBody_;
    // The entry whose title, address name and excerpt the form shows.
    std::string formEntryID_;
    bool typing_ = false;
    // A formatting command is storing its text and the selection it chose.
    bool formatting_ = false;
    // The model holds another version of the project than the one the editor shows.
    bool versionReplaced_ = false;
    // The model's text was not pushed into the editor while an input method's marked text
    // showed.
    bool textHeldBack_ = false;
    // Formatting commands given while an input method composed, to run when it ends.
    std::vector<MarkdownFormatStyle> waitingFormats_;
    QTimer* toolbarRefresh_ = nullptr;
};

}  // namespace loomwright
