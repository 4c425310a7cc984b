/*
 * Checks the request that tells a project window what to do first: create a site, open a project
 * or take an export. A request is built by a factory function, turned into JSON bytes and read
 * back, and the decoder must return an equal request or nothing at all. The last test covers the
 * step before that, where a path handed over is sorted into one of three optional paths.
 */
#include "app/shell/ProjectWindowRequest.h"

#include <fstream>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace loomwright {
namespace {

TEST(ProjectWindowRequest, everyRequestIsItsOwn) {
    const ProjectWindowRequest first = ProjectWindowRequest::creatingSite();
    const ProjectWindowRequest second = ProjectWindowRequest::creatingSite();
    EXPECT_NE(first, second);
    // A UUID as text has 32 hex digits and four hyphens, so 36 characters.
    EXPECT_EQ(first.id.size(), 36u);
}

TEST(ProjectWindowRequest, encodesAndDecodesItsFields) {
    ProjectWindowRequest request = ProjectWindowRequest::openingProject("/sites/Notes.loomwright");
    EXPECT_EQ(ProjectWindowRequest::decoded(request.encoded()), request);
    const QByteArray json = request.encoded();
    EXPECT_TRUE(json.contains("\"projectPath\""));
    EXPECT_FALSE(json.contains("ghostExportPath"));
    // The flag is written even when false, because the decoder refuses JSON without it; an unset
    // path is left out instead.
    EXPECT_TRUE(json.contains("\"createsSite\":false"));

    const ProjectWindowRequest creating = ProjectWindowRequest::creatingSite();
    EXPECT_EQ(ProjectWindowRequest::decoded(creating.encoded()), creating);
}

TEST(ProjectWindowRequest, refusesWhatDoesNotDecode) {
    // A well-formed id, so that the rows using it can fail only for the fault they show.
    const char* id = "\"id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\"";
    const QByteArray rows[] = {
        "",
        "not json",
        "[]",
        "{}",
        QByteArray("{") + id + "}",                                         // no createsSite
        "{\"createsSite\":true}",                                          // no id
        "{\"id\":\"nope\",\"createsSite\":true}",                          // id not a UUID
        QByteArray("{") + id + ",\"createsSite\":\"yes\"}",                 // wrong type
        QByteArray("{") + id + ",\"createsSite\":false,\"projectPath\":3}",  // wrong type
    };
    for (const QByteArray& row : rows) {
        SCOPED_TRACE(row.toStdString());
        EXPECT_EQ(ProjectWindowRequest::decoded(row), std::nullopt);
    }
    // Unknown keys are ignored, and a missing path decodes as unset rather than as a failure.
    const auto decoded =
        ProjectWindowRequest::decoded(QByteArray("{") + id + ",\"createsSite\":false,\"unknown\":1}");
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->projectPath);
}

TEST(ProjectWindowRequest, routesAFileHandedOverByItsKind) {
    testing::TemporaryFolder folder;
    const auto project = folder.path() / "Notes.loomwright";
    std::filesystem::create_directories(project);
    // Of the items below, only the project folder and this image exist on disk; the JSON and XML
    // rows are routed without any content to read.
    std::ofstream(project / "cover.jpg") << "jpeg";
    const struct {
        std::filesystem::path item;
        std::optional<std::string> project, ghost, wordpress;
    } rows[] = {
        {project, project.string(), {}, {}},
        {project / "cover.jpg", project.string(), {}, {}},
        {folder.path() / "export.JSON", {}, (folder.path() / "export.JSON").string(), {}},
        // A project's own file opens its project; any other JSON file is an export.
        {project / "site.loomwright.json", project.string(), {}, {}},
        {project / "Site.loomwright.json", {}, (project / "Site.loomwright.json").string(), {}},
        {folder.path() / "wp.Xml", {}, {}, (folder.path() / "wp.Xml").string()},
    };
    // Extensions match in any case (export.JSON, wp.Xml), but the project's own file name only
    // exactly: a capital S makes it an export. All three paths are compared, so a request that
    // also fills a second one fails.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.item.string());
        const ProjectWindowRequest request = ProjectWindowRequest::forOpenedFile(row.item);
        EXPECT_EQ(request.projectPath, row.project);
        EXPECT_EQ(request.ghostExportPath, row.ghost);
        EXPECT_EQ(request.wordpressExportPath, row.wordpress);
        EXPECT_FALSE(request.createsSite);
    }
}

}  // namespace
}  // namespace loomwright
