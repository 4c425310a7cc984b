#pragma once

#include <QIcon>

namespace loomwright {

// The program's icon, drawn in code so that it needs no image file: a woven mark on a
// rounded tile in the brand's blue.
QIcon appIcon();

}  // namespace loomwright
