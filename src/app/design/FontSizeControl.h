#pragma once

#include <functional>

#include <QWidget>

class QLineEdit;
class QSlider;

namespace loomwright {

// A size as a slider over its range beside a whole-number field and its unit. Every move
// of the slider and every committed number goes to `onChange` at once, a typed number
// outside the range as typed (the command clamps it); the shown value follows the site
// through setValue, and the field only while it has no focus.
class FontSizeControl : public QWidget {
    Q_OBJECT

public:
    FontSizeControl(double minimum, double maximum, std::function<void(double)> onChange, QWidget* parent = nullptr);

    void setValue(double value);
    QSlider* slider() const { return slider_; }
    QLineEdit* field() const { return field_; }

private:
    void commitField();

    std::function<void(double)> onChange_;
    QSlider* slider_ = nullptr;
    QLineEdit* field_ = nullptr;
    double value_ = 0;
};

}  // namespace loomwright
