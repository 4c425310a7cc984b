/*
 * Publishes small builds from a temporary folder through CloudflarePagesClient::publish and
 * compares what the client returns, reports or throws with what FakeCloudflarePages recorded. The
 * path under test runs from inspecting the files, through asking the host which ones it lacks and
 * sending those in batches, to registering the hashes and creating the deployment. The fake
 * remembers uploaded content from one publication to the next, so a test that counts uploads from
 * zero needs a new fake. Scripted replies take the place of the fake's own answers where a test
 * needs a failure. Request paths are compared relative to the base URL, without a leading slash.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/FakeCloudflarePages.h"
#include "core/publishing/CloudflarePagesClient.h"
#include "core/support/Cancellation.h"
#include "core/support/ISO8601.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

using namespace std::chrono_literals;
using testing::FakeCloudflarePages;
using testing::TemporaryFolder;
using testing::writeFile;
using Stage = CloudflarePublishProgress::Stage;

// Passed to publish and expected back unchanged in the deployment the fake records.
constexpr const char* commitMessage = "Published from Brae Loomwright CMS";

// A generous time-out: these tests upload files of up to 25 MiB while the whole suite runs
// on every core; the time-out itself is tested against a server that never answers.
CloudflarePagesClient clientFor(const FakeCloudflarePages& fake) {
    // The project name is fixed to "blog", so the scripted and counted paths below spell it out. A
    // test that needs the project to exist adds that same name to its fake first.
    return CloudflarePagesClient(fake.accountID(), "blog", fake.apiToken(), HttpClient(), fake.baseURL(), 30000ms);
}

// One successful publication: the deployment the client returned and its progress reports in the
// order they came.
struct Publication {
    CloudflareDeployment deployment;
    std::vector<CloudflarePublishProgress> reports;
};

// Collects the reports while publishing. If the client throws, the exception leaves this helper
// and the reports are lost with it, so a test that needs them after a failure has to pass a
// callback of its own.
Publication publish(const CloudflarePagesClient& client, const std::filesystem::path& build,
                    const std::set<std::string>& excluding = {}, std::stop_token stop = {}) {
    Publication result;
    // The callback writes into the local result by reference, which stays valid because result
    // outlives the call to publish.
    result.deployment = client.publish(build, "main", commitMessage, excluding,
                                       [&result](const CloudflarePublishProgress& progress) {
                                           result.reports.push_back(progress);
                                       },
                                       stop);
    return result;
}

// Counts exact matches only, so "pages/assets/upload" does not take in longer paths that begin the
// same way. A path that was not requested gives 0.
std::size_t countRequests(const FakeCloudflarePages& fake, std::string_view path) {
    std::size_t count = 0;
    for (const auto& request : fake.requests()) count += request.path == path ? 1 : 0;
    return count;
}

// A small build with every kind of file the upload treats in its own way.
void writeBuild(const std::filesystem::path& build) {
    // Of the 14 files written here, 8 are expected to travel as assets. A file added to this build
    // changes the counts, batch sizes and progress reports in the tests that use it.
    writeFile(build / "index.html", "<h1>Home</h1>");
    writeFile(build / "about" / "index.html", "<h1>About</h1>");
    writeFile(build / "assets" / "site.css", "body{}");
    // Three files with the same bytes. The two PNG files differ in the letter case of their
    // extension and share one key; the JPG has another extension and so gets a key of its own.
    writeFile(build / "assets" / "Photo.PNG", "same image bytes");
    writeFile(build / "assets" / "copy" / "photo.png", "same image bytes");
    writeFile(build / "assets" / "photo.jpg", "same image bytes");
    // The name is special at the top of the build only: this one is expected among the ordinary
    // files.
    writeFile(build / "notes" / "_headers", "an ordinary file in a sub-folder");
    writeFile(build / "README", "no extension");
    // The top-level _headers and _redirects reach the deployment as fields of their own and are
    // not listed among its files. _worker.js and _routes.json are not listed there either.
    writeFile(build / "_headers", "/*\n  X-Frame-Options: DENY\n");
    writeFile(build / "_redirects", "/old /new 301\n");
    writeFile(build / "_worker.js", "export default {}");
    writeFile(build / "_routes.json", "{}");
    // A hidden file, and below it an ordinary name inside a hidden folder: both must stay out of
    // the publication.
    writeFile(build / ".DS_Store", "hidden");
    writeFile(build / ".well-hidden" / "secret.html", "hidden folder");
}

// The fake starts without any project, so this publication also goes through the lookup that finds
// nothing and the creation that follows.
TEST(CloudflarePagesClientUploadTest, PublishesTheWholeBuildAndCreatesTheMissingProject) {
    TemporaryFolder folder;
    writeBuild(folder.path());
    FakeCloudflarePages fake;
    const Publication publication = publish(clientFor(fake), folder.path());

    EXPECT_TRUE(fake.hasProject("blog"));
    // ASSERT rather than EXPECT, since calling front() on an empty list would be undefined
    // behaviour.
    ASSERT_EQ(fake.deployments().size(), 1u);
    const FakeCloudflarePages::Deployment deployment = fake.deployments().front();
    // The ID, address, environment and time all come from the host's reply to the deployment
    // request; the time is compared to the millisecond.
    EXPECT_EQ(publication.deployment, (CloudflareDeployment{"deployment-1", "https://deployment-1.example.pages.dev",
                                                            "production", ISO8601::parse("2025-03-01T08:30:00.123Z")}));
    // Site paths start with "/" and keep the letter case of the file names. The whole map is
    // compared, so a file too many fails the test just as a missing one does.
    const std::map<std::string, std::string> expectedFiles{
        {"/README", "no extension"},
        {"/about/index.html", "<h1>About</h1>"},
        {"/assets/Photo.PNG", "same image bytes"},
        {"/assets/copy/photo.png", "same image bytes"},
        {"/assets/photo.jpg", "same image bytes"},
        {"/assets/site.css", "body{}"},
        {"/index.html", "<h1>Home</h1>"},
        {"/notes/_headers", "an ordinary file in a sub-folder"},
    };
    EXPECT_EQ(deployment.files, expectedFiles);
    EXPECT_EQ(deployment.headersFile, "/*\n  X-Frame-Options: DENY\n");
    EXPECT_EQ(deployment.redirectsFile, "/old /new 301\n");
    EXPECT_EQ(deployment.branch, "main");
    EXPECT_EQ(deployment.commitMessage, commitMessage);
    // The flag travels as text, not as a JSON boolean.
    EXPECT_EQ(deployment.commitDirty, "false");
    // Sorted keys, "/" escaped, compact.
    EXPECT_TRUE(deployment.manifestText.starts_with(R"({"\/README":")")) << deployment.manifestText;

    // Content addressing: the extension counts, its letter case does not.
    const auto manifest = nlohmann::json::parse(deployment.manifestText);
    // Photo.PNG and copy/photo.png have the same bytes and, in lower case, the same extension, so
    // their keys are equal. For photo.jpg the extension alone makes the difference.
    EXPECT_EQ(manifest["/assets/Photo.PNG"], manifest["/assets/copy/photo.png"]);
    EXPECT_NE(manifest["/assets/photo.jpg"], manifest["/assets/copy/photo.png"]);
    // The length of an asset hash: the first 32 hexadecimal digits of a SHA-256.
    EXPECT_EQ(manifest["/index.html"].get<std::string>().size(), 32u);
    const auto types = fake.assetContentTypes();
    // Types are looked up by manifest key, not by path, so the two PNG files share one entry. Text
    // types carry a charset, and a file without an extension falls back to
    // application/octet-stream.
    EXPECT_EQ(types.at(manifest["/index.html"]), "text/html; charset=utf-8");
    EXPECT_EQ(types.at(manifest["/assets/site.css"]), "text/css; charset=utf-8");
    EXPECT_EQ(types.at(manifest["/assets/copy/photo.png"]), "image/png");
    EXPECT_EQ(types.at(manifest["/assets/photo.jpg"]), "image/jpeg");
    EXPECT_EQ(types.at(manifest["/README"]), "application/octet-stream");

    // The two identical PNG files are both sent: the host is told of each file it lacks.
    EXPECT_EQ(fake.uploadBatchSizes(), std::vector<std::size_t>{8});
    // Two credentials are in play: requests under pages/assets/ carry the upload token, and the
    // others carry the API token. Mixing them up would fail here for the path named in the
    // message.
    for (const auto& request : fake.requests()) {
        const bool assetRequest = request.path.starts_with("pages/assets/");
        EXPECT_EQ(request.authorization,
                  "Bearer " + (assetRequest ? std::string(FakeCloudflarePages::uploadToken) : fake.apiToken()))
            << request.path;
    }
    EXPECT_EQ(countRequests(fake, "pages/assets/upsert-hashes"), 1u);

    // The uploading stage starts at 0.22 and spans 0.64 of the bar. With 8 files in a single batch
    // it is reported once, already complete, at 0.22 + 0.64 = 0.86. The first stage has no
    // fraction, because nothing can be measured yet.
    const std::vector<CloudflarePublishProgress> expectedReports{
        {Stage::preparing, 0, 0, std::nullopt},   {Stage::inspectingFiles, 0, 0, 0.08},
        {Stage::checkingUploads, 0, 8, 0.16},     {Stage::uploading, 8, 8, 0.22 + 0.64},
        {Stage::finalizingAssets, 8, 8, 0.9},     {Stage::creatingDeployment, 8, 8, 0.96},
    };
    EXPECT_EQ(publication.reports, expectedReports);
}

// The second run meets a fake that already holds all 8 contents. It must still check, register the
// hashes and create a deployment, but send no file.
TEST(CloudflarePagesClientUploadTest, ASecondPublicationOfTheSameBuildUploadsNothing) {
    TemporaryFolder folder;
    writeBuild(folder.path());
    FakeCloudflarePages fake;
    fake.addProject("blog");
    const CloudflarePagesClient client = clientFor(fake);
    publish(client, folder.path());
    // Taken after the first publication, so an equal count later means that the second one sent no
    // upload request at all.
    const std::size_t uploadsBefore = countRequests(fake, "pages/assets/upload");

    const Publication again = publish(client, folder.path());

    EXPECT_EQ(countRequests(fake, "pages/assets/upload"), uploadsBefore);
    ASSERT_EQ(fake.deployments().size(), 2u);
    EXPECT_EQ(fake.deployments()[1].files, fake.deployments()[0].files);
    EXPECT_EQ(countRequests(fake, "pages/assets/upsert-hashes"), 2u);
    // Five reports instead of six, because the uploading stage is left out when nothing is
    // missing.
    ASSERT_EQ(again.reports.size(), 5u);
    // The two counts have different bases: checking covers the 8 files of the build, while
    // finalizing covers the files that had to be uploaded, here 0 of 0.
    EXPECT_EQ(again.reports[2], (CloudflarePublishProgress{Stage::checkingUploads, 0, 8, 0.16}));
    EXPECT_EQ(again.reports[3], (CloudflarePublishProgress{Stage::finalizingAssets, 0, 0, 0.9}));
}

// Covers the split into batches, the progress after each batch, and a later publication that adds
// files.
TEST(CloudflarePagesClientUploadTest, UploadsOnlyMissingFilesTwentyToARequest) {
    TemporaryFolder folder;
    // Each page has its own text and therefore its own key, so the host lacks all 45.
    for (int index = 0; index < 45; ++index)
        writeFile(folder / ("page-" + std::to_string(100 + index) + ".html"), "page " + std::to_string(index));
    FakeCloudflarePages fake;
    fake.addProject("blog");
    const Publication publication = publish(clientFor(fake), folder.path());

    // 45 files at 20 to a request make two full batches and a rest of 5.
    EXPECT_EQ(fake.uploadBatchSizes(), (std::vector<std::size_t>{20, 20, 5}));
    // Keeps the uploading reports and the one that follows them, which shows that nothing else
    // comes between the last batch and finalizing.
    std::vector<CloudflarePublishProgress> uploading;
    for (const auto& report : publication.reports)
        if (report.stage == Stage::uploading || report.stage == Stage::finalizingAssets) uploading.push_back(report);
    // One report per batch, with the running total. After the first batch that is 0.22 + 0.64 * 20
    // / 45, about 0.504; after the second about 0.789; after the last 0.86.
    const std::vector<CloudflarePublishProgress> expected{
        {Stage::uploading, 20, 45, 0.22 + 0.64 * 20 / 45},
        {Stage::uploading, 40, 45, 0.22 + 0.64 * 40 / 45},
        {Stage::uploading, 45, 45, 0.22 + 0.64 * 45 / 45},
        {Stage::finalizingAssets, 45, 45, 0.9},
    };
    EXPECT_EQ(uploading, expected);
    // The bar must not move backwards. A report without a fraction counts as 0 in the comparison
    // and leaves previous as it was, so it passes only while nothing above 0 has been reported.
    double previous = 0;
    for (const auto& report : publication.reports) {
        EXPECT_GE(report.fractionCompleted.value_or(0), previous);
        previous = report.fractionCompleted.value_or(previous);
    }

    // Two new pages later: only they travel.
    writeFile(folder / "page-new-1.html", "new one");
    // Batch sizes add up over both publications: the trailing 2 in the list below is this second
    // one. The new deployment still lists all 47 files, not just the two that were sent.
    writeFile(folder / "page-new-2.html", "new two");
    // A new client object on the same fake, so the saving cannot rest on anything kept inside the
    // first client.
    publish(clientFor(fake), folder.path());
    EXPECT_EQ(fake.uploadBatchSizes(), (std::vector<std::size_t>{20, 20, 5, 2}));
    EXPECT_EQ(fake.deployments().back().files.size(), 47u);
}

// The limit is inclusive: a file of exactly maximumFileSize is published, and one byte more is
// refused.
TEST(CloudflarePagesClientUploadTest, RefusesOversizedFilesUnlessExcluded) {
    TemporaryFolder folder;
    writeFile(folder / "index.html", "home");
    writeFile(folder / "media" / "largest.bin", std::string(CloudflarePagesClient::maximumFileSize, 'a'));
    writeFile(folder / "media" / "film.mp4", std::string(CloudflarePagesClient::maximumFileSize + 1, 'b'));
    FakeCloudflarePages fake;
    fake.addProject("blog");
    const CloudflarePagesClient client = clientFor(fake);

    try {
        publish(client, folder.path());
        // ADD_FAILURE records the failure without throwing, so the catch below cannot swallow it
        // and the test goes on.
        ADD_FAILURE() << "a file over the limit must be refused";
    } catch (const CloudflareError& error) {
        // The error names the file by its path inside the build, followed by its size and the
        // limit.
        EXPECT_EQ(error, CloudflareError::fileTooLarge("media/film.mp4", CloudflarePagesClient::maximumFileSize + 1,
                                                       CloudflarePagesClient::maximumFileSize));
    }
    // No upload token was asked for, so the size check comes before the first step of uploading.
    EXPECT_EQ(countRequests(fake, "accounts/account-1/pages/projects/blog/upload-token"), 0u);

    // Exclusions are paths relative to the build, without the leading "/" that site paths have in
    // the deployment. An excluded file is not held to the size limit, so the same build now goes
    // through.
    publish(client, folder.path(), {"media/film.mp4"});
    ASSERT_EQ(fake.deployments().size(), 1u);
    const auto files = fake.deployments().front().files;  // a copy: deployments() returns a new list
    EXPECT_EQ(files.size(), 2u);
    EXPECT_EQ(files.at("/media/largest.bin").size(), static_cast<std::size_t>(CloudflarePagesClient::maximumFileSize));
    EXPECT_FALSE(files.contains("/media/film.mp4"));
}

TEST(CloudflarePagesClientUploadTest, RefusesABuildOfTooManyFilesBeforeAnyUpload) {
    TemporaryFolder folder;
    // The "<=" writes one file more than the limit, 20001 in all. Dividing by 1000 spreads them
    // over folders "0" to "20", the last holding a single file. They are empty because only their
    // number matters.
    for (int index = 0; index <= CloudflarePagesClient::maximumFileCount; ++index)
        writeFile(folder / std::to_string(index / 1000) / std::to_string(index), "");
    FakeCloudflarePages fake;
    fake.addProject("blog");

    try {
        publish(clientFor(fake), folder.path());
        ADD_FAILURE() << "20001 files are too many";
    } catch (const CloudflareError& error) {
        EXPECT_EQ(error, CloudflareError::fileLimit(20001));
    }
    // The count is checked before an upload token is requested, so a build that is too big costs
    // no transfer.
    EXPECT_EQ(countRequests(fake, "accounts/account-1/pages/projects/blog/upload-token"), 0u);
}

// Each row leaves one of the three settings empty.
TEST(CloudflarePagesClientUploadTest, AMissingSettingStopsBeforeAnyRequest) {
    TemporaryFolder folder;
    writeFile(folder / "index.html", "home");
    FakeCloudflarePages fake;
    const struct {
        std::string account, project, token;
    } rows[] = {{"", "blog", "token"}, {"account-1", "", "token"}, {"account-1", "blog", ""}};
    for (const auto& row : rows) {
        // Built outside the try block: constructing a client with an empty setting must not throw.
        // The error belongs to publish.
        const CloudflarePagesClient client(row.account, row.project, row.token, HttpClient(), fake.baseURL());
        int reports = 0;
        try {
            client.publish(folder.path(), "main", commitMessage, {}, [&](const auto&) { ++reports; });
            ADD_FAILURE() << "publishing needs all three settings";
        } catch (const CloudflareError& error) {
            EXPECT_EQ(error, CloudflareError::invalidConfiguration());
        }
        // Not even the preparing stage is reported, so the settings are checked ahead of it.
        EXPECT_EQ(reports, 0);
    }
    EXPECT_TRUE(fake.requests().empty());
}

// Requests a stop from inside the progress callback, once for each stage, and checks how far the
// publication got.
TEST(CloudflarePagesClientUploadTest, StoppingAtAnyStageEndsCancelledWithoutADeployment) {
    TemporaryFolder folder;
    // The 25 files share one content and one key, yet each is sent, which gives two batches of 20
    // and 5.
    for (int index = 0; index < 25; ++index) writeFile(folder / ("p" + std::to_string(index) + ".html"), "page");
    // Each row pairs the stage that triggers the stop with the batches sent by then. Uploading is
    // reported after a batch, so one has gone. The other stages are reported before their own
    // work: a stop at creatingDeployment finds both batches sent but no deployment made.
    const struct {
        Stage stage;
        std::size_t batchesSent;
    } rows[] = {{Stage::preparing, 0},        {Stage::inspectingFiles, 0},  {Stage::checkingUploads, 0},
                {Stage::uploading, 1},        {Stage::finalizingAssets, 2}, {Stage::creatingDeployment, 2}};
    for (const auto& [stage, batchesSent] : rows) {
        SCOPED_TRACE(static_cast<int>(stage));
        // A new fake for each row; otherwise files uploaded in an earlier row would no longer be
        // missing and the batch counts would drop.
        FakeCloudflarePages fake;
        fake.addProject("blog");
        std::stop_source source;
        bool succeeded = false;
        try {
            clientFor(fake).publish(folder.path(), "main", commitMessage, {},
                                    [&](const CloudflarePublishProgress& progress) {
                                        // Uploading can be reported more than once. Requesting a
                                        // stop again has no further effect.
                                        if (progress.stage == stage) source.request_stop();
                                    },
                                    source.get_token());
            // Reached only if publish returns. Catching the cancellation alone would let a
            // publication that ignored the stop pass unnoticed.
            succeeded = true;
        } catch (const CancellationError&) {
        }
        EXPECT_FALSE(succeeded);
        EXPECT_TRUE(fake.deployments().empty());
        // Stopped after the first batch: the second is never sent.
        EXPECT_EQ(fake.uploadBatchSizes().size(), batchesSent);
    }
}

// Replaces one reply at a time and reduces the result of the publication to a single text.
TEST(CloudflarePagesClientUploadTest, FailuresOfTheAssetRequests) {
    TemporaryFolder folder;
    writeFile(folder / "index.html", "home");
    // Returns "published" if a deployment was recorded, "no deployment" if publish returned
    // without one, and otherwise the error's text. The suffix " after a deployment" makes an error
    // that came too late differ from the expected text.
    const auto outcome = [&](const std::string& path, FakeCloudflarePages::ScriptedReply reply) -> std::string {
        // Each call gets its own fake, so the file is missing again and all the asset requests are
        // made.
        FakeCloudflarePages fake;
        fake.addProject("blog");
        fake.script("POST", path, std::move(reply));
        try {
            publish(clientFor(fake), folder.path());
            return fake.deployments().size() == 1 ? "published" : "no deployment";
        } catch (const CloudflareError& error) {
            return error.what() + std::string(fake.deployments().empty() ? "" : " after a deployment");
        }
    };
    // Registering the hashes only saves work next time: its failure does not matter.
    EXPECT_EQ(outcome("pages/assets/upsert-hashes", {.status = 500, .body = "oops"}), "published");
    // A failed upload, unlike a failed registration, ends the publication. The body is not JSON,
    // so the message falls back to the status.
    EXPECT_EQ(outcome("pages/assets/upload", {.status = 500, .body = "oops"}), "Cloudflare returned HTTP 500.");
    // A null list of missing files is an unreadable reply, not a sign that nothing is missing.
    EXPECT_EQ(outcome("pages/assets/check-missing", {.body = R"({"success":true,"result":null})"}),
              "Cloudflare returned a response the app could not read.");
    EXPECT_EQ(outcome("accounts/account-1/pages/projects/blog/deployments",
                      {.status = 400, .body = R"({"success":false,"errors":[{"code":8000000,"message":"Bad manifest"}]})"}),
              "Bad manifest (8000000)");
    // A refusal that repeats the request's tokens shows neither of them.
    EXPECT_EQ(outcome("pages/assets/check-missing",
                      {.status = 400, .body = R"({"errors":[{"code":8000000,"message":"Bad header: Bearer upload-jwt-1"}]})"}),
              "Bad header: Bearer [upload token] (8000000)");
    // The status reports no error here, but "success" is false, and that alone makes it a failure.
    // There is no code, so no number follows the text, and both tokens are replaced where they
    // stand.
    EXPECT_EQ(outcome("pages/assets/upload",
                      {.body = R"({"success":false,"errors":[{"message":"upload-jwt-1 expired, token-secret-1234 fine"}]})"}),
              "[upload token] expired, [API token] fine");
    // The deployment reply is not put through the "success" check, only read.
    EXPECT_EQ(outcome("accounts/account-1/pages/projects/blog/deployments",
                      {.body = R"({"success":false,"result":{"id":"d9","url":"https://d9.pages.dev"}})"}),
              "no deployment");
}

// The host may answer an upload with "success" and still name files it did not take. They
// are sent once more; files it refuses again stop the publication before any hash is
// registered or a deployment is made, since the site would go live without them.
TEST(CloudflarePagesClientUploadTest, FilesTheHostRefusesAreSentOnceMoreAndStillRefusedOnesPublishNothing) {
    using Refusal = FakeCloudflarePages::Refusal;
    // Chooses by content, so it matches three files of writeBuild: two PNG files with one key and
    // the JPG with another.
    const auto sameImage = [](std::string_view bytes) { return bytes == "same image bytes"; };
    const auto aboutPage = [](std::string_view bytes) { return bytes == "<h1>About</h1>"; };
    // Without captures, so that the unary plus in the table can turn it into the same kind of
    // function pointer as writeBuild.
    const auto writePages = [](const std::filesystem::path& build) {
        for (int index = 0; index < 45; ++index)
            writeFile(build / ("page-" + std::to_string(100 + index) + ".html"), "page " + std::to_string(index));
    };
    // The two texts also cover the wording for one file and for several.
    const std::string refusedOne =
        "Cloudflare refused 1 file of this publication. Nothing was published, and the website stays as it was.";
    const std::string refusedThree =
        "Cloudflare refused 3 files of this publication. Nothing was published, and the website stays as it was.";
    const struct {
        const char* name;
        void (*write)(const std::filesystem::path&);
        Refusal refusal;
        FakeCloudflarePages::FileChoice chosen;
        // The batches of both sendings, in order. In the last row all 45 files are refused, and
        // {20, 20, 5, 20, 20, 5} shows that the second sending starts after the whole first one,
        // not after each refused batch.
        std::vector<std::size_t> batches;
        std::string outcome;
        std::int64_t files;
    } rows[] = {
        // Two files of one content (one key) and a third file: all three go again, in one request.
        {"three files refused once", writeBuild, Refusal::once, sameImage, {8, 3}, "published", 8},
        {"three files refused twice", writeBuild, Refusal::always, sameImage, {8, 3}, refusedThree, 8},
        {"one page refused twice", writeBuild, Refusal::always, aboutPage, {8, 1}, refusedOne, 8},
        {"a whole big upload refused once", +writePages, Refusal::once, {}, {20, 20, 5, 20, 20, 5}, "published", 45},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder folder;
        row.write(folder.path());
        FakeCloudflarePages fake;
        fake.addProject("blog");
        // An empty choice selects the overload without a filter, which refuses whatever is
        // uploaded.
        if (row.chosen) fake.refuseUploads(row.refusal, row.chosen);
        else fake.refuseUploads(row.refusal);
        // Declared outside the try block because both are read after it. If publish throws,
        // reports stays empty, and the refused rows leave the loop before it is used.
        std::string outcome = "published";
        std::vector<CloudflarePublishProgress> reports;
        try {
            reports = publish(clientFor(fake), folder.path()).reports;
        } catch (const CloudflareError& error) {
            EXPECT_EQ(error.errorCase(), CloudflareError::Case::filesRefused);
            outcome = error.what();
        }
        EXPECT_EQ(outcome, row.outcome);
        EXPECT_EQ(fake.uploadBatchSizes(), row.batches);
        // A publication refused twice must stop before both requests; only the rows that succeed
        // go on to the checks below.
        if (row.outcome != "published") {
            EXPECT_EQ(countRequests(fake, "pages/assets/upsert-hashes"), 0u);
            EXPECT_EQ(countRequests(fake, "accounts/account-1/pages/projects/blog/deployments"), 0u);
            continue;
        }
        ASSERT_EQ(fake.deployments().size(), 1u);
        const FakeCloudflarePages::Deployment deployment = fake.deployments().front();
        EXPECT_EQ(static_cast<std::int64_t>(deployment.files.size()), row.files);
        EXPECT_TRUE(deployment.missingFiles.empty());
        // substr(1) removes the leading "/". Joined as it stands, an absolute path would replace
        // the folder in std::filesystem.
        for (const auto& [sitePath, bytes] : deployment.files)
            EXPECT_EQ(bytes, testing::readFile(folder / sitePath.substr(1))) << sitePath;
        EXPECT_EQ(countRequests(fake, "pages/assets/upsert-hashes"), 1u);
        // The second sending adds no report: the window goes on from the last batch.
        ASSERT_GE(reports.size(), 3u);
        // Counted from the end: the last uploading report, then finalizing, then creating the
        // deployment. The size check above keeps these offsets inside the list.
        EXPECT_EQ(reports.end()[-3].stage, Stage::uploading);
        // Refused files were already counted as completed in the first sending, so the total is
        // reached even though some go again.
        EXPECT_EQ(reports.end()[-3].completedFiles, row.files);
        EXPECT_EQ(reports.end()[-2], (CloudflarePublishProgress{Stage::finalizingAssets, row.files, row.files, 0.9}));
    }
}

// A lookup that fails for another reason must not lead to a creation, since the project may well
// exist.
TEST(CloudflarePagesClientUploadTest, OnlyANotFoundProjectIsCreated) {
    TemporaryFolder folder;
    writeFile(folder / "index.html", "home");
    FakeCloudflarePages fake;
    fake.script("GET", "accounts/account-1/pages/projects/blog", {.status = 500, .body = "<html>busy</html>"});
    try {
        publish(clientFor(fake), folder.path());
        ADD_FAILURE() << "the lookup failed";
    } catch (const CloudflareError& error) {
        EXPECT_STREQ(error.what(), "Cloudflare returned HTTP 500.");
    }
    EXPECT_FALSE(fake.hasProject("blog"));

    // A second fake, again without the project, so hasProject can become true only through the
    // client's creation request. The 404 reply has an unrelated code and its words in capitals,
    // and must still count as "not found".
    FakeCloudflarePages other;
    other.script("GET", "accounts/account-1/pages/projects/blog",
                 {.status = 404, .body = R"({"errors":[{"code":1,"message":"Project NOT FOUND"}]})"});
    publish(clientFor(other), folder.path());
    EXPECT_TRUE(other.hasProject("blog"));
}

}  // namespace
}  // namespace loomwright
