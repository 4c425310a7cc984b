#include <gtest/gtest.h>

#include "app/support/ModelOnProject.h"
#include "model/AppModel.h"

namespace loomwright {
namespace {

using testing::entryNamed;

MediaAssetRecord record(std::string alt, std::optional<std::string> credit, std::optional<std::string> sourceURL) {
    MediaAssetRecord made;
    made.sitePath = "/assets/sea.jpg";
    made.altText = std::move(alt);
    made.credit = std::move(credit);
    made.creditURL = "https://example.com/ann";
    made.sourceName = "Photos";
    made.sourceURL = std::move(sourceURL);
    return made;
}

TEST(AppModelMedia, markdownImageCarriesItsCreditOnlyWhenComplete) {
    EXPECT_EQ(AppModel::markdownImage(record("Sea [left]", "Ann", "https://example.com")),
              "![Sea [left\\]](/assets/sea.jpg)\n\n*Photo by [Ann](https://example.com/ann) on "
              "[Photos](https://example.com)*");
    EXPECT_EQ(AppModel::markdownImage(record("Sea", "Ann", std::nullopt)), "![Sea](/assets/sea.jpg)");
    // Empty texts count as given.
    EXPECT_EQ(AppModel::markdownImage(record("", "", "")),
              "![](/assets/sea.jpg)\n\n*Photo by [](https://example.com/ann) on [Photos]()*");
}

class AppModelMediaOnProject : public testing::ModelOnProject {};

TEST_F(AppModelMediaOnProject, usingAnImageInTheBodyAppendsItAndBuilds) {
    SiteEntry a = entryNamed("a");
    a.markdown = "Text\n\n";
    open({a}, "a");
    model->useMediaAsset(record("Sea", std::nullopt, std::nullopt), AppModel::MediaDestination::content);
    EXPECT_EQ(model->selectedEntry()->markdown, "Text\n\n![Sea](/assets/sea.jpg)\n");
    EXPECT_EQ(model->selectedEntry()->featureImage, std::nullopt);
    EXPECT_TRUE(model->isWorking());
    ASSERT_TRUE(testing::waitUntil([&] { return !model->isWorking(); }));
    EXPECT_TRUE(model->lastBuildReport().has_value());
}

}  // namespace
}  // namespace loomwright
