#include "app/shell/LaunchRequest.h"

#include <gtest/gtest.h>

namespace loomwright {
namespace {

using namespace std::string_literals;

TEST(LaunchRequest, encodesAndDecodesItsFields) {
    const LaunchRequest rows[] = {
        {},
        {.paths = {"/sites/Notes.loomwright", "/exports/blog.xml"}, .newSite = true},
        // File names are bytes: not UTF-8, with a line feed, with spaces.
        {.paths = {"/sites/caf\xe9\n notes"}},
        {.activationToken = "kwin-42", .startupID = "launcher-1_TIME1234"},
    };
    for (const LaunchRequest& request : rows) {
        SCOPED_TRACE(request.encoded());
        EXPECT_EQ(LaunchRequest::decoded(request.encoded()), request);
    }
}

TEST(LaunchRequest, refusesWhatDoesNotDecode) {
    const std::string header = "loomwright-launch 1\0"s;
    const std::string rows[] = {
        "",
        "garbage",
        "loomwright-launch 1",                        // the header without its end
        "loomwright-launch 2\0"s,                     // another version
        header + "p/sites/A",                         // a path without its end
        header + "x/sites/A\0"s,                      // an unknown field
        header + "\0"s,                               // an empty field
        header + "psites/A\0"s,                       // a relative path
        header + "p\0"s,                              // an empty path
        header + "nyes\0"s,                           // a flag with a value
        header + "p/" + std::string(LaunchRequest::maximumEncodedSize, 'a') + "\0"s,  // too long
    };
    for (const std::string& row : rows) {
        SCOPED_TRACE(row.substr(0, 40));
        EXPECT_EQ(LaunchRequest::decoded(row), std::nullopt);
    }
}

}  // namespace
}  // namespace loomwright
