/*
 * Chooses a photo's descriptive text, with a fixed English phrase as last resort.
 */
#include "core/media/UnsplashPhoto.h"

namespace loomwright {

std::string UnsplashPhoto::preferredDescription() const {
    if (altDescription) return *altDescription;
    if (description) return *description;
    return "Unsplash photo";
}

}  // namespace loomwright
