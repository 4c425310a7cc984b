/*
 * Checks which version strings count as newer, and how an update manifest is fetched and judged.
 * The version table calls isNewer directly. The manifest tests run Updater::check against local
 * servers, whose route handlers supply the status and body. A valid manifest yields an update or
 * nullopt, while a refusal is an exception whose type tells the stage: UpdateCheckError for the
 * reply or its content, JSONDecodingError for text that is not JSON, HttpError for the address or
 * connection.
 */
#include "core/services/Updater.h"

#include <gtest/gtest.h>

#include <string>

#include "core/support/JSONCoding.h"
#include "support/LocalWebServer.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

using testing::LocalWebServer;
using testing::TemporaryFolder;
using testing::TestCertificate;

// Parts compare as numbers, not text: "0.5.10" beats "0.5.9" because 10 > 9. Missing trailing
// parts count as zero, so "1.2" and "1.2.0" are equal and neither is newer. A malformed version on
// either side gives false.
TEST(ServicesUpdater, VersionsCompareByTheirNumbers) {
    const struct {
        std::string_view candidate, current;
        bool newer;
    } rows[] = {
        {"0.5.89", "0.5.88", true},
        {"0.5.10", "0.5.9", true},
        {"0.5.9", "0.5.10", false},
        {"0.6", "0.5.88", true},
        {"1.10", "1.9", true},
        {"2", "1.9.9", true},
        {"1.2.3", "1.2", true},
        {"0.5.88", "0.5.88", false},
        {"0.5.88.0", "0.5.88", false},
        {"0.5.88", "0.5.88.0", false},
        {"1.2", "1.2.0", false},
        {"01.2", "1.2", false},
        {"1.2.", "1.1", false},      // an empty part
        {"1..2", "1.1", false},
        {"", "0.1", false},
        {"1.0.0-beta", "0.5.88", false},
        {"v2", "1", false},
        {"+2", "1", false},
        {" 2", "1", false},
        {"2", "1.x", false},          // an unreadable current version makes nothing newer
        {"99999999999999999999.2", "1.9", true},  // a part beyond 64 bits is left out, "2" moves up
        {"\u0663.1", "1", false},     // a numeral that is not ASCII is left out: "1" against "1"
        {"2.\u0663", "1.9", true},
    };
    for (const auto& row : rows) {
        // Two string_views cannot be joined with +, hence the copies into strings.
        SCOPED_TRACE(std::string(row.candidate) + " vs " + std::string(row.current));
        EXPECT_EQ(Updater::isNewer(row.candidate, row.current), row.newer);
    }
    EXPECT_EQ(Updater::runningVersion, LOOMWRIGHT_VERSION);
}

// Each TEST_F gets a fresh fixture, but the rows within one test share its server. Member order
// matters: the certificate needs the folder and the server needs the certificate. Destruction runs
// in reverse, so the server goes before the status and body its handler reads.
class ServicesUpdaterCheck : public ::testing::Test {
protected:
    // The handler reads status and body when a request arrives, so set both before calling check()
    // and leave them alone until it returns.
    int status = 200;
    std::string body;
    TemporaryFolder folder;
    TestCertificate certificate{folder.path()};
    LocalWebServer server{certificate, [this](httplib::Server& routes) {
        // This path must match the one in check(). httplib answers an unknown path with 404, and
        // the rows that expect badServerResponse would then pass without reaching this handler.
        routes.Get("/loomwright-cms/latest.json", [this](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            response.set_content(body, "application/json");
        });
    }};
    HttpClient session{certificate.authority};

    // The default version is what the manifests are measured against: 0.5.89 is newer, 0.5.9 is
    // older since 9 < 88.
    std::optional<UpdateInfo> check(std::string_view currentVersion = "0.5.88") {
        return Updater::check(server.url("/loomwright-cms/latest.json"), currentVersion, session);
    }
};

