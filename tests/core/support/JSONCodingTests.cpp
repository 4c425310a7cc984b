/*
 * Takes records through JSON text and back, comparing values, exact text, fault cases and key
 * paths. Each local record type gets a table of its fields by specialising JSONFields, which pairs
 * keys with member pointers, and encoding and decoding work from those tables. Short literal texts
 * cover the rules for keys, numbers and errors. Long lists are built as text, some damaged in one
 * place, and read back, because such lists may be shared among threads. One coder keeps static
 * counters so that this sharing can be observed.
 */
#include "core/support/JSONCoding.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

namespace loomwright {
namespace {

// A record whose table is out of key order, with every kind of container.
struct Shelf {
    std::string title;
    // An empty optional is left out when writing; when reading, a missing key or a null leaves it
    // empty. The members that are not optional give missingValue or nullValue instead.
    std::optional<std::int64_t> capacity;
    std::vector<std::string> labels;
    std::map<std::string, std::string> notes;
    // Stored under the key "Zone". Its capital sorts before the lowercase keys, so it is written
    // first although it stands fifth in the table.
    std::string zone;
    std::optional<double> height;

    // Compares member by member; the round trips below depend on it to notice a field that was
    // lost or mixed up.
    bool operator==(const Shelf&) const = default;
};

// A record holding a list of its own kind, so that a list's elements can be laid out at the
// same indentation as the elements of the list around it.
struct Branch {
    std::string name;
    std::vector<Branch> children;

    bool operator==(const Branch&) const = default;
};

// Reads a string as any other, noting the thread that read it and counting the readings.
struct ThreadNotingCoder {
    // Guards the set and the count, which threads decoding parts of one list update together. All
    // three are static, so they outlive a test and must be reset before they are used.
    static inline std::mutex lock;
    static inline std::set<std::thread::id> threads;
    static inline std::size_t readings = 0;

    static void encode(JSONTextWriter& writer, const std::string& value) { JSONCoder<std::string>::encode(writer, value); }
    static void decode(JSONReader& reader, JSONPath& path, std::string& into) {
        // The string is read before the lock is taken, so that threads wait for each other only
        // while noting the result.
        JSONCoder<std::string>::decode(reader, path, into);
        const std::lock_guard<std::mutex> guard(lock);
        threads.insert(std::this_thread::get_id());
        ++readings;
    }
};

// Has one field, read through ThreadNotingCoder, so that the number of readings equals the number
// of tallies decoded.
struct Tally {
    std::string name;

