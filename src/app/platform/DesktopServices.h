#pragma once

#include "app/model/AppServices.h"

class QWidget;

namespace loomwright {

// The desktop seams of a project window, all real: Qt dialogs over `window` (which may be
// null), timers, the application's settings, the desktop, the system clock, the process
// environment and the Secret Service.
AppServices desktopServices(QWidget* window);

}  // namespace loomwright
