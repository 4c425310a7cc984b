#pragma once

#include <string_view>

#include <QString>

namespace loomwright {

// The model's UTF-8 text as Qt text.
inline QString qstring(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

}  // namespace loomwright
