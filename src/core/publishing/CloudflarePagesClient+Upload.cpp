/*
 * Publishes a build folder to Cloudflare Pages. The publish method drives the rest in a fixed
 * order: make sure the project exists, collect and hash the files, fetch an upload token, ask
 * which hashes the host lacks, send those files in batches, register the hashes and create the
 * deployment. The content hash ties these steps together, as the key in the missing list, the
 * uploads, the refusals and the manifest. Asset requests carry the upload token; the project,
 * token and deployment requests carry the API token. A stop is honoured between steps until the
 * deployment request begins.
 */
#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/publishing/CloudflarePagesClient.h"
#include "core/publishing/CloudflareReplies.h"
#include "core/publishing/PublishingInternal.h"
#include "core/support/AtomicFile.h"
#include "core/support/Base64.h"
#include "core/support/Cancellation.h"
#include "core/support/HostLimits.h"
#include "core/support/JSONWriter.h"
#include "core/support/UnicodeText.h"
#include "core/support/UUID.h"

namespace loomwright {

// One file of the build on its way to the host. The hash comes from the bytes and the extension
// alone, so two files with the same content and extension share it: it names content, not a path.
// The size is the one found when the folder was walked.
struct CloudflarePagesClient::UploadFile {
    std::filesystem::path url;
    std::uintmax_t size = 0;
    std::string relativePath;
    std::string hash;
    std::string contentType;
};

namespace {

using json = nlohmann::json;
using Stage = CloudflarePublishProgress::Stage;

// Of the reserved root files (`HostLimits::reservedRootFiles`), those that travel with the
// deployment request.
constexpr std::array<std::string_view, 2> deploymentFiles{"_headers", "_redirects"};

// Chooses the type by the lower-cased extension, so Photo.JPG is image/jpeg. A file with no
// extension, or one not in the table, is sent as plain bytes (application/octet-stream).
std::string contentTypeOf(std::string_view relativePath) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> types{{
        {"html", "text/html; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},
        {"js", "application/javascript; charset=utf-8"},
        {"json", "application/json; charset=utf-8"},
        {"xml", "application/xml; charset=utf-8"},
        {"txt", "text/plain; charset=utf-8"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"webp", "image/webp"},
        {"gif", "image/gif"},
        {"svg", "image/svg+xml"},
        {"ico", "image/x-icon"},
        {"pdf", "application/pdf"},
        {"mp4", "video/mp4"},
        {"mp3", "audio/mpeg"},
    }};
    const std::string extension = BuildFileHashing::extensionOf(relativePath);
    for (const auto& [known, type] : types)
        if (known == extension) return std::string(type);
    return "application/octet-stream";
}

// Builds the compact object {"hashes":[...]} that both the missing check and the registration
// send. Hashes are written in the order given, duplicates included, and an empty list gives an
// empty array.
std::string hashesBody(const std::vector<std::string>& hashes) {
    std::string body;
    JSONTextWriter writer([&body](std::string_view bytes) { body.append(bytes); },
                          {JSONWriter::Layout::compact, JSONWriter::Slashes::unescaped});
    writer.beginObject();
    writer.key("hashes");
    writer.beginArray();
    for (const std::string& hash : hashes) writer.string(hash);
    writer.endArray();
    writer.endObject();
    // The body is filled through the writer's callback, so the writer is flushed before the body
    // is returned.
    writer.flush();
    return body;
}

// The length of the Base64 text of `size` bytes.
std::size_t base64Size(std::uintmax_t size) {
    // Each group of three bytes, a last partial one included, becomes four characters. Adding 2
    // before the integer division rounds up: 4 bytes give 6 / 3 * 4 = 8, and 0 bytes give 0.
    return static_cast<std::size_t>((size + 2) / 3 * 4);
}

// Does nothing when the caller gave no handler. The fraction stays empty while there is no measure
// of the work yet.
void report(const CloudflarePagesClient::ProgressHandler& progress, Stage stage, std::int64_t completed,
            std::int64_t total, std::optional<double> fraction) {
    if (progress)
        progress({.stage = stage, .completedFiles = completed, .totalFiles = total, .fractionCompleted = fraction});
}

}  // namespace

// Lists the files to publish with their hashes and content types. The cheap checks of folder, size
// and count come first, so the hashing, which reads the files, starts only for a build within the
// limits. Entries in the known hashes spare files whose stamp is unchanged from being read again.
std::vector<CloudflarePagesClient::UploadFile> CloudflarePagesClient::collectFiles(
    const std::filesystem::path& directory, const std::set<std::string>& excludingRelativePaths,
    const BuildFileHashes& known, std::stop_token stop) const {
    // A folder that is gone is not an empty site: publishing it would empty the website.
    std::error_code missing;
    if (!std::filesystem::is_directory(directory, missing))
        throw FileSystemError(FileSystemError::Case::cannotRead, directory,
                              missing ? missing.message() : "The folder does not exist.");
    std::vector<UploadFile> files;
    for (auto& file : publishing_detail::visibleRegularFiles(directory.lexically_normal(), stop)) {
        // An excluded file is left out before its size matters: that is how a file too
        // large for the host is published without.
        if (!HostLimits::isPublishedFile(file.relativePath) || excludingRelativePaths.contains(file.relativePath))
            continue;
        // The limit itself is allowed: only a file larger than it stops the publication.
        if (file.size > static_cast<std::uintmax_t>(maximumFileSize))
            throw CloudflareError::fileTooLarge(file.relativePath, static_cast<std::int64_t>(file.size),
                                                maximumFileSize);
        files.push_back({.url = std::move(file.path), .size = file.size, .relativePath = std::move(file.relativePath)});
    }
    // Counted before anything is read: a build that cannot be published is refused at once.
    if (static_cast<std::int64_t>(files.size()) > maximumFileCount)
        throw CloudflareError::fileLimit(static_cast<std::int64_t>(files.size()));
    std::vector<BuildFileHashing::File> reads;
    reads.reserve(files.size());
    // Paths are copied here, not moved, because the upload still reads each file from its own
    // entry.
    for (const UploadFile& file : files) reads.push_back({.path = file.url, .relativePath = file.relativePath});
    const std::vector<BuildFileHash> hashes = BuildFileHashing::hash(reads, known, stop);
    // The hashes come back in the order of the list given, so the same index means the same file
    // in both vectors.
    for (std::size_t index = 0; index < files.size(); ++index) {
        files[index].hash = hashes[index].assetHash;
        files[index].contentType = contentTypeOf(files[index].relativePath);
    }
    return files;
}

// Exchanges the API token for the token that authorizes the asset requests: the missing check, the
// uploads and the registration of hashes.
std::string CloudflarePagesClient::fetchUploadToken(std::stop_token stop) const {
    return CloudflareReplies::uploadToken(
        request(projectPath() + "/upload-token", Method::get, apiToken_, {}, std::nullopt, stop));
}

// Asks about the hashes of all files at once and returns those the host does not hold. The result
// names content, so the caller has to map it back to files.
std::set<std::string> CloudflarePagesClient::checkMissing(const std::vector<UploadFile>& files, const std::string& jwt,
                                                          std::stop_token stop) const {
    std::vector<std::string> hashes;
    hashes.reserve(files.size());
    for (const UploadFile& file : files) hashes.push_back(file.hash);
    return CloudflareReplies::missingHashes(
        request("/pages/assets/check-missing", Method::post, jwt, {}, hashesBody(hashes), stop));
}

// Sends one batch as a JSON array with an object for each file, and returns the hashes from this
// batch that the host did not take. A refusal is a result here, not an exception, so that the
// caller can send those files again.
std::set<std::string> CloudflarePagesClient::upload(const std::vector<const UploadFile*>& batch,
                                                    const std::string& jwt, std::stop_token stop) const {
    // Written straight into a body made as large as the batch needs at the start: a batch
    // may hold many megabytes of Base64 text, which each regrowth would copy again.
    std::size_t expectedSize = 2;
    // The fixed JSON around one file's values, with the comma between entries, is 66 characters,
    // so the 96 added for each file covers it. The starting 2 is for the brackets of the array.
    for (const UploadFile* file : batch)
        expectedSize += base64Size(file->size) + file->hash.size() + file->contentType.size() + 96;
    std::string body;
    body.reserve(expectedSize);
    std::string encoded;  // one file's Base64 text, its room kept for the next file
    JSONTextWriter writer([&body](std::string_view bytes) { body.append(bytes); },
                          {JSONWriter::Layout::compact, JSONWriter::Slashes::unescaped});
    writer.beginArray();
    for (const UploadFile* file : batch) {
        throwIfCancelled(stop);
        writer.beginObject();
        writer.key("base64");
        writer.boolean(true);
        writer.key("key");
        writer.string(file->hash);
        writer.key("metadata");
        writer.beginObject();
        writer.key("contentType");
        writer.string(file->contentType);
        writer.endObject();
        writer.key("value");
        AtomicFile::read(file->url, [&](std::string_view bytes) {
            // Sized by the bytes just read, not by the size noted during the folder walk, so the
            // buffer fits them even if the file has grown since.
            encoded.resize(base64Size(bytes.size()));
            writer.string(std::string_view(encoded.data(), Base64::encode(bytes, encoded.data())));
        });
        writer.endObject();
    }
    writer.endArray();
    writer.flush();
    std::set<std::string> refused = CloudflareReplies::unsuccessfulKeys(
        request("/pages/assets/upload", Method::post, jwt, {}, std::move(body), stop));
    // A key the batch did not hold names no file of this publication.
    std::erase_if(refused, [&batch](const std::string& key) {
        // Without this filter a foreign key in the reply to the second attempt would end the
        // publication with a count of 0 refused files.
        return std::none_of(batch.begin(), batch.end(), [&key](const UploadFile* file) { return file->hash == key; });
    });
    return refused;
}

// Sends the files in list order, one batch after another, and returns the union of the refused
// hashes. With 5 files and a batch size of 2, start takes the values 0, 2 and 4, and the callback
// hears 2, 4 and 5. An empty list sends nothing and never calls back.
std::set<std::string> CloudflarePagesClient::uploadInBatches(const std::vector<const UploadFile*>& files,
                                                             const std::string& jwt,
                                                             const std::function<void(std::int64_t sent)>& afterBatch,
                                                             std::stop_token stop) const {
    std::set<std::string> refused;
    std::int64_t sent = 0;
    for (std::size_t start = 0; start < files.size(); start += uploadBatchSize) {
        throwIfCancelled(stop);
        // The last batch may be short; the minimum keeps its end inside the list.
        const auto end = files.begin() + static_cast<std::ptrdiff_t>(std::min(start + uploadBatchSize, files.size()));
        const std::vector<const UploadFile*> batch(files.begin() + static_cast<std::ptrdiff_t>(start), end);
        refused.merge(upload(batch, jwt, stop));
        // A stop that came during the request ends the work before any more progress is reported.
        throwIfCancelled(stop);
        // Counts files sent, the refused ones among them, so the number reaches the length of the
        // list in any case.
        sent += static_cast<std::int64_t>(batch.size());
        if (afterBatch) afterBatch(sent);
        // The callback may itself have led to a stop; this check acts on it before the next batch,
        // or before returning after the last.
        throwIfCancelled(stop);
    }
    return refused;
}

// Registers the hashes of all files of the build, not only those uploaded this time. The reply's
// content is not used, but a failure still throws, and the caller decides what it means.
void CloudflarePagesClient::upsert(const std::vector<UploadFile>& files, const std::string& jwt,
                                   std::stop_token stop) const {
    std::vector<std::string> hashes;
    hashes.reserve(files.size());
    for (const UploadFile& file : files) hashes.push_back(file.hash);
    request("/pages/assets/upsert-hashes", Method::post, jwt, {}, hashesBody(hashes), stop);
}

// Makes the deployment from files the host already holds: the manifest only maps paths to hashes.
// It must therefore run after the uploads, since a hash the host lacks would leave a path without
// content.
CloudflareDeployment CloudflarePagesClient::createDeployment(const std::vector<UploadFile>& files,
                                                             const std::filesystem::path& directory,
                                                             const std::string& branch,
                                                             const std::string& message) const {
    json manifest = json::object();
    // Keys are paths from the site root: css/site.css becomes /css/site.css. Two paths may carry
    // the same hash.
    for (const UploadFile& file : files) manifest["/" + file.relativePath] = file.hash;
    std::vector<MultipartPart> parts{
        {.name = "manifest", .data = JSONWriter::write(manifest, {JSONWriter::Layout::compact, JSONWriter::Slashes::escaped})},
        {.name = "branch", .data = branch},
        {.name = "commit_dirty", .data = "false"},
        {.name = "commit_message", .data = message},
    };
    for (const std::string_view name : deploymentFiles) {
        // Each file has its own try block, so a missing _headers does not keep _redirects from
        // being sent.
        try {
            parts.push_back({.name = std::string(name),
                             .filename = std::string(name),
                             .contentType = "text/plain",
                             .data = AtomicFile::read(directory / name)});
        } catch (const FileSystemError&) {
            // Without its rules file the site is still published, just without those rules.
        }
    }
    // The random part makes it very unlikely that a part's data contains the boundary. The header
    // and the body must use the same string.
    const std::string boundary = "Brae-" + UUID::random().uuidString();
    // Put together here because the shared request method sends JSON bodies only, while this one
    // is multipart.
    HttpRequest request;
    request.method = "POST";
    request.url = address(projectPath() + "/deployments");
    request.headers.emplace_back("Authorization", "Bearer " + apiToken_);
    request.headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + boundary);
    request.body = multipartBody(parts, boundary);
    // Not stoppable: once this request is on its way Cloudflare may make the deployment
    // live, and a stop must never hide a publication that happened.
    return CloudflareReplies::deployment(
        CloudflareReplies::replyObject(send(std::move(request), {}), {.apiToken = apiToken_}));
}

