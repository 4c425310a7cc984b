#include "app/views/WebPreview.h"

#include <vector>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace loomwright {

// The engine is accelerated only where the computer has a graphics device to do it with.
TEST(WebPreview, findsAGraphicsDeviceByItsRenderNodeOrCard) {
    const struct {
        const char* what;
        std::vector<const char*> devices;
        bool expected;
    } rows[] = {
        {"no devices", {}, false},
        {"a render node", {"renderD128"}, true},
        {"a card", {"card0"}, true},
        {"something else only", {"by-path"}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        testing::TemporaryFolder folder;
        for (const char* device : row.devices) testing::writeFile(folder.path() / device, "");
        EXPECT_EQ(WebPreview::hasGraphicsDevice(folder.path()), row.expected);
    }
    EXPECT_FALSE(WebPreview::hasGraphicsDevice("/nonexistent/dri"));
}

}  // namespace loomwright
