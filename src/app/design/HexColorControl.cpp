/*
 * Turns colour text into colours and back, and edits one such text through a field and a colour
 * dialog. Typed text passes through commitDraft and dialog colours through pick, and both hand the
 * result to onCommit_ without touching hex_. The stored text changes only when setHex brings it
 * back, and that is also when the well is repainted. Until then the field may show a newer colour
 * than the well.
 */
#include "app/design/HexColorControl.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include <QColorDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QToolButton>

#include "app/widgets/FieldDraft.h"
#include "app/widgets/QtText.h"

namespace loomwright {

// Short text is not expanded as in CSS: "#FFF" is the number 0x000FFF, so red 0, green 15, blue
// 255. Longer text loses its upper digits, "FF1473E6" reading as 1473E6, and "-1" has all bits set
// and gives white.
QColor colorFromBraeHex(std::string_view text) {
    constexpr std::int64_t fallback = 0x1473E6;
    while (!text.empty() && text.front() == '#') text.remove_prefix(1);
    while (!text.empty() && text.back() == '#') text.remove_suffix(1);
    std::int64_t value = fallback;
    if (!text.empty()) {
        std::string_view digits = text;
        bool negative = false;
        // std::from_chars takes no sign for an unsigned type, so one sign is removed by hand; a
        // second one makes the parse fail.
        if (digits.front() == '+' || digits.front() == '-') {
            negative = digits.front() == '-';
            digits.remove_prefix(1);
        }
        std::uint64_t magnitude = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, 16);
        // Parsing stops quietly at the first character that is no digit, so the end must be
        // checked too: "12G" and "0x12" both count as unreadable.
        const bool whole = !digits.empty() && error == std::errc() && end == digits.data() + digits.size();
        // The magnitude must fit a signed 64-bit number, whose negative side reaches one further
        // than its positive side. Beyond that the fallback stays.
        const std::uint64_t limit = negative ? std::uint64_t(1) << 63 : (std::uint64_t(1) << 63) - 1;
        if (whole && magnitude <= limit)
            value = negative ? std::int64_t(0 - magnitude) : std::int64_t(magnitude);
    }
    const auto bits = std::uint64_t(value);
    return QColor::fromRgb(int((bits >> 16) & 0xFF), int((bits >> 8) & 0xFF), int(bits & 0xFF));
}

std::string braeHex(const QColor& color) {
    const QColor rgb = color.toRgb();
    const auto channel = [](float component) { return int(std::lround(double(component) * 255.0)); };
    // Exactly "#", six digits and the terminating zero.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", channel(rgb.redF()), channel(rgb.greenF()),
                  channel(rgb.blueF()));
    return text;
}

HexColorControl::HexColorControl(std::string hex, std::function<void(const std::string&)> onCommit, QWidget* parent)
    : QWidget(parent), hex_(std::move(hex)), onCommit_(std::move(onCommit)) {
    setObjectName(QStringLiteral("hex-color-control"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    well_ = new QToolButton(this);
    well_->setObjectName(QStringLiteral("color-well"));
    well_->setAccessibleName(QStringLiteral("Color"));
    well_->setAutoRaise(true);
    well_->setIconSize(QSize(34, 20));
    connect(well_, &QToolButton::clicked, this, &HexColorControl::openColorDialog);
    field_ = new QLineEdit(qstring(hex_), this);
    field_->setObjectName(QStringLiteral("hex-field"));
    field_->setPlaceholderText(QStringLiteral("#1473E6"));
    field_->setFixedWidth(92);
    // Leaving the field is caught by the event filter, Return by the signal below. Both end in
    // commitDraft, which finds nothing to do the second time if the new colour has been stored in
    // between.
    field_->installEventFilter(this);
    connect(field_, &QLineEdit::returnPressed, this, &HexColorControl::commitDraft);
    FieldDraft::keep(*field_, [this] { commitDraft(); });
    row->addWidget(well_);
    row->addWidget(field_);
    row->addStretch();
    paintWell();
}

// The well follows even while the user is typing; only the field's text is held back.
void HexColorControl::setHex(const std::string& hex) {
    if (hex == hex_) return;
    hex_ = hex;
    paintWell();
    if (!field_->hasFocus()) field_->setText(qstring(hex_));
}

bool HexColorControl::eventFilter(QObject* watched, QEvent* event) {
    // The event is passed on after the commit, so the field still handles its own loss of focus.
    if (watched == field_ && event->type() == QEvent::FocusOut) commitDraft();
    return QWidget::eventFilter(watched, event);
}

void HexColorControl::commitDraft() {
    // The draft is trimmed and upper-cased before the match, so " #1473e6 " passes as "#1473E6",
    // while a missing "#" or a three-digit form does not.
    static const QRegularExpression valid(QStringLiteral("^#[0-9A-F]{6}$"));
    const QString draft = field_->text().trimmed().toUpper();
    // The stored colour left as it was, or typed again, is no change of the site.
    if (draft == qstring(hex_).toUpper() || !valid.match(draft).hasMatch()) {
        field_->setText(qstring(hex_));
        return;
    }
    // Set before the commit because after Return the field still has the focus, and setHex would
    // then leave the text as typed.
    field_->setText(draft);
    if (onCommit_) onCommit_(draft.toStdString());
}

void HexColorControl::openColorDialog() {
    // The dialog deletes itself on closing and the QPointer then turns null, so a second click
    // raises an open dialog and a later one makes a new one.
    if (dialog_) {
        dialog_->raise();
        return;
    }
    // A copy, because hex_ moves with each colour picked while the dialog is open, and Cancel
    // needs the first one.
    const std::string opened = hex_;
    auto* dialog = new QColorDialog(colorFromBraeHex(hex_), this);
    dialog->setObjectName(QStringLiteral("color-dialog"));
    dialog->setWindowTitle(QStringLiteral("Color"));
    dialog->setOption(QColorDialog::DontUseNativeDialog);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog_ = dialog;
    // Connected after the constructor has taken the starting colour, so that colour is not
    // committed as a pick.
    connect(dialog, &QColorDialog::currentColorChanged, this, &HexColorControl::pick);
    connect(dialog, &QColorDialog::colorSelected, this, &HexColorControl::pick);
    // If the stored colour is still the one from the opening, there is nothing to undo and no
    // commit is made.
    connect(dialog, &QDialog::rejected, this, [this, opened] {
        if (hex_ == opened) return;
        field_->setText(qstring(opened));
        if (onCommit_) onCommit_(opened);
    });
    dialog->open();
}

// Writes the field directly, whether or not it has the focus, since a colour from the dialog
// replaces whatever was being typed.
void HexColorControl::pick(const QColor& colour) {
    if (!colour.isValid()) return;
    const std::string text = braeHex(colour);
    field_->setText(qstring(text));
    if (onCommit_) onCommit_(text);
}

void HexColorControl::paintWell() {
    // The pixmap is sized in device pixels, 68 by 40 for the 34 by 20 icon at a ratio of 2, and
    // the ratio set on it lets the drawing below stay in logical units.
    QPixmap face(well_->iconSize() * devicePixelRatioF());
    face.setDevicePixelRatio(devicePixelRatioF());
    face.fill(Qt::transparent);
    QPainter painter(&face);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.setBrush(colorFromBraeHex(hex_));
    painter.drawRoundedRect(QRectF(QPointF(0.5, 0.5), QSizeF(well_->iconSize()) - QSizeF(1, 1)), 4, 4);
    // The painter must let go of the pixmap before the icon is made from it.
    painter.end();
    well_->setIcon(QIcon(face));
}

}  // namespace loomwright
