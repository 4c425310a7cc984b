#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace loomwright {

// The logo or browser icon: a 38-point preview of the image, the label over the site path
// (or "Not set"), "Choose…", and a remove button while there is an image.
class IdentityRow : public QWidget {
    Q_OBJECT

public:
    IdentityRow(const QString& label, std::function<void()> choose, std::function<void()> remove,
                QWidget* parent = nullptr);

    // Reads the preview file again each time, so a replaced file shows its new image.
    void show(const std::optional<std::string>& value, const std::optional<std::filesystem::path>& previewURL);

    QLabel* valueLabel() const { return value_; }
    QToolButton* removeButton() const { return remove_; }
    QPushButton* chooseButton() const { return choose_; }

private:
    QString label_;
    QLabel* preview_ = nullptr;
    QLabel* value_ = nullptr;
    QPushButton* choose_ = nullptr;
    QToolButton* remove_ = nullptr;
};

}  // namespace loomwright
