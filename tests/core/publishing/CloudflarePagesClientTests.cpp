/*
 * Checks the requests of CloudflarePagesClient other than publishing, and the texts of its errors.
 * Most tests script a reply on FakeCloudflarePages, call one client method and compare either the
 * value it read or the short text that outcome() makes of the exception. Others look at the
 * requests the fake recorded, to see which path, query, token and body were sent. Transport
 * failures are tested apart, because outcome() lets them through.
 */
#include "core/publishing/CloudflarePagesClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

#include <chrono>
#include <string>
#include <string_view>

#include "support/FakeCloudflarePages.h"
#include "core/support/ISO8601.h"
#include "core/support/JSONCoding.h"

namespace loomwright {
namespace {

using namespace std::chrono_literals;
using testing::FakeCloudflarePages;

// The long default keeps a loaded machine from causing time-outs; the time-out test passes a short
// one of its own.
CloudflarePagesClient clientFor(const FakeCloudflarePages& fake, std::chrono::milliseconds timeout = 60000ms) {
    return CloudflarePagesClient(fake.accountID(), "blog", fake.apiToken(), HttpClient(), fake.baseURL(), timeout);
}

// What an operation ended with, as one comparable text.
template <typename Operation>
std::string outcome(Operation operation) {
    // An exception of another type, such as HttpError, is not caught here and fails the calling
    // test.
    try {
        operation();
        return "ok";
    } catch (const CloudflareError& error) {
        // Only the api case adds the message, because that text depends on the reply. For the
        // other cases the name is enough, as their texts are tested on their own.
        switch (error.errorCase()) {
        case CloudflareError::Case::api: return "api: " + std::string(error.what());
        case CloudflareError::Case::invalidResponse: return "invalidResponse";
        case CloudflareError::Case::invalidConfiguration: return "invalidConfiguration";
        case CloudflareError::Case::fileLimit: return "fileLimit";
        case CloudflareError::Case::fileTooLarge: return "fileTooLarge";
        case CloudflareError::Case::filesRefused: return "filesRefused";
        }
        // Reached only for a value that no case names; the function still has to return something.
        return "?";
    } catch (const JSONDecodingError&) {
        // Kept apart from invalidResponse: here the body could not be parsed at all, while there
        // it was JSON of the wrong shape.
        return "not JSON";
    }
}

// The messages are compared word for word, with the numbers and units they contain.
TEST(CloudflareErrorTest, DescriptionsAreTheFixedTexts) {
    const struct {
        CloudflareError error;
        std::string_view text;
    } rows[] = {
        {CloudflareError::api("Project not found (8000007)"), "Project not found (8000007)"},
        {CloudflareError::fileLimit(20001),
         "The build contains 20001 files, which is too many for this Cloudflare Pages deployment."},
        {CloudflareError::fileTooLarge("media/film.mp4", 26214401, 26214400),
         "media/film.mp4 is 26.2 MB. Cloudflare Pages accepts files up to 26.2 MB."},
        {CloudflareError::fileTooLarge("a.bin", 1'234'567'890, 999), "a.bin is 1.23 GB. Cloudflare Pages accepts files up to 999 bytes."},
        {CloudflareError::filesRefused(1),
         "Cloudflare refused 1 file of this publication. Nothing was published, and the website stays as it was."},
        {CloudflareError::filesRefused(12),
         "Cloudflare refused 12 files of this publication. Nothing was published, and the website stays as it was."},
        {CloudflareError::invalidConfiguration(), "Enter a Cloudflare account ID, Pages project name and API token."},
        {CloudflareError::invalidResponse(), "Cloudflare returned a response the app could not read."},
    };
    // The expected text is a string_view, so the characters are compared and not the pointers.
    for (const auto& row : rows) EXPECT_EQ(row.error.what(), row.text);
    // Equality covers the values as well as the case: the pair on the next line differs in the
    // limit alone.
    EXPECT_EQ(CloudflareError::fileTooLarge("a", 1, 2), CloudflareError::fileTooLarge("a", 1, 2));
    EXPECT_FALSE(CloudflareError::fileTooLarge("a", 1, 2) == CloudflareError::fileTooLarge("a", 1, 3));
}

// Units step by 1000, and the decimals grow with the unit: none for KB, up to one for MB, up to
// two for GB. So 1499 bytes read "1 KB" and 26,214,400 read "26.2 MB", while a whole million stays
// "1 MB" without a zero decimal. Zero and one byte have their own wording.
TEST(CloudflareErrorTest, FileSizesReadInDecimalUnits) {
    const struct {
        std::int64_t bytes;
        std::string_view text;
    } rows[] = {{0, "Zero KB"}, {1, "1 byte"}, {999, "999 bytes"}, {1000, "1 KB"}, {1499, "1 KB"},
                {12'345, "12 KB"}, {1'000'000, "1 MB"}, {26'214'400, "26.2 MB"}, {1'250'000'000, "1.25 GB"}};
    for (const auto& row : rows) EXPECT_EQ(formattedFileSize(row.bytes), row.text) << row.bytes;
}

// One method, verifyToken, stands for the reply handling; each row is a status and a body with the
// outcome they must give.
TEST(CloudflarePagesClientTest, RepliesAndFailuresMapToTheirErrors) {
    FakeCloudflarePages fake;
    const CloudflarePagesClient client = clientFor(fake);
    // With an error status, a body that is not a JSON object gives "HTTP" and the status, and an
    // object without a usable message gives the general sentence. A numeric code is added in
    // brackets, even 1.5, but the string "9109" is left out. With status 200, only the boolean
    // false in "success" is a failure: "false" as text and 0 are let through. A token whose status
    // is missing counts as not active.
    const struct {
        int status;
        std::string_view body;
        std::string_view expected;
    } rows[] = {
        {401, R"({"success":false,"errors":[{"code":10000,"message":"Authentication error"}]})",
         "api: Authentication error (10000)"},
        {403, R"({"errors":[{"code":"9109","message":"Unauthorized to access requested resource"}]})",
         "api: Unauthorized to access requested resource"},
        {404, R"({"errors":[{"code":7003}]})", "api: Cloudflare could not complete the request. (7003)"},
        {429, R"({"success":false,"errors":[{"code":971,"message":"Please wait and consider throttling your request speed"}]})",
         "api: Please wait and consider throttling your request speed (971)"},
        {500, "<html><body>Internal Server Error</body></html>", "api: Cloudflare returned HTTP 500."},
        {503, "", "api: Cloudflare returned HTTP 503."},
        {400, R"(["not an object"])", "api: Cloudflare returned HTTP 400."},
        {400, R"({"errors":"none"})", "api: Cloudflare could not complete the request."},
        {200, "<html>maintenance</html>", "not JSON"},
        {200, R"([{"status":"active"}])", "invalidResponse"},
        {200, R"({"success":false,"errors":[]})", "api: Cloudflare could not complete the request."},
        {200, R"({"success":false,"errors":[{"code":1.5,"message":"Odd"}]})", "api: Odd (1.5)"},
        {200, R"({"result":{"status":"active"}})", "ok"},
        {200, R"({"success":"false","result":{"status":"active"}})", "ok"},
        {200, R"({"success":0,"result":{"status":"active"}})", "ok"},
        {200, R"({"success":true,"result":{"status":"disabled"}})", "api: This API token is not active."},
        {200, R"({"success":true,"result":{}})", "api: This API token is not active."},
        {200, R"({"success":true})", "api: This API token is not active."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body);
        // Scripted anew for each row, just before the call that receives it.
        fake.script("GET", "user/tokens/verify", {.status = row.status, .body = std::string(row.body)});
        EXPECT_EQ(outcome([&] { client.verifyToken(); }), row.expected);
    }
}

// Covers a server that answers too late and a port where nothing listens. Both surface as
// HttpError, and neither text may contain the token.
TEST(CloudflarePagesClientTest, TransportFailuresPassThroughWithoutTheToken) {
    FakeCloudflarePages fake;
    // The delayed answer would be a success, so the call can fail only because of the time-out.
    fake.script("GET", "user/tokens/verify", {.status = 200, .body = R"({"result":{"status":"active"}})", .delay = 30000ms});
    const auto started = std::chrono::steady_clock::now();
    try {
        // 300 ms against an answer due after 30 seconds.
        clientFor(fake, 300ms).verifyToken();
        ADD_FAILURE() << "a late answer must time out";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.errorCase(), HttpError::Case::timedOut);
        EXPECT_EQ(std::string(error.what()).find(fake.apiToken()), std::string::npos);
    }
    // Far below the late answer, far above the timeout, whatever the load.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 15000ms);

    // A refused connection must be told apart from a time-out, hence a port without a listener.
    const CloudflarePagesClient refused("account-1", "blog", fake.apiToken(), HttpClient(),
                                        "http://127.0.0.1:" + std::to_string(loomwright::testing::unusedLoopbackPort()) + "/client/v4/");
    try {
        refused.listAccounts();
        ADD_FAILURE() << "nothing listens there";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.errorCase(), HttpError::Case::cannotConnect);
        EXPECT_EQ(std::string(error.what()).find(fake.apiToken()), std::string::npos);
    }
}

// The host's message quotes the header it received, with the token in it. The client keeps the
// rest of the message and puts a placeholder where the token stood.
TEST(CloudflarePagesClientTest, ATokenRepeatedByTheServerNeverReachesTheErrorText) {
    FakeCloudflarePages fake;
    fake.script("GET", "accounts",
                {.status = 400, .body = R"({"errors":[{"code":6003,"message":"Invalid request headers: Bearer )" +
                                        fake.apiToken() + R"("}]})"});
    EXPECT_EQ(outcome([&] { clientFor(fake).listAccounts(); }),
              "api: Invalid request headers: Bearer [API token] (6003)");
}

