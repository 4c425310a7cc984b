#pragma once

#include <QColor>
#include <QWidget>

namespace loomwright {

// A capsule holding a coloured dot and a word ("Edited", "Up to date"); only the dot
// carries the colour.
class StatusPill : public QWidget {
    Q_OBJECT

public:
    explicit StatusPill(QWidget* parent = nullptr);

    void setStatus(const QString& text, const QColor& colour);
    QString text() const { return text_; }
    QColor colour() const { return colour_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor colour_;
};

}  // namespace loomwright
