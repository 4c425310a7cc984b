#pragma once

#include <optional>

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace loomwright {

class AppModel;

// The overlay shown over the whole window while the model works: the window dimmed, and a
// card with what is being done, how far it has come when known, and for publishing a
// button that stops it, which Escape presses from anywhere in the window. It shows the
// model's work fields and keeps nothing of its own.
class WorkingOverlay : public QWidget {
    Q_OBJECT

public:
    static constexpr int cardWidth = 380;

    explicit WorkingOverlay(AppModel& model, QWidget* parent);

    // The progress as the user's locale writes a whole percentage ("43 %", "43%").
    static QString percentText(double progress);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void coverParent();
    void takeEscape(bool taking);
    bool isEscapeInThisWindow(QObject* watched, QEvent* event) const;

    AppModel& model_;
    QWidget* card_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
    QWidget* progressRow_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* percent_ = nullptr;
    QPushButton* stop_ = nullptr;
    bool takesEscape_ = false;
};

}  // namespace loomwright
