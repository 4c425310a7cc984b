#pragma once

#include <filesystem>
#include <optional>

#include <QString>

namespace loomwright::LocalPath {

// The path on disk that a path shown as text stands for. Names are bytes; Qt shows a name
// that is not UTF-8 with U+FFFD in place of each byte it cannot read, and encoding that
// text again names another file. So a shown name holding U+FFFD is looked up among the
// names beside it, and the one that reads the same is taken. None when more than one
// reads the same ("caf\xE9" and "caf\uFFFD" both read "caf\uFFFD"): the path cannot be
// told, and is never guessed. A name that nothing beside it reads as (one being typed for
// a new file) is taken as written. A trailing separator is kept.
std::optional<std::filesystem::path> fromShown(const QString& shown);

}  // namespace loomwright::LocalPath
