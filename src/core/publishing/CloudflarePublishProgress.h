#pragma once

#include <cstdint>
#include <optional>

namespace loomwright {

// One report of a publication under way. The stages come in this order; `uploading`
// repeats once per batch and is left out when the host already has every file.
struct CloudflarePublishProgress {
    enum class Stage { preparing, inspectingFiles, checkingUploads, uploading, finalizingAssets, creatingDeployment };

    Stage stage = Stage::preparing;
    std::int64_t completedFiles = 0;  // files done in this stage
    std::int64_t totalFiles = 0;      // files this stage is about
    // The share of the whole publication done, 0 to 1; none while it is not known yet.
    std::optional<double> fractionCompleted;

    bool operator==(const CloudflarePublishProgress&) const = default;
};

}  // namespace loomwright