    bool operator==(const Tally&) const = default;
};

}  // namespace

// The unnamed namespace is closed for these specialisations, because a template can only be
// specialised in a namespace that encloses it, and an unnamed one nested inside does not.
template <>
struct JSONFields<Shelf> {
    static constexpr auto fields = std::make_tuple(
        jsonField("title", &Shelf::title),
        jsonField("capacity", &Shelf::capacity),
        jsonField("labels", &Shelf::labels),
        jsonField("notes", &Shelf::notes),
        jsonField("Zone", &Shelf::zone),
        jsonField("height", &Shelf::height));
};

template <>
struct JSONFields<Branch> {
    static constexpr auto fields = std::make_tuple(jsonField("name", &Branch::name), jsonField("children", &Branch::children));
};

template <>
struct JSONFields<Tally> {
    // The coder named as template argument replaces the usual one for this field only.
    static constexpr auto fields = std::make_tuple(jsonField<ThreadNotingCoder>("name", &Tally::name));
};

namespace {

// No spaces or line breaks, and a slash stays as it is, so "old/new" is not written as "old\/new".
constexpr JSONWriter::Options compact{JSONWriter::Layout::compact, JSONWriter::Slashes::unescaped};

Shelf sampleShelf() {
    // Height is left empty, so that the sample also covers an absent optional. The notes are
    // listed as b, a, but the map holds them sorted.
    return {.title = "Atlases", .capacity = 40, .labels = {"maps", "old/new"}, .notes = {{"b", "2"}, {"a", "1"}}, .zone = "East"};
}

TEST(SupportJSONCoding, WritesFieldsInKeyOrderLeavingOutAbsentOptionals) {
    EXPECT_EQ(encodeJSONText(sampleShelf(), compact),
              R"({"Zone":"East","capacity":40,"labels":["maps","old/new"],"notes":{"a":"1","b":"2"},"title":"Atlases"})");
    // Empty strings, lists and maps are still written, as reading requires their keys; only the
    // two empty optionals disappear.
    EXPECT_EQ(encodeJSONText(Shelf{}), "{\n  \"Zone\" : \"\",\n  \"labels\" : [],\n  \"notes\" : {},\n  \"title\" : \"\"\n}");

    // The text form, the tree form and the tree written out all agree.
    auto shelf = sampleShelf();
    shelf.height = 1.75;
    const std::string text = encodeJSONText(shelf);
    EXPECT_EQ(JSONWriter::write(encodeJSON(shelf)), text);
    EXPECT_EQ(encodeJSON(shelf), nlohmann::json::parse(text));
    // This holds only for text too long for the string's built-in buffer, since a very short
    // string reports more capacity than it has characters.
    EXPECT_EQ(text.capacity(), text.size());  // measured, then written once
}

TEST(SupportJSONCoding, ReadsRecordsWhateverTheLayoutOrderOrExtraKeys) {
    const Shelf expected = sampleShelf();
    const std::string_view rows[] = {
        R"({"Zone":"East","capacity":40,"labels":["maps","old/new"],"notes":{"a":"1","b":"2"},"title":"Atlases"})",
        R"({"title":"Atlases","notes":{"b":"2","a":"1"},"labels":["maps","old\/new"],"capacity":4e1,"Zone":"East"})",
        R"({"\u005Aone":"East","capacity":40.0,"labels":["maps","old/new"],"notes":{"a":"1","b":"2"},"title":"Atl\u0061ses"})",
        R"( { "unknown" : {"deep": [1, {"x": null}, "\ud83d\ude00"]}, "Zone" : "East", "capacity" : 40,
              "labels" : [ "maps" , "old/new" ], "notes" : { "a" : "1", "b" : "2" }, "title" : "Atlases",
              "height" : null } )",
        // The last of repeated keys wins, in records and in maps.
        R"({"Zone":"West","Zone":"East","capacity":1,"capacity":40,"labels":["x"],"labels":["maps","old/new"],
            "notes":{"a":"0","b":"2","a":"1"},"title":"Atlases"})",
    };
    for (const auto text : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(decodeJSON<Shelf>(text), expected);
    }
}

