/*
 * Reads a Ghost export as a stream of JSON events, so the document is never held whole, and keeps
 * the listed columns of the listed collections as rows. An opening object or array is either a
 * known place, pushed on a stack of frames, or the start of something skipped, which is followed
 * by depth alone. Scalars are stored when the innermost frame is a row. Structural faults do not
 * stop the parse: the handler records them in flags, and the reading function turns those into the
 * matching error afterwards. A separate conversion gives already parsed JSON values the same form
 * as the streamed ones.
 */
#include <array>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/importers/GhostImporter.h"
#include "core/importers/GhostImporterInternal.h"
#include "core/support/AtomicFile.h"

namespace loomwright {

namespace {

using GhostImporterInternal::GhostExportTables;
using GhostImporterInternal::GhostRow;
using GhostImporterInternal::GhostValue;

// Ties a key under "data" to the table it fills. The pointer to member lets the same handler code
// clear or extend whichever table the current frame belongs to.
struct KeptCollection {
    std::string_view name;
    std::vector<GhostRow> GhostExportTables::*rows;
    std::vector<std::string_view> columns;
};

// The collections and columns the importer reads. The older columns of posts ("page",
// "meta_title", "meta_description", "author_id") stand in for "type", posts_meta and
// posts_authors in exports from before those existed.
const std::array<KeptCollection, 7>& keptCollections() {
    // Frames hold pointers to these elements while parsing, so the array has to be static and
    // unchanging.
    static const std::array<KeptCollection, 7> collections{{
        {"settings", &GhostExportTables::settings, {"key", "value"}},
        {"posts", &GhostExportTables::posts,
         {"id", "title", "slug", "type", "status", "visibility", "html", "plaintext", "custom_excerpt", "feature_image",
          "featured", "created_at", "updated_at", "published_at", "canonical_url", "page", "meta_title",
          "meta_description", "author_id"}},
        {"posts_meta", &GhostExportTables::postsMeta, {"post_id", "feature_image_alt", "meta_title", "meta_description"}},
        {"posts_tags", &GhostExportTables::postsTags, {"post_id", "tag_id"}},
        {"posts_authors", &GhostExportTables::postsAuthors, {"post_id", "author_id"}},
        {"tags", &GhostExportTables::tags,
         {"id", "name", "slug", "description", "visibility", "feature_image", "meta_title", "meta_description"}},
        {"users", &GhostExportTables::users, {"id", "name", "slug", "bio", "profile_image", "website"}},
    }};
    return collections;
}

// Null means that the collection is not read and its value can be skipped.
const KeptCollection* collectionNamed(std::string_view name) {
    for (const auto& kept : keptCollections())
        if (kept.name == name) return &kept;
    return nullptr;
}

// std::to_chars ignores the locale and writes the shortest text that gives the number back, so an
// id written as 1.0 becomes "1" and matches one written as 1. The text has no terminating null,
// hence the explicit end. 64 characters are ample for 64-bit integers and doubles.
template <typename Number>
std::string decimalText(Number number) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
    return std::string(buffer.data(), result.ptr);
}

// Whether the number is zero travels beside the text, so that reading it as a flag needs no second
// parse.
GhostValue numberValue(std::string text, bool isNonZero) {
    return GhostValue{GhostValue::Kind::number, std::move(text), isNonZero};
}

// A SAX handler that walks the export with a small stack of known places
// (top level, "db", db[0], "data", a collection, one of its rows) and skips every value
// outside them without building it. Nothing it keeps is larger than the kept columns.
class ExportHandler {
public:
    using json = nlohmann::json;

    // What the parse leaves for readExport: the rows, and flags telling how far the expected
    // structure was met. They mean something only once the parse has succeeded.
    GhostExportTables tables;
    bool topIsObject = false;
    bool hasDatabase = false;
    bool databaseIsArrayOfObjects = false;
    std::size_t databaseCount = 0;
    bool hasData = false;
    bool dataIsObject = false;

    bool null() { return scalar(GhostValue{}); }
    bool boolean(bool value) { return scalar(GhostValue{GhostValue::Kind::boolean, value ? "1" : "0", value}); }
    bool number_integer(json::number_integer_t value) { return scalar(numberValue(decimalText(value), value != 0)); }
    bool number_unsigned(json::number_unsigned_t value) { return scalar(numberValue(decimalText(value), value != 0)); }
    // The source spelling is ignored and the text made afresh from the value, so equal numbers
    // compare equal as text.
    bool number_float(json::number_float_t value, const json::string_t&) {
        return scalar(numberValue(decimalText(value), value != 0));
    }
    // The parser lets a handler move its string out, which spares a copy of long post bodies.
    bool string(json::string_t& value) { return scalar(GhostValue{GhostValue::Kind::string, std::move(value), false}); }
    bool binary(json::binary_t&) { return scalar(GhostValue{GhostValue::Kind::compound, {}, false}); }

