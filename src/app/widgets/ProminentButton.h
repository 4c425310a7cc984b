#pragma once

class QPushButton;

namespace loomwright {

// Fills the button with the accent colour: the look of the one action a screen or a row is
// there for. Disabled, it fades into the window behind it, its text too, so that it reads
// as unavailable.
void makeProminent(QPushButton* button);

}  // namespace loomwright