TEST(SupportJSONCoding, ReportsEachFaultAtItsKeyPathAndMalformedTextFirst) {
    using Case = JSONDecodingError::Case;
    // A path joins keys with dots and puts list positions in brackets, counted from 0. Keys are
    // not escaped, so the key "a.b" inside notes reads as notes.a.b. A fault of the outermost
    // value has an empty path.
    const struct {
        std::string_view text;
        Case expectedCase;
        std::string_view expectedPath;
    } rows[] = {
        {R"({"title":"t","labels":[],"notes":{}})", Case::missingValue, "Zone"},
        {R"({"Zone":null,"title":"t","labels":[],"notes":{}})", Case::nullValue, "Zone"},
        {R"({"Zone":1,"title":"t","labels":[],"notes":{}})", Case::wrongType, "Zone"},
        {R"({"Zone":"z","title":"t","labels":["a",null],"notes":{}})", Case::nullValue, "labels[1]"},
        {R"({"Zone":"z","title":"t","labels":["a",2],"notes":{}})", Case::wrongType, "labels[1]"},
        {R"({"Zone":"z","title":"t","labels":[],"notes":{"a.b":null}})", Case::nullValue, "notes.a.b"},
        {R"({"Zone":"z","title":"t","labels":{},"notes":{}})", Case::wrongType, "labels"},
        {R"({"Zone":"z","title":"t","labels":[],"notes":[]})", Case::wrongType, "notes"},
        {R"({"Zone":"z","title":"t","labels":[],"notes":{},"capacity":1.5})", Case::numberOutOfRange, "capacity"},
        {R"({"Zone":"z","title":"t","labels":[],"notes":{},"height":"tall"})", Case::wrongType, "height"},
        {R"({"Zone":"z","title":"t","labels":[],"notes":{},"height":1e999})", Case::numberOutOfRange, "height"},
        {"null", Case::nullValue, ""},
        {"[]", Case::wrongType, ""},
        // Text that is not JSON says so, wherever decoding would have stopped first.
        {R"({"Zone":5,"title":)", Case::malformed, ""},
        {R"({"Zone":"z","title":"t","labels":[],"notes":{}} trailing)", Case::malformed, ""},
        {R"({"title":"t","labels":[],"notes":{}})"
         "\n]",
         Case::malformed, ""},
        {"null null", Case::malformed, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // Wrong content is reported as such only if the whole text is JSON. In {"Zone":5,"title":
        // the 5 is the wrong type, but the text breaks off later, so the result is malformed, with
        // an empty path.
        try {
            (void)decodeJSON<Shelf>(row.text);
            ADD_FAILURE() << "decoding succeeded";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.errorCase(), row.expectedCase) << error.what();
            EXPECT_EQ(error.path(), row.expectedPath);
        }
    }
}

// The value decides, not the spelling: 1.5e1 is 15 and reads, while 1.5 is a number without a
// whole value and counts as numberOutOfRange, not as wrongType. The limits are -2^63 and 2^63 - 1,
// and the texts one step beyond either are refused rather than wrapped.
TEST(SupportJSONCoding, ReadsWholeNumbersHoweverWrittenWithinRange) {
    constexpr auto outOfRange = JSONDecodingError::Case::numberOutOfRange;
    constexpr auto wrongType = JSONDecodingError::Case::wrongType;
    const struct {
        std::string_view text;
        // Holds either the number to be read or the case of the expected error; the loop picks its
        // check by which one is present.
        std::variant<std::int64_t, JSONDecodingError::Case> expected;
    } rows[] = {
        {"0", std::int64_t{0}},
        {"-0", std::int64_t{0}},
        {"-0.0", std::int64_t{0}},
        {"12.0", std::int64_t{12}},
        {"1e2", std::int64_t{100}},
        {"1.5e1", std::int64_t{15}},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"-9.223372036854775808e18", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", outOfRange},
        {"-9223372036854775809", outOfRange},
        {"18446744073709551615", outOfRange},
        {"9.3e18", outOfRange},
        {"1.5", outOfRange},
        {"-0.5", outOfRange},
        {"1e400", outOfRange},
        {R"("12")", wrongType},
        {"true", wrongType},
        {"[12]", wrongType},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        if (const auto* number = std::get_if<std::int64_t>(&row.expected)) {
            EXPECT_EQ(decodeJSON<std::int64_t>(row.text), *number);
            continue;
        }
        try {
            (void)decodeJSON<std::int64_t>(row.text);
            ADD_FAILURE() << "decoding succeeded";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.errorCase(), std::get<JSONDecodingError::Case>(row.expected));
        }
    }
}

