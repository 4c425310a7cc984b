#pragma once

// The one generic JSON encoder and decoder of records. A record declares its fields
// once, next to its JSON form:
//
//   template <> struct JSONFields<SiteTag> {
//       static constexpr auto fields = std::make_tuple(
//           jsonField("id", &SiteTag::id),
//           jsonField("featureImage", &SiteTag::featureImage));   // std::optional: may be absent
//   };
//
// A std::optional member is an optional field: left out when absent, and read as absent
// when its key is missing or null. Every other member is required: a missing key or a
// null fails the decoding. Keys that are not fields are ignored. Decoding failures throw
// JSONDecodingError naming the key path, for example `entries[3].status`.
//
// Values stream straight between text and records: decodeJSON<T>(text) pulls them from a
// JSONReader and encodeJSON(writer, value) pushes them into a JSONTextWriter, members in
// the sorted order of their keys, so that no document tree is ever built. The overloads
// on nlohmann::json serve code that works on a tree of its own.

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/support/Base64.h"
#include "core/support/Date.h"
#include "core/support/HeapPages.h"
#include "core/support/ISO8601.h"
#include "core/support/JSONReader.h"
#include "core/support/JSONWriter.h"
#include "core/support/LoomwrightError.h"
#include "core/support/ParallelWork.h"
#include "core/support/RawValue.h"
#include "core/support/UUID.h"

