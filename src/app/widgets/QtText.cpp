/*
 * Prepares text for widgets: escaping and reading back shortcut marks, forcing plain text, and
 * cutting or wrapping text to a width. wrappedLines() uses fitted() for its last line.
 */
#include "app/widgets/QtText.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTextLayout>

namespace loomwright {

QString controlText(const QString& name) {
    QString text = name;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString shownControlText(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    // "Mer && océan" gives "Mer & océan" and "&Open" gives "Open"; a single "&" at the very end
    // has nothing to mark and is kept.
    for (qsizetype index = 0; index < text.size(); ++index) {
        // A mark shows the character after it, itself when doubled.
        if (text[index] == QLatin1Char('&') && index + 1 < text.size()) ++index;
        shown.append(text[index]);
    }
    return shown;
}

QLabel* showingPlainText(QLabel* label) {
    label->setTextFormat(Qt::PlainText);
    return label;
}

QString fitted(const QString& text, const QFontMetrics& metrics, int width, Qt::TextElideMode mode) {
    if (metrics.horizontalAdvance(text) <= width) return text;
    return metrics.elidedText(text, mode, width);
}

QStringList wrappedLines(const QString& text, const QFont& font, int width, int maxLines) {
    QStringList lines;
    if (maxLines <= 0 || width <= 0) return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    // Breaks inside a word only where the word alone is wider than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() + 1 == maxLines) {
            // The last line that shows takes the rest of the text, elided.
            const QString rest = text.mid(line.textStart()).simplified();
            lines.append(fitted(rest, QFontMetrics(font), width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

}  // namespace loomwright
