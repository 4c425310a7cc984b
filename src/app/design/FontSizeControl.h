#pragma once

#include <functional>

#include <QString>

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
    // How the slider steps and how the field shows the value: a title scale of 0.75 to 1.5
    // steps by 0.05 and reads as a percentage in a wider field.
    struct Scale {
        double step = 1;
        double fieldFactor = 1;
        int fieldWidth = 40;
        const char* unit = "px";
    };

    FontSizeControl(double minimum, double maximum, std::function<void(double)> onChange, QWidget* parent = nullptr);
    FontSizeControl(double minimum, double maximum, Scale scale, std::function<void(double)> onChange,
                    QWidget* parent = nullptr);

    void setValue(double value);
    // Keeps `width` for the field, the field at its right end, so that the sliders of rows
    // whose fields differ in width still end on one line.
    void reserveFieldWidth(int width);
    QSlider* slider() const { return slider_; }
    QLineEdit* field() const { return field_; }

private:
    void commitField();

    int position(double value) const;
    QString fieldText(double value) const;

    double minimum_ = 0;
    double maximum_ = 0;
    Scale scale_;
    std::function<void(double)> onChange_;
    QSlider* slider_ = nullptr;
    QLineEdit* field_ = nullptr;
    QWidget* fieldSlot_ = nullptr;
    double value_ = 0;
};

}  // namespace loomwright