namespace loomwright {

enum class JSONDecodingErrorCase {
    malformed,
    missingValue,
    nullValue,
    wrongType,
    unknownCase,
    invalidUUID,
    invalidDate,
    invalidBase64,
    numberOutOfRange,
};

class JSONDecodingError : public CaseError<JSONDecodingErrorCase> {
public:
    // `path` is the key path of the offending value ("" for the whole document);
    // `detail` adds what was expected or found.
    JSONDecodingError(Case errorCase, std::string path, std::string_view detail = {});

    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
};

// The key path of the value being decoded. Built up and torn down as the decoder walks
// the document; turned into text only when something fails.
class JSONPath {
public:
    class Scope {
    public:
        explicit Scope(JSONPath& path) : path_(path) {}
        ~Scope() { path_.segments_.pop_back(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        JSONPath& path_;
    };

    // `name` must stay valid while the scope lasts.
    [[nodiscard]] Scope key(std::string_view name) {
        segments_.emplace_back(name);
        return Scope(*this);
    }
    [[nodiscard]] Scope index(std::size_t position) {
        segments_.emplace_back(position);
        return Scope(*this);
    }

    std::string text() const;

private:
    std::vector<std::variant<std::string_view, std::size_t>> segments_;
};

// Parses free-form JSON text into a tree. Throws JSONDecodingError: malformed with the
// position of the fault, numberOutOfRange for a number beyond a double.
nlohmann::json parseJSON(std::string_view text);

// How one kind of value is written and read:
//   static void encode(JSONTextWriter& writer, const T& value);
//   static void decode(JSONReader& reader, JSONPath& path, T& into);   // replaces `into`
// Specialised below for the basic kinds; records with JSONFields get the generic record
// coder. Nulls never reach a coder: the containing record or list deals with them.
// Specialised per record with `static constexpr auto fields = std::make_tuple(...)`.
template <typename Record>
struct JSONFields;

template <typename Record>
concept JSONRecord = requires { JSONFields<Record>::fields; };

template <typename T, typename Enable = void>
struct JSONCoder;

namespace json_detail {

[[noreturn]] void failWrongType(const JSONPath& path, std::string_view expected);
[[noreturn]] void fail(JSONDecodingErrorCase errorCase, const JSONPath& path, std::string_view detail = {});

inline void expectKind(JSONReader& reader, JSONValueKind kind, const JSONPath& path, std::string_view expected) {
    if (reader.peek() != kind) failWrongType(path, expected);
}

// A whole number in the range of std::int64_t; "12.0" and "1e2" count as whole.
std::int64_t wholeNumber(const JSONNumber& number, const JSONPath& path);
// Any number a double can hold; one too small for a double reads as zero.
double realNumber(const JSONNumber& number, const JSONPath& path);

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

}  // namespace json_detail

template <>
struct JSONCoder<std::string> {
    static void encode(JSONTextWriter& writer, const std::string& value) { writer.string(value); }
    static void decode(JSONReader& reader, JSONPath& path, std::string& into) {
        json_detail::expectKind(reader, JSONValueKind::string, path, "text");
        reader.readString(into);
    }
};

template <>
struct JSONCoder<bool> {
    static void encode(JSONTextWriter& writer, bool value) { writer.boolean(value); }
    static void decode(JSONReader& reader, JSONPath& path, bool& into) {
        json_detail::expectKind(reader, JSONValueKind::boolean, path, "true or false");
        into = reader.readBoolean();
    }
};

template <>
struct JSONCoder<std::int64_t> {
    static void encode(JSONTextWriter& writer, std::int64_t value) { writer.integer(value); }
    static void decode(JSONReader& reader, JSONPath& path, std::int64_t& into) {
        json_detail::expectKind(reader, JSONValueKind::number, path, "a whole number");
        into = json_detail::wholeNumber(reader.readNumber(), path);
    }
};

template <>
struct JSONCoder<double> {
    static void encode(JSONTextWriter& writer, double value) { writer.number(value); }
    static void decode(JSONReader& reader, JSONPath& path, double& into) {
        json_detail::expectKind(reader, JSONValueKind::number, path, "a number");
        into = json_detail::realNumber(reader.readNumber(), path);
    }
};

template <>
struct JSONCoder<UUID> {
    static void encode(JSONTextWriter& writer, const UUID& value) { writer.string(value.uuidString()); }
    static void decode(JSONReader& reader, JSONPath& path, UUID& into);
};

// Dates are written as ISO 8601 text in UTC to whole seconds.
template <>
struct JSONCoder<Date> {
    static void encode(JSONTextWriter& writer, Date value) { writer.string(ISO8601::format(value)); }
    static void decode(JSONReader& reader, JSONPath& path, Date& into);
};

// Raw bytes held in a std::string, written as Base64 text. Named explicitly in a field:
// jsonField<Base64Coder>("data", &SiteThemeAsset::data).
struct Base64Coder {
    static void encode(JSONTextWriter& writer, const std::string& bytes) { writer.string(Base64::encode(bytes)); }
    static void decode(JSONReader& reader, JSONPath& path, std::string& into);
};

template <RawRepresentable E>
struct JSONCoder<E> {
    static void encode(JSONTextWriter& writer, E value) { writer.string(rawValue(value)); }
    static void decode(JSONReader& reader, JSONPath& path, E& into) {
        json_detail::expectKind(reader, JSONValueKind::string, path, "text");
        std::string scratch;
        const std::string_view text = reader.readStringView(scratch);
        const auto parsed = fromRaw<E>(text);
        if (!parsed) json_detail::fail(JSONDecodingErrorCase::unknownCase, path, text);
        into = *parsed;
    }
};

namespace json_detail {

// How the array of records whose "[" stands at byte `opening` may be shared out among
// threads: `starts` holds the byte offset of the element that begins each piece, the
// array's first element first, and `end` where the line of its closing bracket begins.
// No starts when the array is too short to gain or not laid out as this program writes its
// files, one element after another at the same indentation.
struct SharedPieces {
    std::vector<std::size_t> starts;
    std::size_t end = 0;
    std::string separator;  // what stands between two elements: ",\n", indentation, "{"
};
SharedPieces sharedPieces(std::string_view document, std::size_t opening, std::size_t pieceCount);

// How many elements begin in the bytes from `start` to `end`, the first of which begins at
// `start`, counted by the separators between them.
std::size_t elementsBetween(std::string_view document, std::size_t start, std::size_t end, std::string_view separator);

// Set while a thread decodes a piece of a shared array, so that arrays inside the piece are
// read on that thread.
inline thread_local bool decodingSharedPiece = false;

}  // namespace json_detail

template <typename T>
struct JSONCoder<std::vector<T>> {
    static void encode(JSONTextWriter& writer, const std::vector<T>& values) {
        writer.beginArray();
        for (const auto& value : values) JSONCoder<T>::encode(writer, value);
        writer.endArray();
    }
    static void decode(JSONReader& reader, JSONPath& path, std::vector<T>& into) {
        json_detail::expectKind(reader, JSONValueKind::array, path, "a list");
        into.clear();
        if constexpr (JSONRecord<T>) {
            if (decodeShared(reader, into)) return;
        }
        reader.beginArray();
        for (std::size_t position = 0; reader.hasNextElement(); ++position) {
            auto scope = path.index(position);
            if (reader.peek() == JSONValueKind::null) json_detail::fail(JSONDecodingErrorCase::nullValue, path);
            // Decoded in place: a record is never built elsewhere and moved in.
            JSONCoder<T>::decode(reader, path, into.emplace_back());
        }
    }

private:
    // A project's ten thousand entries take most of its loading on one thread. Decodes a
    // long array of records in pieces on all threads, each piece read from the element
    // that begins it to the one that begins the next, into its place in `into`, and moves
    // `reader` past the array. Returns false, with `reader` as it was and `into` empty,
    // when the array is short, laid out otherwise, or anything in it fails or does not
    // join: reading it on one thread then gives the value, or the error with its key path,
    // exactly as always.
    static bool decodeShared(JSONReader& reader, std::vector<T>& into) {
        if (json_detail::decodingSharedPiece) return false;
        const unsigned threadCount = ParallelWork::allThreads();
        const std::string_view document = reader.document();
        const json_detail::SharedPieces pieces =
            json_detail::sharedPieces(document, reader.offset(), std::size_t{threadCount} * 4);
        const std::vector<std::size_t>& starts = pieces.starts;
        if (starts.size() < 2) return false;
        // Counted first, so that every record is decoded where it stays.
        std::vector<std::size_t> firsts(starts.size() + 1, 0);
        ParallelWork::forEachIndex(starts.size(), threadCount, {}, [&](std::size_t index) {
            const std::size_t end = index + 1 < starts.size() ? starts[index + 1] : pieces.end;
            firsts[index + 1] = json_detail::elementsBetween(document, starts[index], end, pieces.separator);
        });
        for (std::size_t index = 1; index < firsts.size(); ++index) firsts[index] += firsts[index - 1];
        into.reserve(firsts.back());
        HeapPages::prefault(into.data(), firsts.back() * sizeof(T));
        into.resize(firsts.back());

        JSONReader opened = reader;
        opened.beginArray();
        std::vector<std::optional<JSONReader>> endings(starts.size());
        try {
            ParallelWork::forEachIndex(starts.size(), threadCount, {}, [&](std::size_t index) {
                const bool wasDecodingPiece = std::exchange(json_detail::decodingSharedPiece, true);
                struct Restore {
                    bool previous;
                    ~Restore() { json_detail::decodingSharedPiece = previous; }
                } restore{wasDecodingPiece};
                const bool isLast = index + 1 == starts.size();
                JSONReader piece = opened.atElement(starts[index]);
                JSONPath path;
                std::size_t position = firsts[index];
                bool reachedNext = false;
                while (piece.hasNextElement()) {
                    const JSONValueKind kind = piece.peek();
                    if (!isLast && piece.offset() >= starts[index + 1]) {
                        // The next piece must begin exactly where this one reached.
                        if (piece.offset() != starts[index + 1]) json_detail::fail(JSONDecodingErrorCase::malformed, path);
                        reachedNext = true;
                        break;
                    }
                    if (kind == JSONValueKind::null) json_detail::fail(JSONDecodingErrorCase::nullValue, path);
                    if (position == firsts[index + 1]) json_detail::fail(JSONDecodingErrorCase::malformed, path);
                    JSONCoder<T>::decode(piece, path, into[position++]);
                }
                // Only the last piece may reach the array's end, and every piece holds the
                // elements counted for it.
                if (reachedNext == isLast || position != firsts[index + 1])
                    json_detail::fail(JSONDecodingErrorCase::malformed, path);
                endings[index] = piece;
            });
        } catch (const JSONDecodingError&) {
            into.clear();
            return false;
        }
        reader = *endings.back();
        return true;
    }
};

template <typename T>
struct JSONCoder<std::map<std::string, T>> {
    static void encode(JSONTextWriter& writer, const std::map<std::string, T>& values) {
        // std::map orders std::string keys by their bytes, the order the file form wants.
        writer.beginObject();
        for (const auto& [key, value] : values) {
            writer.key(key);
            JSONCoder<T>::encode(writer, value);
        }
        writer.endObject();
    }
    static void decode(JSONReader& reader, JSONPath& path, std::map<std::string, T>& into) {
        json_detail::expectKind(reader, JSONValueKind::object, path, "an object");
        into.clear();
        std::string scratch;
        reader.beginObject();
        while (reader.hasNextMember()) {
            std::string key(reader.readKey(scratch));
            T value{};
            {
                auto scope = path.key(key);
                if (reader.peek() == JSONValueKind::null) json_detail::fail(JSONDecodingErrorCase::nullValue, path);
                JSONCoder<T>::decode(reader, path, value);
            }
            into.insert_or_assign(std::move(key), std::move(value));  // the last of repeated keys wins
        }
    }
};

// One field of a record: its JSON key, its member and the coder of its value.
template <typename Record, typename Member, typename Coder>
struct JSONField {
    using MemberType = Member;
    using CoderType = Coder;

