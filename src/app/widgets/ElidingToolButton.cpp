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
    return QToolButton::sizeHint().width() - fontMetrics().horizontalAdvance(shownControlText(text()));
}

QSize ElidingToolButton::minimumSizeHint() const {
    // Room for a few letters and the ellipsis.
    const int letters = fontMetrics().horizontalAdvance(QStringLiteral("Wwww…"));
    return {chromeWidth() + std::min(letters, fontMetrics().horizontalAdvance(shownControlText(text()))),
            QToolButton::minimumSizeHint().height()};
}

QString ElidingToolButton::shownText() const {
    return fitted(shownControlText(text()), fontMetrics(), std::max(0, width() - chromeWidth()));
}

void ElidingToolButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Cut as shown, so that the cut never parts a doubled "&".
    option.text = controlText(shownText());
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

bool ElidingToolButton::event(QEvent* event) {
    // While the title is cut, its tooltip is the whole title.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const QString whole = shownControlText(text());
        if (shownText() != whole) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), whole, this);
            return true;
        }
    }
    return QToolButton::event(event);
}

}  // namespace loomwright
