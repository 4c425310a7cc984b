/*
 * Checks what a WebPreviewCoordinator decides, using plain values and no web engine. update()
 * takes the wanted WebPreviewValue and the page now shown, and returns a Step saying what to do to
 * the page; selectionScript(), stylesheetScript() and scriptAfterLoad() then give JavaScript built
 * from the state that update left. That state carries over between calls, so rows of the first two
 * tables depend on the rows before them and cannot be reordered. Messages from the page come in
 * through receive(), which can change the selection too.
 */
#include "app/views/WebPreviewCoordinator.h"

#include <gtest/gtest.h>

namespace loomwright {
namespace {

namespace fs = std::filesystem;
using Kind = WebPreviewCoordinator::Step::Kind;

// Builds a value with no selected region. The stylesheet token is left at its default too, so
// tests that need either set it on the result.
WebPreviewValue valueOf(std::optional<fs::path> url, int token, bool bridge = false) {
    WebPreviewValue value;
    value.url = std::move(url);
    value.reloadToken = token;
    // An empty callback is enough, because its presence is what switches the bridge on.
    if (bridge) value.onDesignSectionSelected = [](WebPreviewDesignSection) {};
    return value;
}

TEST(WebPreviewCoordinator, decidesBetweenPlaceholderLoadReloadAndNothing) {
    const fs::path home = "/sites/Notes.loomwright/.Preview/index.html";
    const fs::path entry = "/sites/Notes.loomwright/.Preview/hello/index.html";
    // Each row is one update after the previous; `shown` is the page the web view shows then.
    const struct {
        const char* what;
        std::optional<fs::path> url, shown;
        int token;
        Kind kind;
        // What reloadToken() reports after the row's update. It stays at -1 while there is no
        // address, although those rows pass token 0.
        int tokenAfter;
    } rows[] = {
        {"no address: the placeholder", std::nullopt, std::nullopt, 0, Kind::showPlaceholder, -1},
        {"again without an address: the placeholder again", std::nullopt, std::nullopt, 0, Kind::showPlaceholder, -1},
        {"first address: a load", home, std::nullopt, 3, Kind::load, 3},
        {"same address, same token: nothing", home, home, 3, Kind::none, 3},
        {"same address, new token: a reload from origin", home, home, 4, Kind::reloadFromOrigin, 4},
        {"the same token again: nothing", home, home, 4, Kind::none, 4},
        {"new address and new token: one load", entry, home, 9, Kind::load, 9},
        {"a link followed in the page: the page asked for again", entry, home, 9, Kind::load, 9},
    };
    // Shared by all rows, so each row is judged against the token the previous one left. In the
    // last row the address and token 9 both repeat, yet the result is a load, because the shown
    // page is still home: the address is compared with what is shown, not with what was last asked
    // for.
    WebPreviewCoordinator coordinator(valueOf(std::nullopt, 0));
    EXPECT_EQ(coordinator.reloadToken(), -1);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const WebPreviewCoordinator::Step step = coordinator.update(valueOf(row.url, row.token), row.shown);
        EXPECT_EQ(step.kind, row.kind);
        EXPECT_EQ(coordinator.reloadToken(), row.tokenAfter);
    }
}

// A render that changed the stylesheet alone moves only the stylesheet token: the page
// reads its stylesheets again in place; a new reload token with it makes one reload.
TEST(WebPreviewCoordinator, readsTheStylesheetsAgainWhenOnlyTheirTokenMoves) {
    const fs::path home = "/sites/Notes.loomwright/.Preview/index.html";
    const fs::path entry = "/sites/Notes.loomwright/.Preview/hello/index.html";
    const struct {
        const char* what;
        fs::path url;
        std::optional<fs::path> shown;
        int token, stylesheetToken;
        Kind kind;
    } rows[] = {
        {"first address: a load", home, std::nullopt, 3, 10, Kind::load},
        {"new stylesheet token: the stylesheets", home, home, 3, 11, Kind::reloadStylesheets},
        {"the same tokens again: nothing", home, home, 3, 11, Kind::none},
        {"both tokens new: one reload", home, home, 4, 12, Kind::reloadFromOrigin},
        {"the same tokens after the reload: nothing", home, home, 4, 12, Kind::none},
        {"new address and new stylesheet token: one load", entry, home, 4, 13, Kind::load},
        {"the same tokens after the load: nothing", entry, entry, 4, 13, Kind::none},
    };
    // A reload or a load also takes in the stylesheet token. After the row with 4 and 12 reloads,
    // the same pair gives nothing rather than a second step for the stylesheets; the load with 13
    // is followed by nothing in the same way.
    WebPreviewCoordinator coordinator(valueOf(std::nullopt, 0));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        WebPreviewValue value = valueOf(row.url, row.token);
        value.stylesheetToken = row.stylesheetToken;
        EXPECT_EQ(coordinator.update(value, row.shown).kind, row.kind);
    }
    // The fresh copies are asked for under an address of their own, so the engine reads them.
    EXPECT_NE(coordinator.stylesheetScript().find("'?v=13'"), std::string::npos);
}