    std::string_view name;
    Member Record::*member;
};

template <typename Member>
struct DefaultCoderOf {
    using type = JSONCoder<Member>;
};
template <typename Value>
struct DefaultCoderOf<std::optional<Value>> {
    using type = JSONCoder<Value>;
};

template <typename Record, typename Member>
constexpr auto jsonField(std::string_view name, Member Record::*member) {
    return JSONField<Record, Member, typename DefaultCoderOf<Member>::type>{name, member};
}

template <typename Coder, typename Record, typename Member>
constexpr auto jsonField(std::string_view name, Member Record::*member) {
    return JSONField<Record, Member, Coder>{name, member};
}

namespace json_detail {

template <typename Record>
constexpr std::size_t fieldCount = std::tuple_size_v<std::remove_cvref_t<decltype(JSONFields<Record>::fields)>>;

struct FieldKey {
    std::string_view name;
    std::size_t index = 0;  // the field's place in the record's table
};

// The record's keys sorted by their UTF-8 bytes: the order they are written in, and the
// table a read key is looked up in.
template <typename Record>
constexpr auto fieldKeysInOrder() {
    std::array<FieldKey, fieldCount<Record>> keys{};
    [&]<std::size_t... Index>(std::index_sequence<Index...>) {
        ((keys[Index] = FieldKey{std::get<Index>(JSONFields<Record>::fields).name, Index}), ...);
    }(std::make_index_sequence<fieldCount<Record>>{});
    std::sort(keys.begin(), keys.end(), [](const FieldKey& left, const FieldKey& right) { return left.name < right.name; });
    return keys;
}

template <typename Record>
constexpr bool hasDistinctKeys() {
    const auto keys = fieldKeysInOrder<Record>();
    return std::adjacent_find(keys.begin(), keys.end(), [](const FieldKey& left, const FieldKey& right) {
               return left.name == right.name;
           }) == keys.end();
}

}  // namespace json_detail

template <JSONRecord Record>
struct JSONCoder<Record> {
    static void encode(JSONTextWriter& writer, const Record& record) {
        static constexpr auto keys = json_detail::fieldKeysInOrder<Record>();
        static constexpr auto encoders = fieldFunctions<Encoder>(Indices{}, [](auto index) { return &encodeField<index>; });
        writer.beginObject();
        for (const auto& key : keys) encoders[key.index](writer, record);
        writer.endObject();
    }