// Numbers too small for a double become zero and keep their sign, while those too large are
// refused. 18446744073709551616 is 2^64, past every 64-bit integer but exact as a double.
TEST(SupportJSONCoding, ReadsRealNumbersAndRefusesOnlyThoseBeyondADouble) {
    const struct {
        std::string_view text;
        double expected;
    } rows[] = {
        {"1.5", 1.5},
        {"16", 16.0},
        {"-0.0", -0.0},
        {"0.1", 0.1},
        {"18446744073709551616", 18446744073709551616.0},
        {"1.7976931348623157e308", std::numeric_limits<double>::max()},
        {"5e-324", std::numeric_limits<double>::denorm_min()},
        {"1e-400", 0.0},  // too small to tell from zero
        {"-1e-400", -0.0},
        {"0.000000000000000000000000000001e-380", 0.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const double read = decodeJSON<double>(row.text);
        EXPECT_EQ(read, row.expected);
        // The sign is checked separately because -0.0 == 0.0 is true.
        EXPECT_EQ(std::signbit(read), std::signbit(row.expected));
    }
    // Size follows from digits and exponent together: the third text has 22 digits before e288,
    // which makes about 1.8e309, just past the largest double of about 1.8e308. The exponent of
    // the last one does not even fit a 64-bit integer.
    for (const std::string_view text : {"1e309", "-1e400", "1797693134862315799999e288", "0.1e99999999999999999999"}) {
        SCOPED_TRACE(text);
        try {
            (void)decodeJSON<double>(text);
            ADD_FAILURE() << "decoding succeeded";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.errorCase(), JSONDecodingError::Case::numberOutOfRange);
        }
    }
}

// Found by fuzzing the replies of web services: the parser's own exceptions escaped.
TEST(SupportJSONCoding, ParsingFreeFormTextFailsOnlyWithItsOwnError) {
    // Texts are std::string so that one of them can hold a zero byte: its length of 5 is given
    // because a plain literal would end at that byte.
    const struct {
        std::string text;
        JSONDecodingError::Case expected;
    } rows[] = {
        {std::string(400, '3'), JSONDecodingError::Case::numberOutOfRange},
        {"{\"result\":[1e999]}", JSONDecodingError::Case::numberOutOfRange},
        {"-1e400", JSONDecodingError::Case::numberOutOfRange},
        {"{\"success\":", JSONDecodingError::Case::malformed},
        {std::string("[\"\0\"]", 5), JSONDecodingError::Case::malformed},
        {"\xFF", JSONDecodingError::Case::malformed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // Only JSONDecodingError is caught, so an exception of any other type leaves the test body
        // and fails it.
        try {
            (void)parseJSON(row.text);
            ADD_FAILURE() << "parsing succeeded";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.errorCase(), row.expected);
        }
    }
}

// Lists of records longer than a megabyte are read on several threads when laid out as
// the program writes them; they must read as any other list, faults included.
std::vector<Shelf> manyShelves() {
    // Even in the compact layout a shelf takes about 105 bytes, so 12,000 of them make about 1.26
    // million, past the length at which threads are used. The numbered titles make each element
    // different: a piece put back in the wrong place shows up in the comparison, and a single
    // shelf can be found for damaging.
    std::vector<Shelf> shelves(12000, sampleShelf());
    for (std::size_t index = 0; index < shelves.size(); ++index) shelves[index].title = "Shelf " + std::to_string(index);
    return shelves;
}

std::string replacingOnce(std::string text, std::string_view from, std::string_view to) {
    // Changes the first match only. If there is none, the failure is noted and the text comes back
    // unchanged, so the caller goes on with an undamaged document. The text is taken by value, so
    // the caller's own stays whole.
    const std::size_t found = text.find(from);
    EXPECT_NE(found, std::string::npos) << from;
    if (found != std::string::npos) text.replace(found, from.size(), to);
    return text;
}