TEST(WebPreviewCoordinator, letsAPageReadTheFolderTwoLevelsUp) {
    WebPreviewCoordinator coordinator(valueOf(std::nullopt, 0));
    const auto home = coordinator.update(valueOf("/p/Notes.loomwright/.Preview/index.html", 0), std::nullopt);
    EXPECT_EQ(home.readAccessFolder, fs::path("/p/Notes.loomwright"));
    const auto entry = coordinator.update(valueOf("/p/Notes.loomwright/.Preview/hello/index.html", 0), std::nullopt);
    EXPECT_EQ(entry.url, fs::path("/p/Notes.loomwright/.Preview/hello/index.html"));
    EXPECT_EQ(entry.readAccessFolder, fs::path("/p/Notes.loomwright/.Preview"));
}

TEST(WebPreviewCoordinator, reappliesTheHighlightOnlyWhileTheBridgeIsActive) {
    const fs::path page = "/p/.Preview/index.html";
    WebPreviewCoordinator coordinator(valueOf(std::nullopt, 0, true));
    EXPECT_EQ(coordinator.update(valueOf(page, 1, true), std::nullopt).kind, Kind::load);
    WebPreviewValue selected = valueOf(page, 1, true);
    selected.selectedDesignSection = WebPreviewDesignSection::footer;
    // Address and reload token are unchanged and the page is already shown, so the selection is
    // the only difference left to act on.
    EXPECT_EQ(coordinator.update(selected, page).kind, Kind::updateSelection);
    // The test before the call makes the script do nothing on a page that has not defined the
    // function.
    EXPECT_EQ(coordinator.selectionScript(),
              "window.braeSelectDesignSection && window.braeSelectDesignSection('footer')");
    // Going back to no selection is a change as well. It is sent as an empty name, so the page can
    // drop the old highlight.
    EXPECT_EQ(coordinator.update(valueOf(page, 1, true), page).kind, Kind::updateSelection);
    EXPECT_EQ(coordinator.selectionScript(), "window.braeSelectDesignSection && window.braeSelectDesignSection('')");
    // Without a callback there is no bridge: no highlight and no script after a load.
    EXPECT_EQ(coordinator.update(valueOf(page, 1), page).kind, Kind::none);
    EXPECT_FALSE(coordinator.scriptAfterLoad());
}

TEST(WebPreviewCoordinator, putsTheSelectedRegionIntoTheBridgeScript) {
    WebPreviewValue value = valueOf(std::nullopt, 0, true);
    value.selectedDesignSection = WebPreviewDesignSection::article;
    // The selection comes from the constructor's value here, with no update() before the script is
    // asked for.
    WebPreviewCoordinator coordinator(value);
    const std::optional<std::string> script = coordinator.scriptAfterLoad();
    // Stops the test when there is no script, since the lines below dereference the optional.
    ASSERT_TRUE(script);
    // The script is made from a template, and no placeholder may be left in what the page runs.
    EXPECT_EQ(script->find("SELECTED_SECTION"), std::string::npos);
    EXPECT_NE(script->find("window.braeSelectDesignSection('article');"), std::string::npos);
    EXPECT_NE(script->find("window.webkit.messageHandlers.braeDesignSection.postMessage(name)"), std::string::npos);
    EXPECT_NE(script->find("['footer', 'body > footer']"), std::string::npos);

    // An update without an address still takes over the new, empty selection, and the next script
    // carries it.
    coordinator.update(valueOf(std::nullopt, 0, true), std::nullopt);
    EXPECT_NE(coordinator.scriptAfterLoad()->find("window.braeSelectDesignSection('');"), std::string::npos);
}

// The handler's name and the body must both match. Region names are compared with case, so
// "header" is accepted and "Header" is not, and a region's name under another handler is refused.
TEST(WebPreviewCoordinator, acceptsOnlyTextNamingARegionUnderItsHandlersName) {
    const struct {
        const char* name;
        std::optional<std::string> body;
        std::optional<WebPreviewDesignSection> accepted;
    } rows[] = {
        {"braeDesignSection", "header", WebPreviewDesignSection::header},
        {"braeDesignSection", "feed", WebPreviewDesignSection::feed},
        {"braeDesignSection", "footer", WebPreviewDesignSection::footer},
        {"braeDesignSection", "sidebar", std::nullopt},
        {"braeDesignSection", "Header", std::nullopt},
        {"braeDesignSection", "", std::nullopt},
        {"braeDesignSection", std::nullopt, std::nullopt},  // not text
        {"otherHandler", "article", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + row.body.value_or("(not text)"));
        WebPreviewValue value = valueOf(std::nullopt, 0, true);
        // Each row starts on article, which none of the accepted rows name, so an accepted message
        // has to move the selection to pass.
        value.selectedDesignSection = WebPreviewDesignSection::article;
        WebPreviewCoordinator coordinator(value);
        EXPECT_EQ(coordinator.receive(row.name, row.body), row.accepted);
        // A refused message leaves the selection as it was.
        EXPECT_EQ(coordinator.selectedDesignSection(), row.accepted.value_or(WebPreviewDesignSection::article));
    }
}

}  // namespace
}  // namespace loomwright
