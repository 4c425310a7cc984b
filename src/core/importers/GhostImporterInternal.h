#pragma once

// The parts of a Ghost export the importer reads, as the streaming reader keeps them.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace loomwright::GhostImporterInternal {

// One JSON value of a kept column. Booleans and numbers keep the text they read as
// ("1", "0", "12", "1.5"); arrays and objects keep only their kind.
struct GhostValue {
    enum class Kind { null, boolean, number, string, compound };

    Kind kind = Kind::null;
    std::string text;
    bool isNonZero = false;  // booleans and numbers
};

// The kept columns of one row, by name.
using GhostRow = std::map<std::string, GhostValue, std::less<>>;

// The collections of `db[0].data` the importer reads. A collection that is missing, not
// an array, or holds anything but objects is empty.
struct GhostExportTables {
    std::vector<GhostRow> settings;
    std::vector<GhostRow> posts;
    std::vector<GhostRow> postsMeta;
    std::vector<GhostRow> postsTags;
    std::vector<GhostRow> postsAuthors;
    std::vector<GhostRow> tags;
    std::vector<GhostRow> users;
};

// Parses the export from the file as a stream, checking the whole document, and keeps
// only the collections and columns above; everything else (members, e-mails, mobiledoc
// and lexical bodies, ...) is dropped as it is read. Throws GhostImportError.
GhostExportTables readExport(const std::filesystem::path& file);

// A value of a parsed tree, read by the same rules as a kept column.
GhostValue valueOf(const nlohmann::json& value);

}  // namespace loomwright::GhostImporterInternal