    bool start_object(std::size_t) { return beginContainer(true); }
    bool start_array(std::size_t) { return beginContainer(false); }
    bool end_object() { return endContainer(); }
    bool end_array() { return endContainer(); }

    // A member's value comes right after its key, so remembering the latest one is enough. Keys
    // inside a skipped container are of no use and are not kept.
    bool key(json::string_t& name) {
        if (skipDepth_ == 0) pendingKey_ = std::move(name);
        return true;
    }

    // Returning false makes sax_parse return false instead of throwing, which readExport reports
    // as an invalid export.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    // In nesting order: the path down to a kept column runs through these from first to last.
    enum class Place { top, database, firstDatabase, data, collection, row };

    // An open container on the known path. The collection is set for collections and their rows,
    // the element count serves the "db" array, and the validity flag serves a collection.
    struct Frame {
        Place place;
        const KeptCollection* collection = nullptr;
        std::size_t elements = 0;
        bool collectionIsValid = true;
    };

    // Where a value that starts now belongs; none when it is to be skipped.
    std::optional<Frame> placeOfValue(bool isObject, bool isArray) {
        // No frame is open only for the outermost value. If that is not an object, it is skipped
        // and the cleared flag leads to a missing database error.
        if (frames_.empty()) {
            topIsObject = isObject;
            if (isObject) return Frame{Place::top};
            return std::nullopt;
        }
        // A reference, because the element count and validity flag changed below must last. The
        // caller pushes the new frame after this function has returned, since pushing may move the
        // frames in memory.
        Frame& parent = frames_.back();
        switch (parent.place) {
            case Place::top:
                if (pendingKey_ != "db") return std::nullopt;
                // A repeated key replaces what the earlier one gave.
                tables = {};
                hasDatabase = true;
                databaseIsArrayOfObjects = isArray;
                databaseCount = 0;
                hasData = dataIsObject = false;
                if (isArray) return Frame{Place::database};
                return std::nullopt;
            case Place::database: {
                // Only the first database is walked; later ones are merely counted and checked. An
                // array such as [{...}, 5] therefore clears the flag, and the export is refused
                // although its first element was readable.
                const std::size_t index = parent.elements++;
                ++databaseCount;
                if (!isObject) databaseIsArrayOfObjects = false;
                if (isObject && index == 0) return Frame{Place::firstDatabase};
                return std::nullopt;
            }
            case Place::firstDatabase:
                if (pendingKey_ != "data") return std::nullopt;
                // A second "data" key in the same object also starts over, so rows from the two
                // never mix.
                tables = {};
                hasData = true;
                dataIsObject = isObject;
                if (isObject) return Frame{Place::data};
                return std::nullopt;
            case Place::data: {
                const KeptCollection* kept = collectionNamed(pendingKey_);
                if (!kept) return std::nullopt;
                (tables.*(kept->rows)).clear();
                // A kept collection that is not an array stays empty rather than making the export
                // fail.
                if (isArray) return Frame{Place::collection, kept};
                return std::nullopt;
            }
            case Place::collection:
                // One element that is not an object voids the whole collection: [{...}, 3, {...}]
                // leaves no rows, since the first is dropped here and the third is skipped by the
                // check below.
                if (!isObject) dropCollection(parent);
                if (!parent.collectionIsValid) return std::nullopt;
                (tables.*(parent.collection->rows)).emplace_back();
                return Frame{Place::row, parent.collection};
            // Not reached for the members of a row: scalar and beginContainer deal with those
            // before asking for a place.
            case Place::row: return std::nullopt;
        }
        return std::nullopt;
    }

    void dropCollection(Frame& collection) {
        collection.collectionIsValid = false;
        auto& rows = tables.*(collection.collection->rows);
        // Clearing alone would keep the capacity, so the vector is also asked to give its memory
        // back.
        rows.clear();
        rows.shrink_to_fit();
    }

    // Valid only while the innermost frame is a row. That row is the last of its table, because it
    // was appended when it opened and the next one cannot open before it closes.
    GhostRow* currentRow() { return &(tables.*(frames_.back().collection->rows)).back(); }

    bool keepsColumn(const Frame& row) const {
        for (const auto column : row.collection->columns)
            if (column == pendingKey_) return true;
        return false;
    }

