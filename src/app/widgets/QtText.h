#pragma once

#include <string_view>

#include <QString>
#include <QStringList>

class QFont;
class QFontMetrics;
class QLabel;

namespace loomwright {

// The model's UTF-8 text as Qt text.
inline QString qstring(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// `name` as the text of a button, a menu item, an action or a tab. Those read "&" as the
// mark of the letter that follows as a keyboard shortcut ("Mer & océan" showed as "Mer
// _océan"), so the "&" is doubled to show as one. Every name the writer or a web service
// chose that goes on one of them goes through here.
QString controlText(const QString& name);
inline QString controlText(std::string_view name) { return controlText(qstring(name)); }

// The text a button or menu item shows for `text`, as `controlText` made it: shortcut
// marks gone, "&&" read as "&".
QString shownControlText(const QString& text);

// Shows the label's text as written. QLabel reads a text that looks like markup as rich
// text, so a name such as "<b>x</b>" would show bold, and an image tag would be loaded.
// Every label that shows the site's or a web service's data goes through here.
QLabel* showingPlainText(QLabel* label);

// `text` as it fits into `width`: whole where its width in whole pixels (the measure the
// layouts give room by) fits, else cut with an ellipsis. Qt's own eliding measures to a
// fraction of a pixel, so it cut a title given exactly the room the layout measured for it.
QString fitted(const QString& text, const QFontMetrics& metrics, int width, Qt::TextElideMode mode = Qt::ElideRight);

// The lines `text` wraps into at `width` in `font`, at most `maxLines` of them; when the
// text goes on past them, the last one ends in "…", so that nothing is cut off mid-word.
QStringList wrappedLines(const QString& text, const QFont& font, int width, int maxLines);

}  // namespace loomwright
