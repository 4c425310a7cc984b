#pragma once

class QFrame;
class QWidget;

namespace loomwright::Divider {

// The thin horizontal line between the sections of a pane, sheet or card.
QFrame* horizontal(QWidget* parent);

}  // namespace loomwright::Divider
