#pragma once

#include <QWidget>

class QComboBox;
class QLabel;

namespace loomwright {

class AppModel;
class IdentityRow;

// The Brand area of Theme Studio: how the header shows the site's identity, the logo and
// the browser icon. A change of the site only updates what is shown.
class BrandArea : public QWidget {
    Q_OBJECT

public:
    explicit BrandArea(AppModel& model, QWidget* parent = nullptr);

    void refresh();

    QComboBox* identityPicker() const { return identity_; }
    IdentityRow* logoRow() const { return logo_; }
    IdentityRow* iconRow() const { return icon_; }
    QWidget* logoHint() const { return hint_; }

private:
    AppModel& model_;
    QComboBox* identity_ = nullptr;
    IdentityRow* logo_ = nullptr;
    QWidget* hint_ = nullptr;
    IdentityRow* icon_ = nullptr;
};

}  // namespace loomwright
