#include "support/JSONCoding.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

namespace loomwright {
namespace {

// A record whose table is out of key order, with every kind of container.
struct Shelf {
    std::string title;
    std::optional<std::int64_t> capacity;
    std::vector<std::string> labels;
    std::map<std::string, std::string> notes;
    std::string zone;
    std::optional<double> height;

    bool operator==(const Shelf&) const = default;
};

}  // namespace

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

namespace {

constexpr JSONWriter::Options compact{JSONWriter::Layout::compact, JSONWriter::Slashes::unescaped};

Shelf sampleShelf() {
    return {.title = "Atlases", .capacity = 40, .labels = {"maps", "old/new"}, .notes = {{"b", "2"}, {"a", "1"}}, .zone = "East"};
}

TEST(SupportJSONCoding, WritesFieldsInKeyOrderLeavingOutAbsentOptionals) {
    EXPECT_EQ(encodeJSONText(sampleShelf(), compact),
              R"({"Zone":"East","capacity":40,"labels":["maps","old/new"],"notes":{"a":"1","b":"2"},"title":"Atlases"})");
    EXPECT_EQ(encodeJSONText(Shelf{}), "{\n  \"Zone\" : \"\",\n  \"labels\" : [],\n  \"notes\" : {},\n  \"title\" : \"\"\n}");

    // The text form, the tree form and the tree written out all agree.
    auto shelf = sampleShelf();
    shelf.height = 1.75;
    const std::string text = encodeJSONText(shelf);
    EXPECT_EQ(JSONWriter::write(encodeJSON(shelf)), text);
    EXPECT_EQ(encodeJSON(shelf), nlohmann::json::parse(text));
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
        try {
            (void)decodeJSON<Shelf>(row.text);
            ADD_FAILURE() << "decoding succeeded";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.errorCase(), row.expectedCase) << error.what();
            EXPECT_EQ(error.path(), row.expectedPath);
        }
    }
}

TEST(SupportJSONCoding, ReadsWholeNumbersHoweverWrittenWithinRange) {
    constexpr auto outOfRange = JSONDecodingError::Case::numberOutOfRange;
    constexpr auto wrongType = JSONDecodingError::Case::wrongType;
    const struct {
        std::string_view text;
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
        EXPECT_EQ(std::signbit(read), std::signbit(row.expected));
    }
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
        try {
            (void)parseJSON(row.text);
            ADD_FAILURE() << "parsing succeeded";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.errorCase(), row.expected);
        }
    }
}

}  // namespace
}  // namespace loomwright
