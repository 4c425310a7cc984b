#pragma once

#include <string_view>

#include <QString>

class QWidget;

namespace loomwright {

// The centred empty state of a pane or sheet: a large symbol, a bold title and, when given,
// a secondary description, each centred. The widget carries `objectName` so tests find it.
QWidget* makeContentUnavailableView(const char* objectName, std::string_view symbol, const QString& title,
                                    const QString& description, QWidget* parent);

}  // namespace loomwright