// Optional fields of the wrong type are dropped without spoiling the update, and unknown keys such
// as "x" are ignored. Text is kept as sent, including the trailing space in "AB12 ".
TEST_F(ServicesUpdaterCheck, ManifestGivesAnUpdateOnlyWhenNewer) {
    const struct {
        std::string name, manifest;
        std::optional<UpdateInfo> expected;
    } rows[] = {
        {"same version", R"({"version":"0.5.88","url":"https://updates.example/a.zip"})", std::nullopt},
        {"older version", R"({"version":"0.5.9","url":"https://updates.example/a.zip"})", std::nullopt},
        {"newer, bare", R"({"version":"0.5.89","url":"https://updates.example/a.zip"})",
         UpdateInfo{.version = "0.5.89", .downloadURL = "https://updates.example/a.zip"}},
        {"newer, complete",
         R"({"version":"0.6.0","url":"https:\/\/updates.example\/b.zip","notes":"Faster builds.","sha256":"AB12 ","x":1})",
         UpdateInfo{.version = "0.6.0", .downloadURL = "https://updates.example/b.zip", .notes = "Faster builds.",
                    .sha256 = "AB12 "}},
        {"notes not text, digest null", R"({"version":"0.5.89","url":"https://u.example/c.zip","notes":3,"sha256":null})",
         UpdateInfo{.version = "0.5.89", .downloadURL = "https://u.example/c.zip"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        body = row.manifest;
        EXPECT_EQ(check(), row.expected);
    }
}

TEST_F(ServicesUpdaterCheck, BadManifestsAndStatusesAreRefused) {
    // The address is judged even when the version is old, so version 0.1 with an http address
    // throws instead of returning nullopt. The oversized body is 2,097,152 spaces and then "{}",
    // which is legal JSON; badServerResponse instead of cannotParseResponse shows that size is
    // judged before content.
    const struct {
        std::string name;
        int status;
        std::string manifest;
        UpdateCheckError::Case expected;
    } rows[] = {
        {"version as a number", 200, R"({"version":1.2,"url":"https://u.example/a.zip"})",
         UpdateCheckError::Case::cannotParseResponse},
        {"no url", 200, R"({"version":"0.6"})", UpdateCheckError::Case::cannotParseResponse},
        {"http address, older version", 200, R"({"version":"0.1","url":"http://u.example/a.zip"})",
         UpdateCheckError::Case::cannotParseResponse},
        {"ftp address", 200, R"({"version":"0.6","url":"ftp://u.example/a.zip"})",
         UpdateCheckError::Case::cannotParseResponse},
        {"file address", 200, R"({"version":"0.6","url":"file:///update.zip"})",
         UpdateCheckError::Case::cannotParseResponse},
        {"relative address", 200, R"({"version":"0.6","url":"/a.zip"})", UpdateCheckError::Case::cannotParseResponse},
        {"no host", 200, R"({"version":"0.6","url":"https:///a.zip"})", UpdateCheckError::Case::cannotParseResponse},
        {"scheme in capitals", 200, R"({"version":"0.6","url":"HTTPS://u.example/a.zip"})",
         UpdateCheckError::Case::cannotParseResponse},
        {"address that is not one", 200, R"({"version":"0.6","url":"https://u.example/a b.zip"})",
         UpdateCheckError::Case::cannotParseResponse},
        {"array", 200, R"([{"version":"0.6","url":"https://u.example/a.zip"}])",
         UpdateCheckError::Case::cannotParseResponse},
        {"empty object", 200, "{}", UpdateCheckError::Case::cannotParseResponse},
        {"not found", 404, R"({"version":"0.6","url":"https://u.example/a.zip"})",
         UpdateCheckError::Case::badServerResponse},
        {"server error", 500, "", UpdateCheckError::Case::badServerResponse},
        {"another success status", 203, R"({"version":"0.6","url":"https://u.example/a.zip"})",
         UpdateCheckError::Case::badServerResponse},
        {"far too large", 200, std::string(2 * 1024 * 1024, ' ') + "{}", UpdateCheckError::Case::badServerResponse},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        status = row.status;
        body = row.manifest;
        try {
            check();
            // Reached only when check() returns normally. The failure is not fatal, so the
            // remaining rows still run.
            ADD_FAILURE() << "no error thrown";
        } catch (const UpdateCheckError& error) {
            EXPECT_EQ(error.errorCase(), row.expected);
        }
    }

    // Only a 200 reply gets as far as the JSON parser: the empty body sent with 500 above gave
    // badServerResponse, whereas here it gives JSONDecodingError.
    status = 200;
    for (const std::string notJSON : {"", "<html>maintenance</html>", R"({"version":"0.6",)"}) {
        SCOPED_TRACE(notJSON);
        body = notJSON;
        EXPECT_THROW(check(), JSONDecodingError);
    }
}

TEST(ServicesUpdaterRedirects, ManifestTravelsOnlyOverHTTPS) {
    TemporaryFolder folder;
    const TestCertificate certificate(folder.path());
    const HttpClient session(certificate.authority);
    // Version 9.9 is newer than 0.5.88, so a manifest that does get through yields an update.
    const auto manifest = [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"version":"9.9","url":"https://u.example/a.zip"})", "application/json");
    };
    LocalWebServer plain([&](httplib::Server& routes) { routes.Get("/latest.json", manifest); });
    // Declared before the HTTPS server because the redirect handler holds a reference to it.
    const std::string plainAddress = plain.url("/latest.json");
    LocalWebServer server(certificate, [&](httplib::Server& routes) {
        routes.Get("/latest.json", manifest);
        routes.Get("/moved.json", [&](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(plainAddress);
        });
    });
    // Shows that the client and certificate work, so the refusals below come from the addresses.
    // It is also the first request the HTTPS server records.
    ASSERT_TRUE(Updater::check(server.url("/latest.json"), "0.5.88", session));

    // Neither a manifest address in the clear nor a redirect to one is followed.
    for (const std::string& address : {plainAddress, server.url("/moved.json")}) {
        SCOPED_TRACE(address);
        try {
            Updater::check(address, "0.5.88", session);
            ADD_FAILURE() << "no error thrown";
        } catch (const HttpError& error) {
            EXPECT_EQ(error.errorCase(), HttpErrorCase::invalidURL);
        }
    }
    // The refusal comes before anything is sent: the plain server saw no request, either directly
    // or through the redirect.
    EXPECT_TRUE(plain.received().empty());
    // One request for the manifest and one for the redirect. This is an ASSERT because the next
    // line reads index 1.
    ASSERT_EQ(server.received().size(), 2u);
    EXPECT_EQ(server.received()[1].path, "/moved.json");

    // A server whose certificate nobody vouches for is not believed.
    EXPECT_THROW(Updater::check(server.url("/latest.json"), "0.5.88", HttpClient()), HttpError);
}

}  // namespace
}  // namespace loomwright
