#include "design/FontSizeControl.h"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>
#include <QSlider>

#include "widgets/TextStyles.h"

namespace loomwright {

FontSizeControl::FontSizeControl(double minimum, double maximum, std::function<void(double)> onChange, QWidget* parent)
    : QWidget(parent), onChange_(std::move(onChange)) {
    setObjectName(QStringLiteral("font-size-control"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName(QStringLiteral("font-size-slider"));
    slider_->setRange(int(std::lround(minimum)), int(std::lround(maximum)));
    slider_->setSingleStep(1);
    slider_->setMinimumWidth(60);
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        if (onChange_) onChange_(value);
    });
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("font-size-field"));
    field_->setAlignment(Qt::AlignRight);
    field_->setFixedWidth(40);
    connect(field_, &QLineEdit::editingFinished, this, &FontSizeControl::commitField);
    auto* unit = new QLabel(QStringLiteral("px"), this);
    TextStyles::setSecondary(unit);
    row->addWidget(slider_, 1);
    row->addWidget(field_);
    row->addWidget(unit);
}

void FontSizeControl::setValue(double value) {
    value_ = value;
    const QSignalBlocker block(slider_);
    slider_->setValue(int(std::lround(value)));
    const QString text = QLocale().toString(std::lround(value));
    if (!field_->hasFocus() && field_->text() != text) field_->setText(text);
}

void FontSizeControl::commitField() {
    bool ok = false;
    const double typed = QLocale().toDouble(field_->text().trimmed(), &ok);
    if (!ok || std::isnan(typed)) {
        field_->setText(QLocale().toString(std::lround(value_)));
        return;
    }
    if (onChange_) onChange_(typed);
    // The command clamps; the site's value comes back through setValue, shown once the
    // field has let go of the focus.
    field_->setText(QLocale().toString(std::lround(value_)));
}

}  // namespace loomwright