// Three calls in a fixed order, compared with the recorded requests by index.
TEST(CloudflarePagesClientTest, RequestsCarryTheBearerTokenPathAndQuery) {
    FakeCloudflarePages fake;
    fake.addAccount("a1", "Work");
    const CloudflarePagesClient client = clientFor(fake);
    client.verifyToken();
    client.listAccounts();
    client.listProjects("account-1");

    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].path, "user/tokens/verify");
    EXPECT_EQ(requests[0].query, "");
    EXPECT_EQ(requests[1].path, "accounts");
    // Accounts are asked for 50 to a page and projects 100 to a page; the token check has no
    // query.
    EXPECT_EQ(requests[1].query, "per_page=50");
    EXPECT_EQ(requests[2].path, "accounts/account-1/pages/projects");
    EXPECT_EQ(requests[2].query, "per_page=100");
    for (const auto& request : requests) EXPECT_EQ(request.authorization, "Bearer " + fake.apiToken());

    // An empty token is still sent as a bearer token, and refused by the server.
    const CloudflarePagesClient anonymous("account-1", "blog", "", HttpClient(), fake.baseURL());
    // No local check stops the call, unlike publish, which refuses an empty token before any
    // request.
    EXPECT_EQ(outcome([&] { anonymous.verifyToken(); }), "api: Authentication error (10000)");
    // Only the word is compared: with an empty token, nothing but a space would follow it, and
    // HTTP does not count trailing white space as part of a header's value.
    EXPECT_TRUE(fake.requests().back().authorization.starts_with("Bearer"));
}

