#include "model/AppModel.h"

#include "model/UserInteraction.h"
#include "services/PortableServiceCredentialStore.h"

namespace loomwright {

void AppModel::offerCredentialImportIfNeeded(const std::filesystem::path& from) {
    if (!PortableServiceCredentialStore::exists(from)) return;
    if (credentialImportPromptedProjectURL_ == from) return;
    if (!cloudflareAPIToken_.empty() || !unsplashAccessKey_.empty() || !pexelsAPIKey_.empty()) return;
    credentialImportPromptedProjectURL_ = from;
    services_.interaction->runAlert(
        {.message = QStringLiteral("Set up services on this computer?"),
         .informativeText = QStringLiteral(
             "This site copy contains password-encrypted Cloudflare and photo-service credentials. Import them "
             "into this computer’s keyring to continue without setting up each service again."),
         .buttons = {QStringLiteral("Import Credentials…"), QStringLiteral("Not Now")}});
}

}  // namespace loomwright