    // Takes the value of a member or element. In a row it is stored if its column is kept, and a
    // repeated column takes the later value. It returns true even for a misplaced value, so
    // parsing goes on to the end.
    bool scalar(GhostValue value) {
        if (skipDepth_ > 0) return true;
        if (!frames_.empty() && frames_.back().place == Place::row) {
            if (keepsColumn(frames_.back())) currentRow()->insert_or_assign(pendingKey_, std::move(value));
            return true;
        }
        placeOfValue(false, false);  // records a misplaced scalar (a bad "db", "data" or row)
        return true;
    }

    // For each container either pushes a frame or raises the skip depth, never both; endContainer
    // relies on this to undo the right one. A skipped [[1]] takes the depth through 1, 2, 1 and 0,
    // after which events belong to the open frame again.
    bool beginContainer(bool isObject) {
        if (skipDepth_ > 0) {
            ++skipDepth_;
            return true;
        }
        if (!frames_.empty() && frames_.back().place == Place::row) {
            // A kept column holding an object or array is recorded as compound without its
            // contents, so the importer finds the column present but reads no text from it.
            if (keepsColumn(frames_.back()))
                currentRow()->insert_or_assign(pendingKey_, GhostValue{GhostValue::Kind::compound, {}, false});
            skipDepth_ = 1;
            return true;
        }
        if (auto frame = placeOfValue(isObject, !isObject)) {
            frames_.push_back(*frame);
        } else {
            skipDepth_ = 1;
        }
        return true;
    }

    bool endContainer() {
        // Skipped containers pushed no frame, so popping here would close a parent that is still
        // open.
        if (skipDepth_ > 0) {
            --skipDepth_;
            return true;
        }
        if (!frames_.empty()) frames_.pop_back();
        return true;
    }

    std::vector<Frame> frames_;
    std::string pendingKey_;
    std::size_t skipDepth_ = 0;  // depth inside a container that is being skipped
};

}  // namespace

// Must agree with the handler's own conversions, so that a value reads the same whether it was
// streamed or parsed from JSON text held in a setting.
GhostImporterInternal::GhostValue GhostImporterInternal::valueOf(const nlohmann::json& value) {
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
        case Type::string: return GhostValue{GhostValue::Kind::string, value.get<std::string>(), false};
        case Type::boolean: {
            const bool flag = value.get<bool>();
            return GhostValue{GhostValue::Kind::boolean, flag ? "1" : "0", flag};
        }
        case Type::number_integer: {
            const auto number = value.get<std::int64_t>();
            return numberValue(decimalText(number), number != 0);
        }
        // Kept apart from the signed case because values above the signed 64-bit maximum would not
        // survive it.
        case Type::number_unsigned: {
            const auto number = value.get<std::uint64_t>();
            return numberValue(decimalText(number), number != 0);
        }
        case Type::number_float: {
            const auto number = value.get<double>();
            return numberValue(decimalText(number), number != 0);
        }
        case Type::object:
        case Type::array:
        case Type::binary: return GhostValue{GhostValue::Kind::compound, {}, false};
        case Type::null:
        case Type::discarded: return GhostValue{};
    }
    return GhostValue{};
}

// Failure to open the file and failure to parse it both end as the same invalid export error. The
// structure is judged only after a complete parse.
GhostImporterInternal::GhostExportTables GhostImporterInternal::readExport(const std::filesystem::path& file) {
    ExportHandler handler;
    bool parsed = false;
    try {
        // A device or pipe is refused when opened; the export is read in pieces, never whole.
        const auto stream = AtomicFile::openStream(file);
        parsed = nlohmann::json::sax_parse(*stream, &handler);
    } catch (const nlohmann::json::exception&) {
        parsed = false;
    } catch (const FileSystemError&) {
        parsed = false;
    }
    if (!parsed) throw GhostImportError(GhostImportError::Case::invalidExport);

    // The order decides the message: {"db":[]} lacks a database, while {"db":[{}]} has one but no
    // "data" object and is reported as unsupported.
    if (!handler.topIsObject || !handler.hasDatabase || !handler.databaseIsArrayOfObjects || handler.databaseCount == 0)
        throw GhostImportError(GhostImportError::Case::missingDatabase);
    if (!handler.hasData || !handler.dataIsObject) throw GhostImportError(GhostImportError::Case::unsupportedExport);
    // A member of a local is not moved on return by itself, so without std::move the tables would
    // be copied.
    return std::move(handler.tables);
}

}  // namespace loomwright