// Names come from what a person types and from the host's own replies: each stays one
// segment of the path, whatever it holds, so the token never reaches another endpoint.
TEST(CloudflarePagesClientTest, EveryNameStaysInsideItsOwnPathSegment) {
    FakeCloudflarePages fake;
    const std::string prefix = "/client/v4/accounts/";
    // The characters "/", "?", "#" and "%" are percent-encoded, so "a/b?c#d" becomes
    // "a%2Fb%3Fc%23d" and remains one segment. The names "." and ".." hold nothing to encode but
    // would still change the path, and an empty name would leave a segment blank, so these are
    // refused.
    const struct {
        std::string account, project;
        std::string expectedTarget;  // of the deployment list; empty: refused before sending
    } rows[] = {
        {"../../../zones", "blog", prefix + "..%2F..%2F..%2Fzones/pages/projects/blog/deployments"},
        {"account-1", "a/b?c#d", prefix + "account-1/pages/projects/a%2Fb%3Fc%23d/deployments"},
        {"account-1", "100%", prefix + "account-1/pages/projects/100%25/deployments"},
        {"account-1", "..", ""},
        {".", "blog", ""},
        {"", "blog", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.account + " / " + row.project);
        const CloudflarePagesClient client(row.account, row.project, fake.apiToken(), HttpClient(), fake.baseURL());
        // Compared with the count after the call, to show that a refused name sends nothing and an
        // accepted one sends a single request.
        const std::size_t before = fake.requests().size();
        const std::string result = outcome([&] { client.listDeployments(); });
        if (row.expectedTarget.empty()) {
            EXPECT_EQ(result, "invalidConfiguration");
            EXPECT_EQ(fake.requests().size(), before);
            continue;
        }
        ASSERT_EQ(fake.requests().size(), before + 1);
        // target keeps the percent-encoding as it was sent, which is what this test is about.
        EXPECT_EQ(fake.requests().back().target, row.expectedTarget);
    }

    const CloudflarePagesClient client = clientFor(fake);
    EXPECT_EQ(outcome([&] { client.listProjects(".."); }), "invalidConfiguration");
    // The result is ignored because only the target matters; outcome() is there to absorb the
    // error the fake may answer with.
    outcome([&] { client.listProjects("../../../zones"); });
    EXPECT_EQ(fake.requests().back().target, prefix + "..%2F..%2F..%2Fzones/pages/projects?per_page=100");
    // The arguments are the domain, the project and the account, in that order, while in the path
    // the account comes first.
    outcome([&] { client.addDomain("x.example", "a?b", "account-1"); });
    EXPECT_EQ(fake.requests().back().target, prefix + "account-1/pages/projects/a%3Fb/domains");
    // A deployment ID goes through the same encoding, including the "#" that would otherwise cut
    // off "/rollback".
    outcome([&] { client.rollback("../../../../user/tokens/verify#"); });
    EXPECT_EQ(fake.requests().back().target,
              prefix + "account-1/pages/projects/blog/deployments/..%2F..%2F..%2F..%2Fuser%2Ftokens%2Fverify%23/rollback");
    EXPECT_EQ(outcome([&] { client.rollback(".."); }), "invalidConfiguration");
    // A last check over the whole test: none of the names led to a path outside accounts/.
    for (const auto& request : fake.requests()) EXPECT_TRUE(request.path.starts_with("accounts/")) << request.path;
}

