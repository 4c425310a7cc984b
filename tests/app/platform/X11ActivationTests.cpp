/*
 * Checks how a launch time is read from an X11 startup ID and how the message that removes such an
 * ID is written.
 */
#include "app/platform/X11Activation.h"

#include <gtest/gtest.h>

namespace loomwright {
namespace {

TEST(X11Activation, readsTheLaunchTimeAtTheEndOfTheStartupID) {
    const struct {
        std::string_view startupID;
        std::optional<std::uint32_t> expected;
    } rows[] = {
        {"files-1234-host-loomwright-0_TIME56789", 56789u},
        {"a_TIME1_TIME2", 2u},
        {"_TIME4294967295", 4294967295u},
        {"_TIME4294967296", std::nullopt},  // past an X server time
        {"a_TIME", std::nullopt},
        {"a_TIME12x", std::nullopt},
        {"a_TIME-1", std::nullopt},
        {"no time", std::nullopt},
        {"", std::nullopt},
    };
    // The digits after the last marker must reach the end of the text and fit 32 bits, so
    // 4294967296 gives no value.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.startupID);
        EXPECT_EQ(X11Activation::launchTime(row.startupID), row.expected);
    }
}

TEST(X11Activation, theRemoveMessageQuotesTheID) {
    using namespace std::string_literals;
    // The s suffix keeps the closing NUL in the expected string; a plain literal would stop before
    // it.
    EXPECT_EQ(X11Activation::removeMessage("a_TIME1"), "remove: ID=\"a_TIME1\"\0"s);
    EXPECT_EQ(X11Activation::removeMessage("say \"hi\"\\"), "remove: ID=\"say \\\"hi\\\"\\\\\"\0"s);
}

}  // namespace
}  // namespace loomwright
