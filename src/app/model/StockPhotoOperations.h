#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/media/PexelsPhoto.h"
#include "core/media/UnsplashPhoto.h"

namespace loomwright {

class AppModel;
class Clock;
class Environment;

// Where the two photo services are reached, and the clock that dates a stored photo's
// record. The program takes the services' own addresses unless the environment names
// local stand-ins (LOOMWRIGHT_UNSPLASH_API_URL, LOOMWRIGHT_PEXELS_API_URL), which only
// tests and walk-throughs set.
struct StockPhotoSetup {
    std::string unsplashAPIBaseURL;
    std::string pexelsAPIBaseURL;
    std::shared_ptr<const Clock> clock;  // none: the wall clock

    static StockPhotoSetup from(const Environment& environment, std::shared_ptr<const Clock> clock = {});
};

// The operations of a window's model that take a chosen stock photo into the open
// project (the picker's two choices). Each returns at once; the download runs off the
// main thread, and storing the file in Assets, recording it with its credit in
// media.json, rescanning and inserting run on the main thread when it ends. The file and
// its record always go into the project the photo was chosen for, even when the window
// has closed or moved to another project meanwhile; the photo is put into the selected
// entry, and the site saved and built, only while that project is still the open one.
// Nothing happens without an open project.
namespace StockPhotoOperations {

inline constexpr std::string_view unsplashWebsite = "https://unsplash.com/";
inline constexpr std::string_view pexelsWebsite = "https://www.pexels.com/";

// Stores the photo as "unsplash-<id>.jpg" with its description and the photographer's
// referral link as credit, then puts it where the picker was opened for.
void useUnsplashPhoto(AppModel& model, const UnsplashPhoto& photo, const StockPhotoSetup& setup);
// Stores the photo as "pexels-<id>.jpg", crediting the photo's own page on Pexels.
void usePexelsPhoto(AppModel& model, const PexelsPhoto& photo, const StockPhotoSetup& setup);

// The address with "utm_source=brae_loomwright_cms" and "utm_medium=referral" appended
// after its own query items, none replaced; unchanged when it does not parse.
std::string unsplashReferralURL(const std::string& address);

}  // namespace StockPhotoOperations

}  // namespace loomwright
