/*
 * Stores the service keys held by the model in the keychain, each under its own account, and
 * bundles them for a portable copy. The saves share one helper, which reports a refusal as an
 * alert and returns nothing to its caller.
 */
#include "app/model/AppModel.h"

#include "app/model/KeychainBackend.h"
#include "app/model/KeychainStore.h"
#include "core/services/ServiceKey.h"

namespace loomwright {
namespace {

// Stores one key through the one policy every caller shares; a refusal is the window's alert.
void storeServiceKey(AppModel& model, KeychainBackend& keychain, const std::string& text, const char* account,
                     const char* failureTitle) {
    // Checked first, so an unusable key never reaches the keychain call.
    if (!ServiceKey::isUsable(text)) {
        model.setAlertTitle(failureTitle);
        model.setAlertMessage(AppModel::unusableServiceKeyMessage);
        model.setShowingAlert(true);
        return;
    }
    // Only a KeychainError becomes an alert; any other exception passes on to the caller.
    try {
        KeychainStore::storeKey(keychain, text, account);
    } catch (const KeychainError& refusal) {
        model.setAlertTitle(failureTitle);
        model.setAlertMessage(refusal.what());
        model.setShowingAlert(true);
    }
}

}  // namespace

void AppModel::saveCloudflareToken() {
    storeServiceKey(*this, *services_.keychain, cloudflareAPIToken_, KeychainStore::cloudflareAccount,
                    "Could not save API token");
}

void AppModel::saveUnsplashAccessKey() {
    storeServiceKey(*this, *services_.keychain, unsplashAccessKey_, KeychainStore::unsplashAccount,
                    "Could not save Unsplash key");
}

void AppModel::savePexelsAPIKey() {
    storeServiceKey(*this, *services_.keychain, pexelsAPIKey_, KeychainStore::pexelsAccount,
                    "Could not save Pexels key");
}

// Taken from the model's fields, not read back from the keychain, so a key changed but not yet
// saved is included.
PortableServiceCredentials AppModel::portableServiceCredentials() const {
    return {cloudflareAPIToken_, unsplashAccessKey_, pexelsAPIKey_};
}

}  // namespace loomwright
