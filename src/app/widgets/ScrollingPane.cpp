/*
 * Limits a scroll area to taking the keyboard by Tab.
 */
#include "app/widgets/ScrollingPane.h"

#include <QAbstractScrollArea>

namespace loomwright {

void leaveKeyboardOnClick(QAbstractScrollArea& pane) { pane.setFocusPolicy(Qt::TabFocus); }

}  // namespace loomwright