    static void decode(JSONReader& reader, JSONPath& path, Record& record) {
        static_assert(json_detail::hasDistinctKeys<Record>(), "two fields of the record share a key");
        static constexpr auto keys = json_detail::fieldKeysInOrder<Record>();
        static constexpr auto decoders = fieldFunctions<Decoder>(Indices{}, [](auto index) { return &decodeField<index>; });
        static constexpr auto absentees = fieldFunctions<Absentee>(Indices{}, [](auto index) { return &absentField<index>; });

        json_detail::expectKind(reader, JSONValueKind::object, path, "an object");
        std::array<bool, count> seen{};
        std::string scratch;
        reader.beginObject();
        while (reader.hasNextMember()) {
            const std::string_view name = reader.readKey(scratch);
            const auto found = std::lower_bound(keys.begin(), keys.end(), name,
                                                [](const json_detail::FieldKey& key, std::string_view wanted) {
                                                    return key.name < wanted;
                                                });
            if (found == keys.end() || found->name != name) {
                reader.skipValue();
                continue;
            }
            seen[found->index] = true;
            decoders[found->index](reader, path, record);
        }
        for (std::size_t index = 0; index < count; ++index) {
            if (!seen[index]) absentees[index](path, record);
        }
    }

private:
    static constexpr std::size_t count = json_detail::fieldCount<Record>;
    using Indices = std::make_index_sequence<count>;
    using Encoder = void (*)(JSONTextWriter&, const Record&);
    using Decoder = void (*)(JSONReader&, JSONPath&, Record&);
    using Absentee = void (*)(const JSONPath&, Record&);

