#pragma once

class QMessageBox;

namespace loomwright {

// The width an alert's texts are given to read in.
inline constexpr int alertReadingWidth = 360;

// Gives the alert's texts a column of `alertReadingWidth`. Left alone, Qt sizes a message
// box to the narrowest its wrapped texts allow, which stacks a two-sentence message into
// a tall strip of three or four words a line. Call it once the texts are set.
void giveAlertReadingWidth(QMessageBox& box);

// Shows an alert's message and informative text as written: a name such as "<b>x</b>"
// would otherwise show bold. Call it once the texts are set.
void showPlainText(QMessageBox& box);

}  // namespace loomwright
