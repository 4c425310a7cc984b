#pragma once

#include <vector>

#include <QLayout>

namespace loomwright {

// Lays its widgets out left to right, each at the size it asks for, and starts a new line
// where the next one does not fit: a row of buttons in a narrow pane wraps rather than
// widening the pane or cutting a button off.
class WrappingRowLayout : public QLayout {
public:
    explicit WrappingRowLayout(QWidget* parent, int spacing = 8);
    ~WrappingRowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    // All items on one line.
    QSize sizeHint() const override;
    // One item to a line.
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items into `rect`, moving them only when `place` is set; answers the height used.
    int arrange(const QRect& rect, bool place) const;

    int spacing_;
    std::vector<QLayoutItem*> items_;
};

}  // namespace loomwright
