#include "app/widgets/ElidingLabel.h"

#include <algorithm>

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "app/widgets/QtText.h"

namespace loomwright {

ElidingLabel::ElidingLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), mode_(mode) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // Its whole text is what it would like; it may be given less.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize ElidingLabel::minimumSizeHint() const {
    const int letters = fontMetrics().horizontalAdvance(QStringLiteral("Www…"));
    const QMargins margins = contentsMargins();
    return {std::min(letters, fontMetrics().horizontalAdvance(text())) + margins.left() + margins.right(),
            QLabel::minimumSizeHint().height()};
}

QString ElidingLabel::shownText() const {
    return fitted(text(), fontMetrics(), std::max(0, contentsRect().width()), mode_);
}

void ElidingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}

bool ElidingLabel::event(QEvent* event) {
    // The whole text as a tooltip only while it is cut; a tooltip set on purpose comes first.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (shownText() != text()) QToolTip::showText(help->globalPos(), text(), this);
        else QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

}  // namespace loomwright