TEST(SupportJSONCoding, ReadsLongListsOfRecordsAsOneThreadWould) {
    const std::vector<Shelf> shelves = manyShelves();
    const std::string pretty = encodeJSONText(shelves);
    EXPECT_EQ(decodeJSON<std::vector<Shelf>>(pretty), shelves);
    EXPECT_EQ(decodeJSON<std::vector<Shelf>>(encodeJSONText(shelves, compact)), shelves);
    // Inside a record, followed by other members.
    const std::map<std::string, std::vector<Shelf>> rooms{{"a", shelves}, {"b", {sampleShelf()}}};
    // The extra parentheses keep the commas of the template arguments from splitting the macro's
    // arguments.
    EXPECT_EQ((decodeJSON<std::map<std::string, std::vector<Shelf>>>(encodeJSONText(rooms))), rooms);

    // Lists inside the elements laid out at the elements' own indentation: where a piece
    // would begin is no element's start, and the list still reads whole and in order.
    std::vector<Branch> branches;
    std::string odd = "[\n";
    for (std::size_t index = 0; index < 20000; ++index) {
        const std::string name = "b" + std::to_string(index);
        // The expected value is built beside the text in the same loop, so the two must be changed
        // together.
        branches.push_back({name, {{"c", {}}, {"d", {}}}});
        // The children start on lines of their own with two spaces, just like the outer elements,
        // so indentation alone cannot tell them apart. At about 112 bytes for each branch the text
        // passes two megabytes.
        odd += (index > 0 ? ",\n" : "") + std::string("  {\"name\" : \"") + name +
               "\", \"children\" : [\n  {\"name\" : \"c\", \"children\" : []},\n  {\"name\" : \"d\", \"children\" : []}\n  ]}";
    }
    odd += "\n]";
    // Without this check the test could pass on one thread and show nothing about wrongly placed
    // pieces.
    ASSERT_GT(json_detail::sharedPieces(odd, 0, 8).starts.size(), 1u);  // pieces were tried
    EXPECT_EQ(decodeJSON<std::vector<Branch>>(odd), branches);
}

TEST(SupportJSONCoding, ReadsLongListsOfRecordsOnSeveralThreads) {
    // The count may also be 0, when the system cannot tell; the test is skipped then as well.
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one thread only";
    // In the indented layout each tally takes about 47 bytes, so the text comes to about 4.7
    // megabytes.
    const std::vector<Tally> tallies(100000, Tally{"a tally of some length"});
    // Reset after the list is built and just before reading, so that earlier decoding does not
    // count.
    ThreadNotingCoder::threads.clear();
    ThreadNotingCoder::readings = 0;
    EXPECT_EQ(decodeJSON<std::vector<Tally>>(encodeJSONText(tallies)), tallies);
    // The set holds each thread once, however many tallies it read.
    EXPECT_GT(ThreadNotingCoder::threads.size(), 1u);
    EXPECT_EQ(ThreadNotingCoder::readings, tallies.size());  // each read once: no second reading on one thread
}

TEST(SupportJSONCoding, ReportsFaultsInLongListsAtTheirKeyPaths) {
    using Case = JSONDecodingError::Case;
    // Written with the default layout, whose line breaks and spaces the replacements below must
    // match exactly.
    const std::string pretty = encodeJSONText(manyShelves());
    // Positions count from the start of the whole list and not of the piece a thread was given:
    // the shelf at 9000 is reported as [9000]. The null put in after shelf 7 becomes element 8. A
    // comma too many or too few makes the text malformed, which has no path.
    const struct {
        std::string text;
        Case expectedCase;
        std::string_view expectedPath;
    } rows[] = {
        {replacingOnce(pretty, "\"title\" : \"Shelf 9000\"", "\"titel\" : \"\""), Case::missingValue, "[9000].title"},
        {replacingOnce(pretty, "\"title\" : \"Shelf 11000\"", "\"title\" : 5"), Case::wrongType, "[11000].title"},
        {replacingOnce(pretty, "\"title\" : \"Shelf 7\"\n  },", "\"title\" : \"Shelf 7\"\n  },\n  null,"),
         Case::nullValue, "[8]"},
        {replacingOnce(pretty, "\"Shelf 11999\"\n  }\n]", "\"Shelf 11999\"\n  },\n]"), Case::malformed, ""},
        {replacingOnce(pretty, "\"Shelf 6000\"\n  },", "\"Shelf 6000\"\n  }"), Case::malformed, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expectedPath);
        try {
            (void)decodeJSON<std::vector<Shelf>>(row.text);
            ADD_FAILURE() << "decoding succeeded";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.errorCase(), row.expectedCase) << error.what();
            EXPECT_EQ(error.path(), row.expectedPath);
        }
    }
}

}  // namespace
}  // namespace loomwright
