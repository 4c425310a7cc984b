#pragma once

#include <memory>
#include <vector>

#include <QLayout>
#include <QPointer>

namespace loomwright {

class LabeledRowLayout;

// The rows of one section, which share one arrangement: every title beside its control
// while each visible row has room for that, else every title above its control, so the
// titles of a section always line up.
class LabeledRowGroup {
public:
    void add(LabeledRowLayout* row) { rows_.emplace_back(row); }
    // The narrowest width at which every visible row holds its title beside its control.
    int sideBySideWidth() const;

private:
    std::vector<QPointer<LabeledRowLayout>> rows_;
};

// One row of a form: a title in a fixed column, trailing-aligned, then its control from
// the column's edge as wide as the control asks and the row allows; where the row is too
// narrow for that, the title stands above the control. The control is never squeezed
// below its own minimum width, so a narrow pane wraps rows instead of cutting them off.
class LabeledRowLayout : public QLayout {
public:
    static constexpr int titleWidth = 108;
    static constexpr int spacing = 16;
    static constexpr int stackedSpacing = 4;

    // `verticalAlignment` places title and control against each other side by side
    // (Qt::AlignVCenter or Qt::AlignTop).
    LabeledRowLayout(QWidget* parent, std::shared_ptr<LabeledRowGroup> group, QWidget* title, QWidget* control,
                     Qt::Alignment verticalAlignment);
    ~LabeledRowLayout() override;

    // The width this row needs to hold its title beside its control.
    int sideBySideWidth() const;
    bool isSideBySide(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    int controlWidth(int room) const;
    int controlHeight(int width) const;

    std::shared_ptr<LabeledRowGroup> group_;
    Qt::Alignment verticalAlignment_;
    std::vector<QLayoutItem*> items_;  // the title, then the control
};

}  // namespace loomwright
