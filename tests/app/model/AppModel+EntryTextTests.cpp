/*
 * Checks how AppModel changes the body of an entry: converting HTML to Markdown, setting Markdown
 * by entry id and appending a snippet. Each test starts with two entries, M with both Markdown and
 * HTML and H with HTML only, and H is selected. Operations that can be undone get a
 * RecordingUndoRecorder, whose undo and redo steps the tests then inspect or run. A step's
 * stillApplies tells whether the body is still as that step left it.
 */
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ModelOnProject.h"
#include "app/support/RecordingUndoRecorder.h"
#include "core/markdown/HTMLMarkdownConverter.h"

namespace loomwright {
namespace {

using testing::entryNamed;
using testing::siteWith;

class AppModelEntryText : public testing::ModelOnProject {
protected:
    void SetUp() override {
        SiteEntry imported = entryNamed("H");
        imported.html = "<p>Imported <strong>text</strong></p>";
        SiteEntry written = entryNamed("M");
        written.markdown = "Written";
        written.html = "<p>Written</p>";
        model->setSite(siteWith("Site", {written, imported}));
        select("H");
    }

    // Each test gets a fresh recorder; a test that loops empties it itself so that steps of an
    // earlier pass don't linger.
    testing::RecordingUndoRecorder undo;
};

TEST_F(AppModelEntryText, ConvertingIsOneStepThatUndoesToHTMLOnlyAndRedoes) {
    // The expected text comes from the converter itself, so the test checks that the model stores
    // its result and doesn't depend on the exact Markdown it writes.
    const std::string converted = HTMLMarkdownConverter::markdown("<p>Imported <strong>text</strong></p>");
    const int revision = model->contentRevision();

    model->convertSelectedContentToMarkdown(&undo);

    EXPECT_EQ(stored("H").markdown, converted);
    // The HTML stays beside the new Markdown, so undoing only has to take the Markdown away.
    EXPECT_EQ(stored("H").html, "<p>Imported <strong>text</strong></p>");
    EXPECT_EQ(model->contentRevision(), revision + 1);
    EXPECT_TRUE(model->isDirty());
    EXPECT_TRUE(model->buildNeedsUpdate());
    // A conversion previews the one entry, unlike appendMarkdown, which asks for the full site.
    EXPECT_EQ(model->pendingPreviewScope(), AppModel::PreviewScope::entry("H"));
    ASSERT_EQ(undo.undoSteps.size(), 1u);
    EXPECT_EQ(undo.undoActionName(), "Convert to Markdown");

    // Undo works on the entry wherever it now stands.
    select("M");
    undo.undo();
    // The Markdown must be absent again and not merely empty, as H had none before the conversion.
    EXPECT_EQ(stored("H").markdown, std::nullopt);
    EXPECT_TRUE(undo.undoSteps.empty());
    ASSERT_EQ(undo.redoSteps.size(), 1u);
    EXPECT_EQ(undo.redoSteps.back().name, "Convert to Markdown");

    undo.redo();
    EXPECT_EQ(stored("H").markdown, converted);
    EXPECT_EQ(undo.undoSteps.size(), 1u);
    EXPECT_TRUE(undo.redoSteps.empty());
}

// Taking the conversion back or forward applies only while the body is as the step left
// it: once typed on, the step would throw the typing away.
TEST_F(AppModelEntryText, TheConversionsStepAppliesWhileTheBodyIsAsItLeftIt) {
    const struct {
        const char* edit;
        std::function<void(AppModel&)> apply;
    } rows[] = {
        {"typing", [](AppModel& model) { model.replaceSelectedContent(0, 0, "!"); }},
        {"formatting", [](AppModel& model) { model.updateSelectedContent("**Imported text**"); }},
        {"an image", [](AppModel& model) { model.appendMarkdown("![Photo](photo.jpg)"); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.edit);
        // An entry that has Markdown isn't converted, so the result of the previous row must go
        // before the next conversion can record a step.
        model->updateEntry([](SiteEntry& entry) { entry.markdown.reset(); });
        undo = {};
        model->convertSelectedContentToMarkdown(&undo);
        ASSERT_EQ(undo.undoSteps.size(), 1u);
        // Checked before the edit as well, so that the false below can only come from the edit.
        EXPECT_TRUE(undo.undoSteps.back().stillApplies());
        row.apply(*model);
        EXPECT_FALSE(undo.undoSteps.back().stillApplies());
    }

    // Undone, the way forward applies until the HTML body is typed in.
    model->updateEntry([](SiteEntry& entry) { entry.markdown.reset(); });
    undo = {};
    model->convertSelectedContentToMarkdown(&undo);
    undo.undo();
    ASSERT_EQ(undo.redoSteps.size(), 1u);
    EXPECT_TRUE(undo.redoSteps.back().stillApplies());
    model->replaceSelectedContent(0, 0, "!");
    // With no Markdown present the typing went into the HTML. A step that compared the Markdown
    // alone would still seem to apply, so it has to watch the HTML body too.
    ASSERT_EQ(stored("H").markdown, std::nullopt);
    EXPECT_FALSE(undo.redoSteps.back().stillApplies());
}

// M is refused because it has Markdown already, although its HTML has tags. P has no Markdown but
// is refused because "just words" holds no tags.
TEST_F(AppModelEntryText, OnlyAnHTMLOnlyBodyThatLooksLikeHTMLIsConverted) {
    SiteEntry plain = entryNamed("P");
    plain.html = "just words";
    model->updateSite([&](LoomwrightSite& site) { site.entries.push_back(plain); });
    for (const std::string id : {"M", "P"}) {
        SCOPED_TRACE(id);
        select(id);
        const LoomwrightSite before = *model->site();
        const int revision = model->contentRevision();
        model->convertSelectedContentToMarkdown(&undo);
        EXPECT_EQ(*model->site(), before);
        EXPECT_EQ(model->contentRevision(), revision);
        EXPECT_TRUE(undo.undoSteps.empty());
    }
}

// Three calls that change nothing: M holds this text already, H has no Markdown to remove, and no
// entry has the id "gone".
TEST_F(AppModelEntryText, SettingTheSameMarkdownOrAMissingEntryRecordsNothing) {
    const int revision = model->contentRevision();
    model->setMarkdown("Written", "M", &undo);
    model->setMarkdown(std::nullopt, "H", &undo);
    model->setMarkdown("Text", "gone", &undo);
    EXPECT_EQ(model->contentRevision(), revision);
    EXPECT_TRUE(undo.undoSteps.empty());
}

TEST_F(AppModelEntryText, AnUndoOfADeletedEntryDoesNothing) {
    model->convertSelectedContentToMarkdown(&undo);
    // The entry goes after the step was recorded, so the step's target no longer exists when it is
    // undone. As nothing is taken back, no redo step may appear either.
    model->updateSite([](LoomwrightSite& site) { std::erase_if(site.entries, [](const SiteEntry& entry) { return entry.id == "H"; }); });
    const LoomwrightSite before = *model->site();
    undo.undo();
    EXPECT_EQ(*model->site(), before);
    EXPECT_TRUE(undo.redoSteps.empty());
}

TEST_F(AppModelEntryText, AppendingPutsTheSnippetAfterTheTrimmedBody) {
    struct Case {
        std::optional<std::string> markdown;
        std::string html;
        std::string expected;
    };
    // The body loses its outer line breaks, then a blank line, the snippet and a final line break
    // follow: "Hello\n" becomes "Hello", "\n\n", the snippet and "\n". A body with nothing left
    // after trimming gets no blank line in front. An entry without Markdown has its HTML converted
    // first, so "<p>Old</p>" contributes "Old".
    const Case cases[] = {
        {"Hello\n", "", "Hello\n\n![Photo](photo.jpg)\n"},
        {"\n\n\n", "", "![Photo](photo.jpg)\n"},
        {"", "", "![Photo](photo.jpg)\n"},
        {std::nullopt, "<p>Old</p>", "Old\n\n![Photo](photo.jpg)\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.html + row.markdown.value_or("(none)"));
        // Both bodies are set on each pass, because the previous append left Markdown that would
        // hide the HTML of the last case.
        model->updateEntry([&](SiteEntry& entry) {
            entry.markdown = row.markdown;
            entry.html = row.html;
        });
        model->appendMarkdown("![Photo](photo.jpg)");
        EXPECT_EQ(stored("H").markdown, row.expected);
        // Through the entry funnel: the whole site is previewed.
        EXPECT_EQ(model->pendingPreviewScope(), AppModel::PreviewScope::fullSite());
    }

    // With no entry matching the selection there is no body to append to, so the revision must not
    // move.
    select("none");
    const int revision = model->contentRevision();
    model->appendMarkdown("![Photo](photo.jpg)");
    EXPECT_EQ(model->contentRevision(), revision);
}

}  // namespace
}  // namespace loomwright