// An entry that lacks a needed field is dropped, while a result of the wrong shape fails the whole
// call.
TEST(CloudflarePagesClientTest, AccountsAndProjectsAreReadLenientlyAndSortedByName) {
    FakeCloudflarePages fake;
    // The entries without a name or an ID disappear. Sorting ignores letter case, so "bravo" comes
    // before "Charlie"; "Alpha" and "alpha" stay in the order of the reply.
    fake.script("GET", "accounts", {.body = R"({"success":true,"result":[
        {"id":"3","name":"Charlie"},{"id":"1","name":"bravo"},{"id":"x"},{"name":"no id"},
        {"id":"2","name":"Alpha"},{"id":"4","name":"alpha"}]})"});
    // A missing production branch reads as "main". Domains that are null, or a list with one entry
    // that is not text, read as no domains at all: ["a",1] does not keep "a".
    fake.script("GET", "accounts/account-1/pages/projects", {.body = R"({"result":[
        {"name":"zeta","production_branch":"trunk","domains":["zeta.example"]},
        {"name":"Beta","domains":null},{"production_branch":"main"},{"name":"alpha","domains":["a",1]}]})"});
    const CloudflarePagesClient client = clientFor(fake);

    const std::vector<CloudflareAccount> accounts = client.listAccounts();
    EXPECT_EQ(accounts, (std::vector<CloudflareAccount>{
                            {"2", "Alpha"}, {"4", "alpha"}, {"1", "bravo"}, {"3", "Charlie"}}));
    EXPECT_EQ(client.listProjects("account-1"), (std::vector<CloudflarePagesProject>{
                                                    {"alpha", "main", {}},
                                                    {"Beta", "main", {}},
                                                    {"zeta", "trunk", {"zeta.example"}},
                                                }));

    // A null, missing or non-list result, and a list whose entries are not objects, are errors.
    // Reading them as an empty list would look like an account with nothing in it.
    for (const std::string_view body : {R"({"result":null})", R"({"success":true})", R"({"result":[1,2]})",
                                        R"({"result":{"id":"1"}})"}) {
        SCOPED_TRACE(body);
        fake.script("GET", "accounts", {.body = std::string(body)});
        EXPECT_EQ(outcome([&] { client.listAccounts(); }), "invalidResponse");
    }
}

// The fake keeps the new project, so the domain and the later listing act on what the first call
// created.
TEST(CloudflarePagesClientTest, CreatesProjectsAndAddsDomains) {
    FakeCloudflarePages fake;
    const CloudflarePagesClient client = clientFor(fake);

    EXPECT_EQ(client.createProject("account-1", "notes", "trunk"), (CloudflarePagesProject{"notes", "trunk", {}}));
    client.addDomain("notes.example.com", "notes", "account-1");
    EXPECT_EQ(client.listProjects("account-1"),
              (std::vector<CloudflarePagesProject>{{"notes", "trunk", {"notes.example.com"}}}));
    // Parsed before comparing, so the order of the keys in the body does not matter.
    EXPECT_EQ(nlohmann::json::parse(fake.requests()[0].body),
              (nlohmann::json{{"name", "notes"}, {"production_branch", "trunk"}}));
    EXPECT_EQ(fake.requests()[0].contentType, "application/json");

    // The name is taken by now, and the host's refusal comes through with its code.
    EXPECT_EQ(outcome([&] { client.createProject("account-1", "notes", "main"); }),
              "api: A project with this name already exists. (8000002)");
    // A success without a project name is no usable project, so it must not pass as created.
    fake.script("POST", "accounts/account-1/pages/projects", {.body = R"({"success":true,"result":{"id":"no name"}})"});
    EXPECT_EQ(outcome([&] { client.createProject("account-1", "other", "main"); }), "invalidResponse");
}