// Runs the whole publication and returns the new deployment. Stop checks stand on both sides of
// the early progress reports, because the handler runs the caller's code and a stop may come
// during it.
CloudflareDeployment CloudflarePagesClient::publish(const std::filesystem::path& directory, const std::string& branch,
                                                    const std::string& commitMessage,
                                                    const std::set<std::string>& excludingRelativePaths,
                                                    const ProgressHandler& progress, std::stop_token stop,
                                                    const BuildFileHashes& known) const {
    // Incomplete settings are refused before the first request and before the first progress
    // report.
    if (accountID_.empty() || projectName_.empty() || apiToken_.empty())
        throw CloudflareError::invalidConfiguration();
    projectPath();  // a name that cannot be a segment of the path stops here as well
    throwIfCancelled(stop);
    report(progress, Stage::preparing, 0, 0, std::nullopt);
    throwIfCancelled(stop);
    ensureProject(branch, stop);
    throwIfCancelled(stop);
    report(progress, Stage::inspectingFiles, 0, 0, 0.08);
    throwIfCancelled(stop);

    const std::vector<UploadFile> files = collectFiles(directory, excludingRelativePaths, known, stop);
    const auto total = static_cast<std::int64_t>(files.size());
    report(progress, Stage::checkingUploads, 0, total, 0.16);
    throwIfCancelled(stop);
    const std::string jwt = fetchUploadToken(stop);
    throwIfCancelled(stop);
    const std::set<std::string> missing = checkMissing(files, jwt, stop);
    throwIfCancelled(stop);

    // Pointers into files, which stays constant and alive until the end of this method. Files that
    // share a missing hash are all listed, so each of them is sent and counted.
    std::vector<const UploadFile*> pending;
    for (const UploadFile& file : files)
        if (missing.contains(file.hash)) pending.push_back(&file);
    const auto pendingCount = static_cast<std::int64_t>(pending.size());
    std::set<std::string> refused = uploadInBatches(
        pending, jwt,
        [&](std::int64_t uploaded) {
            // Uploading fills the range from 0.22 to 0.86: 50 of 200 files give 0.22 + 0.64 * 0.25
            // = 0.38. The divisor cannot be zero, since this runs only after a batch was sent.
            report(progress, Stage::uploading, uploaded, pendingCount,
                   0.22 + 0.64 * static_cast<double>(uploaded) / static_cast<double>(pendingCount));
        },
        stop);
    if (!refused.empty()) {
        // The host can answer "success" and still name files it did not take; a deployment
        // made now would lack them. They are sent once more, and files it still refuses end
        // the publication before any hash is registered or a deployment is made.
        std::vector<const UploadFile*> again;
        for (const UploadFile* file : pending)
            if (refused.contains(file->hash)) again.push_back(file);
        // No callback this time: the count starts again from zero for the shorter list and would
        // pull the progress back.
        refused = uploadInBatches(again, jwt, {}, stop);
        if (!refused.empty())
            throw CloudflareError::filesRefused(std::count_if(again.begin(), again.end(), [&refused](const UploadFile* file) {
                // Counts files, not hashes: two files sharing one refused hash count as two.
                return refused.contains(file->hash);
            }));
    }
    report(progress, Stage::finalizingAssets, pendingCount, pendingCount, 0.9);

    throwIfCancelled(stop);
    try {
        upsert(files, jwt, stop);
    } catch (const LoomwrightError&) {
        // The files are uploaded; registering their hashes only saves work next time.
    }
    // If a stop ended the registration with an error that the block above swallowed, it still
    // takes effect here.
    throwIfCancelled(stop);
    report(progress, Stage::creatingDeployment, total, total, 0.96);
    // The last point at which a stop has any effect, since creating the deployment takes no stop
    // token.
    throwIfCancelled(stop);
    return createDeployment(files, directory, branch, commitMessage);
}

}  // namespace loomwright
