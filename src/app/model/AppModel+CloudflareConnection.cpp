/*
 * Checks a Cloudflare token, stores it in the keyring and sets it on the model, in that order,
 * before connecting the project details, and makes clients from a token alone.
 */
#include "app/model/AppModel.h"

#include "app/model/KeychainBackend.h"
#include "app/model/KeychainStore.h"
#include "core/publishing/CloudflarePagesClient.h"
#include "core/services/ServiceKey.h"

namespace loomwright {

// The account ID and project name stay empty, so the client carries only the token and the base
// URL.
CloudflarePagesClient AppModel::cloudflareSetupClient(const std::string& apiToken) const {
    return CloudflarePagesClient("", "", apiToken, HttpClient(), cloudflareBaseURL());
}

bool AppModel::saveCloudflareConnection(const std::string& apiToken, const std::string& accountID,
                                        const std::string& projectName, const std::string& productionBranch,
                                        const std::string& customDomain) {
    if (!ServiceKey::isUsable(apiToken)) {
        setAlertTitle("Could not save Cloudflare connection");
        setAlertMessage(unusableServiceKeyMessage);
        setShowingAlert(true);
        return false;
    }
    try {
        // Nothing in the model has changed yet, so a keyring failure leaves its earlier token and
        // connection in place.
        KeychainStore::storeKey(*services_.keychain, apiToken, KeychainStore::cloudflareAccount);
    } catch (const KeychainError& error) {
        // The keyring's own words; the token is never part of them.
        setAlertTitle("Could not save Cloudflare connection");
        setAlertMessage(error.what());
        setShowingAlert(true);
        return false;
    }
    setCloudflareAPIToken(apiToken);
    connectCloudflare(accountID, projectName, productionBranch, customDomain);
    return true;
}

}  // namespace loomwright
