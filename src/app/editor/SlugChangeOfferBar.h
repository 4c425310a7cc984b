#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace loomwright {

class AppModel;

// The redirect offer after the selected entry's address name changed, shown in the form
// under the address while the model keeps it for that entry. It never takes the keyboard:
// it comes up without focus, so keys go on landing where the writer types, and its buttons
// are reached by a click, which answers without moving the keyboard, or by Tab.
class SlugChangeOfferBar : public QWidget {
    Q_OBJECT

public:
    explicit SlugChangeOfferBar(AppModel& model, QWidget* parent = nullptr);

    QLabel* informativeLabel() const { return informative_; }

private:
    void refresh();

    AppModel& model_;
    QLabel* informative_ = nullptr;
};

}  // namespace loomwright
