#pragma once

#include <QDateTimeEdit>

namespace loomwright {

// A date and time field that takes a date typed as it shows it, separators included. Once
// a part is full (the four digits of a year), the field moves on to the next part by
// itself; the separator a person types next ("-" after "2027") is the one the field has
// just passed, not a move to a further part, so "2027-01-06 08:00" stays that date.
class DateTimeField : public QDateTimeEdit {
public:
    explicit DateTimeField(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    bool typesSeparatorJustPassed(const QKeyEvent& event) const;

    // The last key filled a part and the field moved on to the next by itself.
    bool movedOnByItself_ = false;
};

}  // namespace loomwright
