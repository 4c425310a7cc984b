#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <QColor>
#include <QColorDialog>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace loomwright {

// Colour text as the studio reads it: "#" trimmed from both ends, the rest a signed
// hexadecimal number of which the lowest 24 bits are red, green and blue; anything else is
// #1473E6. Always a colour.
QColor colorFromBraeHex(std::string_view text);
// "#" and six upper-case hexadecimal digits of the colour in sRGB.
std::string braeHex(const QColor& color);

// A colour well beside a hexadecimal field. Return or leaving the field commits the typed
// text when it is "#" and six hexadecimal digits (upper-cased) other than the stored colour,
// and otherwise puts the stored colour back without a word. The well opens the colour
// dialog, and each colour picked in it is committed at once, so the page follows the choice
// as it is made; Cancel commits the colour that was stored when the dialog opened. A change
// of the stored colour reaches the field only while it has no focus, so typing is never
// overwritten.
class HexColorControl : public QWidget {
    Q_OBJECT

public:
    HexColorControl(std::string hex, std::function<void(const std::string&)> onCommit, QWidget* parent = nullptr);

    // The colour stored in the site, as it changes there.
    void setHex(const std::string& hex);
    const std::string& hex() const { return hex_; }
    QLineEdit* field() const { return field_; }
    QToolButton* well() const { return well_; }
    // The open colour dialog, if any.
    QColorDialog* colorDialog() const { return dialog_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void commitDraft();
    void openColorDialog();
    void pick(const QColor& colour);
    void paintWell();

    std::string hex_;
    std::function<void(const std::string&)> onCommit_;
    QToolButton* well_ = nullptr;
    QLineEdit* field_ = nullptr;
    QPointer<QColorDialog> dialog_;
};

}  // namespace loomwright
