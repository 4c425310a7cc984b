#pragma once

#include <cstdint>
#include <string>

#include "core/support/LoomwrightError.h"

namespace loomwright {

enum class CloudflareErrorCase { api, fileLimit, fileTooLarge, filesRefused, invalidConfiguration, invalidResponse };

// A failure of the Cloudflare Pages client that is not a transport failure (those are
// HttpError) or a stop (CancellationError). The description is the text the user reads.
// Equal when the case and every payload field are equal.
class CloudflareError : public CaseError<CloudflareErrorCase> {
public:
    // Cloudflare's own message, shown as it is.
    static CloudflareError api(std::string message);
    // A build with more files than one deployment may hold.
    static CloudflareError fileLimit(std::int64_t count);
    // A file larger than the host accepts; `name` is its path inside the build folder.
    static CloudflareError fileTooLarge(std::string name, std::int64_t size, std::int64_t limit);
    // Files of a publication that the host still would not take when they were sent again;
    // nothing was published.
    static CloudflareError filesRefused(std::int64_t count);
    static CloudflareError invalidConfiguration();
    static CloudflareError invalidResponse();

    const std::string& message() const noexcept { return message_; }
    std::int64_t count() const noexcept { return count_; }
    const std::string& name() const noexcept { return name_; }
    std::int64_t size() const noexcept { return size_; }
    std::int64_t limit() const noexcept { return limit_; }

    bool operator==(const CloudflareError& other) const;

private:
    CloudflareError(Case errorCase, std::string description);

    std::string message_;
    std::int64_t count_ = 0;
    std::string name_;
    std::int64_t size_ = 0;
    std::int64_t limit_ = 0;
};

// A file size as people read it, in decimal units: "999 bytes", "12 KB", "26.2 MB",
// "1.25 GB"; "Zero KB" for nothing.
std::string formattedFileSize(std::int64_t bytes);

}  // namespace loomwright
