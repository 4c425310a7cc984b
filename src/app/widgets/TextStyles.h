#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QLabel;

namespace loomwright::TextStyles {

// The text styles the views name, scaled from the application's font so that they follow
// the desktop's text size.
QFont headline();
QFont caption();
QFont callout();
QFont title2();
QFont title3();
QFont scaled(double points, QFont::Weight weight);
// A font whose letters all have one width, for Markdown and code: the desktop's fixed-width
// font where its letters are of one width, else the first installed face that is.
QFont monospaced();
// Whether "i" and "W" advance equally in `font`: what a person sees, whatever the font's
// metadata says (fontconfig marks some faces of one width as proportional, and a desktop
// may answer "monospace" with a proportional face).
bool hasLettersOfOneWidth(const QFont& font);

// Secondary and tertiary text: the window text colour, lighter.
QColor secondary(const QPalette& palette);
QColor tertiary(const QPalette& palette);
// The accent colour of the desktop (the palette's highlight).
QColor accent(const QPalette& palette);

// How far apart two opaque colours stand for a reader: (lighter + 0.05) / (darker + 0.05) of
// their relative luminances, from 1 to 21.
double contrast(const QColor& first, const QColor& second);
// `colour` moved towards black or white, away from `against`, only as far as it takes to
// stand `ratio` apart from it (unchanged where it already does): the accent or a red made
// readable on the window, or a fill made readable under its text. Tries the other way
// when the first cannot reach it.
QColor readable(const QColor& colour, const QColor& against, double ratio = 4.5);

// The accent as the colour of a text or a link-like button on the window, or on the window
// with `tint` (a share from 0 to 1) of the accent laid over it.
QColor accentText(const QPalette& palette, double tint = 0);
// The red of a destructive button's title, readable on the button's face.
QColor destructive(const QPalette& palette);

// The colours that tell a state: ready or done, needing a look, blocking or removed.
QColor green();
QColor orange();
QColor red();
// The tints of the publication overview's cards and notices: scheduled and restricted.
QColor blue();
QColor purple();

void setSecondary(QLabel* label);
void setTertiary(QLabel* label);

}  // namespace loomwright::TextStyles
