/*
 * Shows one number both as a slider position and as field text, and reports edits of either
 * through onChange_. Neither kind of edit stores anything: value_ is written in setValue alone, so
 * whoever receives the change must pass the accepted value back there, or a committed field
 * returns to the old number. position and fieldText turn the value into slider steps and into
 * text, and the slider's handler and commitField do the reverse.
 */
#include "app/design/FontSizeControl.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>
#include <QSlider>

#include "app/widgets/FieldDraft.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {

FontSizeControl::FontSizeControl(double minimum, double maximum, std::function<void(double)> onChange, QWidget* parent)
    : FontSizeControl(minimum, maximum, Scale{}, std::move(onChange), parent) {}

FontSizeControl::FontSizeControl(double minimum, double maximum, Scale scale, std::function<void(double)> onChange,
                                 QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum), scale_(scale), onChange_(std::move(onChange)) {
    setObjectName(QStringLiteral("font-size-control"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName(QStringLiteral("font-size-slider"));
    // The slider counts steps from the minimum, so a fractional step still lands on its values.
    slider_->setRange(0, position(maximum));
    slider_->setSingleStep(1);
    slider_->setPageStep(1);
    slider_->setMinimumWidth(60);
    // The cap matters when the range is no whole number of steps: from 0 to 11 by 3 the last
    // position rounds to 4, which would give 12. It also absorbs floating-point excess at the top
    // end.
    connect(slider_, &QSlider::valueChanged, this, [this](int steps) {
        if (onChange_) onChange_(std::min(maximum_, minimum_ + steps * scale_.step));
    });
    // The field sits in a slot of its own behind a stretch, so the slot can grow wider while the
    // field keeps its width at the right end.
    fieldSlot_ = new QWidget(this);
    auto* slot = new QHBoxLayout(fieldSlot_);
    slot->setContentsMargins(0, 0, 0, 0);
    slot->setSpacing(0);
    field_ = new QLineEdit(fieldSlot_);
    field_->setObjectName(QStringLiteral("font-size-field"));
    field_->setAlignment(Qt::AlignRight);
    field_->setFixedWidth(scale_.fieldWidth);
    slot->addStretch(1);
    slot->addWidget(field_);
    fieldSlot_->setFixedWidth(scale_.fieldWidth);
    connect(field_, &QLineEdit::editingFinished, this, &FontSizeControl::commitField);
    FieldDraft::keep(*field_, [this] { commitField(); });
    auto* unit = new QLabel(QString::fromUtf8(scale_.unit), this);
    unit->setObjectName(QStringLiteral("font-size-unit"));
    TextStyles::setSecondary(unit);
    // One width for every unit, so the fields of "px" and "%" rows end on one line.
    unit->setFixedWidth(std::max(unit->fontMetrics().horizontalAdvance(QStringLiteral("px")),
                                 unit->fontMetrics().horizontalAdvance(QStringLiteral("%"))));
    row->addWidget(slider_, 1);
    row->addWidget(fieldSlot_);
    row->addWidget(unit);
}

// A width below the field's own is raised to it, so the field is never squeezed.
void FontSizeControl::reserveFieldWidth(int width) { fieldSlot_->setFixedWidth(std::max(width, scale_.fieldWidth)); }

// Clamps first, so a value outside the range rests at an end of the slider. With 0.75 to 1.5 by
// 0.05, 1.1 is position 7 and 1.5 is 15; rounding keeps a quotient just under 7 from becoming 6.
int FontSizeControl::position(double value) const {
    return int(std::lround((std::clamp(value, minimum_, maximum_) - minimum_) / scale_.step));
}

QString FontSizeControl::fieldText(double value) const {
    return QLocale().toString(qlonglong(std::llround(value * scale_.fieldFactor)));
}

// The value is kept as given, even outside the range or between steps. Signals are blocked because
// the slider would otherwise report its rounded position as an edit: 16.4 at a step of 1 would
// come back as 16.
void FontSizeControl::setValue(double value) {
    value_ = value;
    const QSignalBlocker block(slider_);
    slider_->setValue(position(value));
    const QString text = fieldText(value);
    if (!field_->hasFocus() && field_->text() != text) field_->setText(text);
}

// Reads the number with the same locale that fieldText writes it in, and divides by the factor
// that fieldText multiplies by: with a factor of 100, "110" becomes 1.1. Text that is no number,
// or is infinite or NaN, never reaches onChange_ and gives way to the last value.
void FontSizeControl::commitField() {
    bool ok = false;
    const double typed = QLocale().toDouble(field_->text().trimmed(), &ok);
    if (!ok || !std::isfinite(typed)) {
        field_->setText(fieldText(value_));
        return;
    }
    if (onChange_) onChange_(typed / scale_.fieldFactor);
    // The command clamps; the site's value has come back through setValue by now.
    field_->setText(fieldText(value_));
}

}  // namespace loomwright
