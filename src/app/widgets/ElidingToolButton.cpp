#include "app/widgets/ElidingToolButton.h"

#include <algorithm>

#include <QHelpEvent>
#include <QToolTip>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include "app/widgets/QtText.h"

namespace loomwright {

ElidingToolButton::ElidingToolButton(QWidget* parent) : QToolButton(parent) {
    // A tool button keeps its whole width by default; this one may be narrowed.
    QSizePolicy policy = sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Preferred);
    setSizePolicy(policy);
}

int ElidingToolButton::chromeWidth() const {
    return QToolButton::sizeHint().width() - fontMetrics().horizontalAdvance(text());
}

QSize ElidingToolButton::minimumSizeHint() const {
    // Room for a few letters and the ellipsis.
    const int letters = fontMetrics().horizontalAdvance(QStringLiteral("Wwww…"));
    return {chromeWidth() + std::min(letters, fontMetrics().horizontalAdvance(text())), QToolButton::minimumSizeHint().height()};
}

QString ElidingToolButton::shownText() const {
    return fitted(text(), fontMetrics(), std::max(0, width() - chromeWidth()));
}

void ElidingToolButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.text = shownText();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

bool ElidingToolButton::event(QEvent* event) {
    // While the title is cut, its tooltip is the whole title.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && shownText() != text()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        return true;
    }
    return QToolButton::event(event);
}

}  // namespace loomwright