    template <std::size_t Index>
    static constexpr const auto& field() {
        return std::get<Index>(JSONFields<Record>::fields);
    }

    template <std::size_t Index>
    using FieldType = std::remove_cvref_t<decltype(std::get<Index>(JSONFields<Record>::fields))>;

    template <std::size_t Index>
    static constexpr bool isOptional = json_detail::IsOptional<typename FieldType<Index>::MemberType>::value;

    // One function per field, indexed like the record's table.
    template <typename Function, std::size_t... Index, typename Make>
    static constexpr std::array<Function, count> fieldFunctions(std::index_sequence<Index...>, Make make) {
        return {make(std::integral_constant<std::size_t, Index>{})...};
    }

    template <std::size_t Index>
    static void encodeField(JSONTextWriter& writer, const Record& record) {
        using Coder = typename FieldType<Index>::CoderType;
        const auto& value = record.*(field<Index>().member);
        if constexpr (isOptional<Index>) {
            if (!value) return;
            writer.key(field<Index>().name);
            Coder::encode(writer, *value);
        } else {
            writer.key(field<Index>().name);
            Coder::encode(writer, value);
        }
    }

    template <std::size_t Index>
    static void decodeField(JSONReader& reader, JSONPath& path, Record& record) {
        using Coder = typename FieldType<Index>::CoderType;
        auto scope = path.key(field<Index>().name);
        auto& value = record.*(field<Index>().member);
        if (reader.peek() == JSONValueKind::null) {
            if constexpr (!isOptional<Index>) {
                json_detail::fail(JSONDecodingErrorCase::nullValue, path);
            } else {
                reader.readNull();
                value.reset();
                return;
            }
        }
        if constexpr (isOptional<Index>) {
            Coder::decode(reader, path, value.emplace());
        } else {
            Coder::decode(reader, path, value);
        }
    }

    template <std::size_t Index>
    static void absentField(const JSONPath& path, Record& record) {
        if constexpr (isOptional<Index>) {
            (record.*(field<Index>().member)).reset();
        } else {
            JSONPath where = path;
            auto scope = where.key(field<Index>().name);
            json_detail::fail(JSONDecodingErrorCase::missingValue, where);
        }
    }
};

// Streams any value that has a coder into `writer`.
template <typename T>
void encodeJSON(JSONTextWriter& writer, const T& value) {
    JSONCoder<T>::encode(writer, value);
}

// The exact text of a value. The text is measured first, so that a large document is
// written once into memory of the right size. Throws JSONEncodingError.
template <typename T>
std::string encodeJSONText(const T& value, JSONWriter::Options options = {}) {
    std::size_t size = 0;
    JSONTextWriter measure([&size](std::string_view bytes) { size += bytes.size(); }, options);
    encodeJSON(measure, value);
    measure.flush();

    std::string text;
    text.reserve(size);
    JSONTextWriter writer([&text](std::string_view bytes) { text.append(bytes); }, options);
    encodeJSON(writer, value);
    writer.flush();
    return text;
}

// A value as a tree, for code that edits documents. Throws JSONEncodingError.
template <typename T>
nlohmann::json encodeJSON(const T& value) {
    return nlohmann::json::parse(encodeJSONText(value, {JSONWriter::Layout::compact, JSONWriter::Slashes::unescaped}));
}

// Decodes a whole document into a value. Throws JSONDecodingError; text that is not JSON
// fails as malformed even where the decoding would have failed first on a value.
template <typename T>
T decodeJSON(std::string_view text) {
    try {
        JSONReader reader(text);
        JSONPath path;
        if (reader.peek() == JSONValueKind::null) json_detail::fail(JSONDecodingErrorCase::nullValue, path);
        T value{};
        JSONCoder<T>::decode(reader, path, value);
        reader.finish();
        return value;
    } catch (const JSONDecodingError& failure) {
        if (failure.errorCase() != JSONDecodingErrorCase::malformed) JSONReader::validate(text);
        throw;
    }
}

// Decodes a tree built elsewhere, by way of its text. Only a nlohmann::json matches, so
// that text is never turned into a tree by accident.
template <typename T, typename Document>
    requires std::same_as<Document, nlohmann::json>
T decodeJSON(const Document& document) {
    const std::string text =
        JSONWriter::write(document, {JSONWriter::Layout::compact, JSONWriter::Slashes::unescaped});
    return decodeJSON<T>(std::string_view(text));
}

}  // namespace loomwright
