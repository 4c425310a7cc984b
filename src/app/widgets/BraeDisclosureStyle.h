#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

class QVBoxLayout;

namespace loomwright {

// The header bar of a collapsible section: a circular chevron badge that turns when the
// section opens, the section's title, and a soft tint that brightens under the pointer.
// The whole bar takes clicks. The open state belongs to the caller: the header reports a
// click through `toggled` after flipping its own `isExpanded`, which callers bind to theirs.
class BraeDisclosureHeader : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int minimumHeight = 46;

    explicit BraeDisclosureHeader(const QString& label, QWidget* parent = nullptr);

    bool isExpanded() const { return isChecked(); }
    void setExpanded(bool expanded) { setChecked(expanded); }
    bool isHovered() const { return hovered_; }
    // The chevron's turn in degrees: 0 pointing right, 90 pointing down.
    double chevronAngle() const { return chevronAngle_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& position) const override { return rect().contains(position); }

private:
    void refreshState();

    bool hovered_ = false;
    double hoverAmount_ = 0;
    double chevronAngle_ = 0;
    QVariantAnimation hoverAnimation_;
    QVariantAnimation turnAnimation_;
};

// A section shown as a disclosure header above its content; the content is removed from
// the layout while the section is collapsed and appears 8 points below the header.
class BraeDisclosureGroup : public QWidget {
    Q_OBJECT

public:
    BraeDisclosureGroup(const QString& label, QWidget* content, QWidget* parent = nullptr);

    BraeDisclosureHeader* header() const { return header_; }
    QWidget* content() const { return content_; }
    bool isExpanded() const { return header_->isExpanded(); }
    void setExpanded(bool expanded) { header_->setExpanded(expanded); }

signals:
    void expandedChanged(bool expanded);

private:
    BraeDisclosureHeader* header_;
    QWidget* content_;
};

}  // namespace loomwright