// Unlike accounts and projects, deployments keep the order of the reply and are not sorted.
TEST(CloudflarePagesClientTest, ListsDeploymentsInReplyOrderWithLenientFields) {
    FakeCloudflarePages fake;
    fake.addProject("blog");
    fake.script("GET", "accounts/account-1/pages/projects/blog/deployments", {.body = R"({"success":true,"result":[
        {"id":"d3","url":"https://d3.blog.pages.dev","environment":"production","created_on":"2025-03-01T08:30:00.123456Z"},
        {"id":"d2","url":null,"environment":"preview"},
        {"id":"d1","url":"https://d1.blog.pages.dev","created_on":"2025-02-01T10:00:00Z"},
        {"id":"d0","url":"https://d0.blog.pages.dev","environment":"preview","created_on":"yesterday"}]})"});
    const CloudflarePagesClient client = clientFor(fake);

    const std::vector<CloudflareDeployment> deployments = client.listDeployments();
    // Three of four: d2 has no address and is dropped.
    ASSERT_EQ(deployments.size(), 3u);
    // Digits beyond the millisecond are cut, so .123456 equals .123.
    EXPECT_EQ(deployments[0], (CloudflareDeployment{"d3", "https://d3.blog.pages.dev", "production",
                                                    ISO8601::parse("2025-03-01T08:30:00.123Z")}));
    // A missing environment gives an empty text here, whereas rollback below expects "production".
    EXPECT_EQ(deployments[1], (CloudflareDeployment{"d1", "https://d1.blog.pages.dev", "",
                                                    ISO8601::parse("2025-02-01T10:00:00Z")}));
    // An unreadable date costs the entry its time, not its place in the list.
    EXPECT_EQ(deployments[2], (CloudflareDeployment{"d0", "https://d0.blog.pages.dev", "preview", std::nullopt}));

    // An empty list is a valid answer for a project without deployments; the null that follows is
    // not.
    fake.script("GET", "accounts/account-1/pages/projects/blog/deployments", {.body = R"({"result":[]})"});
    EXPECT_TRUE(client.listDeployments().empty());
    fake.script("GET", "accounts/account-1/pages/projects/blog/deployments", {.body = R"({"result":null})"});
    EXPECT_EQ(outcome([&] { client.listDeployments(); }), "invalidResponse");
}

// Checks the values read from the reply, the request body and the replies that cannot be used.
TEST(CloudflarePagesClientTest, RollbackReturnsTheDeploymentCloudflareReports) {
    FakeCloudflarePages fake;
    fake.addProject("blog");
    const CloudflarePagesClient client = clientFor(fake);
    const std::string path = "accounts/account-1/pages/projects/blog/deployments/d1/rollback";

    fake.script("POST", path, {.body = R"({"success":true,"result":{"id":"d1","url":"https://d1.blog.pages.dev"}})"});
    // The reply names no environment or time: the client fills in "production" and leaves the time
    // empty.
    EXPECT_EQ(client.rollback("d1"), (CloudflareDeployment{"d1", "https://d1.blog.pages.dev", "production", std::nullopt}));
    // The request has no parameters, yet it sends an empty JSON object with the matching content
    // type.
    EXPECT_EQ(fake.requests().back().body, "{}");
    EXPECT_EQ(fake.requests().back().contentType, "application/json");

    // First a reply without a result, then one whose result has no address: neither describes a
    // deployment, so both are invalid although "success" is true.
    fake.script("POST", path, {.body = R"({"success":true})"});
    EXPECT_EQ(outcome([&] { client.rollback("d1"); }), "invalidResponse");
    fake.script("POST", path, {.body = R"({"success":true,"result":{"id":"d1"}})"});
    EXPECT_EQ(outcome([&] { client.rollback("d1"); }), "invalidResponse");
    // Nothing is scripted for this ID, so the fake's own refusal is what comes back.
    EXPECT_EQ(outcome([&] { client.rollback("unknown"); }),
              "api: The deployment ID you have specified does not exist. (8000009)");
}

}  // namespace
}  // namespace loomwright
