#pragma once

#include <string>

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace loomwright {

class AppModel;
struct SiteEntry;

// The Language Versions sheet of one entry: each language of the site with the entry's
// version in it (current, to open or to create) and a box that adds a language to the
// site. It looks its entry up on every change of the site, so an entry that is gone shows
// "Entry unavailable". Opening or creating a version selects it and closes the sheet.
class EntryLanguagesView : public QDialog {
    Q_OBJECT

public:
    EntryLanguagesView(AppModel& model, std::string entryID, QWidget* parent = nullptr);

    // The open site's entry with the sheet's identifier; null when there is none.
    const SiteEntry* entry() const;
    const std::string& entryID() const { return entryID_; }

    QLineEdit* newLanguageCode() const { return newLanguageCode_; }
    QLineEdit* newLanguageName() const { return newLanguageName_; }
    QPushButton* addButton() const { return add_; }
    // What "Add" does: adds the normalised code with the typed name and empties both fields.
    void addLanguage();

private:
    void refresh();
    void refreshAddButton();

    AppModel& model_;
    std::string entryID_;
    QStackedWidget* body_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QLineEdit* newLanguageCode_ = nullptr;
    QLineEdit* newLanguageName_ = nullptr;
    QPushButton* add_ = nullptr;
};

}  // namespace loomwright
