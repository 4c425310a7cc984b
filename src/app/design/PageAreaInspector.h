#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QWidget>

#include "app/views/WebPreviewCoordinator.h"
#include "core/model/LoomwrightSite.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace loomwright {

class AppModel;
class FontSizeControl;
class HexColorControl;
class IdentityRow;
class LabeledRowGroup;
class PaletteCard;
class ThemeTextEditor;

// The inspector card of the Page area: the selected region's heading and the settings that
// shape that region, each bound to the site through a design command. The card is made
// again when the region changes; a change of the site only updates the values shown, so a
// control being edited keeps its focus.
class PageAreaInspector : public QWidget {
    Q_OBJECT

public:
    explicit PageAreaInspector(AppModel& model, QWidget* parent = nullptr);

    void setSection(WebPreviewDesignSection section);
    WebPreviewDesignSection section() const { return section_; }
    // Brings every value shown in line with the model's site.
    void refresh();

    // The picker with this accessible name in the card, or null.
    QComboBox* picker(const QString& accessibleName) const;
    HexColorControl* accentControl() const { return accent_; }
    QLineEdit* postsShownField() const { return postsShown_; }
    ThemeTextEditor* themeTextEditor() const { return themeText_; }

private:
    // A picker's value read from the site, and the command its choice calls.
    struct Binding {
        QComboBox* picker = nullptr;
        std::function<int(const LoomwrightSite*)> read;
    };

    void build();
    QComboBox* addPicker(const QString& title, const QString& accessibleName, const QStringList& labels,
                         std::function<int(const LoomwrightSite*)> read, std::function<void(int)> choose);
    void addRow(const QString& title, QWidget* control);
    void addNote(const QString& text, bool callout);
    void addFontPicker(const QString& title, const QString& accessibleName,
                       SiteFontStyle (LoomwrightSite::*resolved)() const, void (AppModel::*apply)(SiteFontStyle));
    void addAccent();
    void stepPostsShown(int by);
    void commitPostsShown();

    AppModel& model_;
    WebPreviewDesignSection section_ = WebPreviewDesignSection::header;
    QWidget* content_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    std::shared_ptr<LabeledRowGroup> rows_;
    std::vector<Binding> bindings_;
    HexColorControl* accent_ = nullptr;
    IdentityRow* logo_ = nullptr;
    QLineEdit* postsShown_ = nullptr;
    ThemeTextEditor* themeText_ = nullptr;
    std::vector<PaletteCard*> paletteCards_;
    FontSizeControl* footerSize_ = nullptr;
    QLabel* footerLinks_ = nullptr;
};

}  // namespace loomwright
