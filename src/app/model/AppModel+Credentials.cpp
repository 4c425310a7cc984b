/*
 * Carries service keys from one computer to another inside a copy of the project. On the way out,
 * the keys and a new password are handed to the project copy; on the way in, the package in the
 * project folder is decrypted on the project file worker, and its keys go into the keyring and the
 * model. Both ways ask through the same password prompt, which is stricter when sealing. A failed
 * import can start itself again, and the package stays in the project until it is removed
 * explicitly.
 */
#include "app/model/AppModel.h"

#include <QTextBoundaryFinder>

#include "app/model/KeychainBackend.h"
#include "app/model/KeychainStore.h"
#include "app/model/ProjectFileWorker.h"
#include "app/model/UserInteraction.h"
#include "core/services/PortableServiceCredentialStore.h"

namespace fs = std::filesystem;

namespace loomwright {
namespace {

// The texts of the portable copy and the credential import.
const QString copyWithoutKeysTitle = QStringLiteral("No service connections to include");
const QString copyWithoutKeysMessage = QStringLiteral(
    "No Cloudflare, Unsplash or Pexels credentials are saved on this computer. The portable copy can still include "
    "the complete site project.");
constexpr const char* copyPasswordTitle = "Protect the Portable Copy";
constexpr const char* copyPasswordMessage =
    "Choose a password for the encrypted service connections. You will enter it when the copy is first opened on "
    "another computer.";
const QString copyPanelTitle = QStringLiteral("Create Portable Site Copy");
const QString copyPanelMessage = QStringLiteral(
    "Create one complete copy for another computer, including content, media, themes, settings, history, Build and "
    "encrypted service connections.");
constexpr const char* copiedWithKeysMessage =
    "The complete project and its password-encrypted service connections are ready to move. Loomwright will offer "
    "to restore the connections when the copy is opened on another computer.";
constexpr const char* copiedWithoutKeysMessage =
    "The complete project is ready to move. No service connections were available to include.";
constexpr const char* importPasswordTitle = "Import Service Credentials";
constexpr const char* importPasswordMessage =
    "Enter the password used when this site copy was created. Credentials will be stored in this computer’s "
    "keyring.";

QString qstring(const std::string& text) { return QString::fromStdString(text); }

// User-perceived characters, as a person counts them.
int graphemeCount(const QString& text) {
    // QString::size would count UTF-16 units, so one emoji could pass for two or more characters.
    // The finder starts at 0 and stops once per grapheme: "ab" gives 1, 2 and then -1, a count of
    // 2, and an empty text gives 0.
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (boundaries.toNextBoundary() != -1) ++count;
    return count;
}

}  // namespace

// Asks again until the answer is acceptable or the person cancels, so a returned password is never
// empty and nullopt always means cancelled. When opening, any text that is not empty is accepted,
// because only decrypting can tell whether it is the right one.
std::optional<std::string> AppModel::requestCredentialPassword(const std::string& title, const std::string& message,
                                                               CredentialPasswordUse use) {
    const bool sealing = use == CredentialPasswordUse::sealing;
    const AlertRequest::TextField field{.placeholder = QStringLiteral("Password"), .width = 360, .secure = true};
    // The prompt is modal and the window's alert is not: a refusal is its own modal alert,
    // read before the prompt asks again, so that it never hides behind the prompt.
    const auto refuse = [this](const char* refusalTitle, const char* refusalMessage) {
        services_.interaction->runAlert({.style = AlertRequest::Style::warning,
                                         .message = QString::fromUtf8(refusalTitle),
                                         .informativeText = QString::fromUtf8(refusalMessage),
                                         .buttons = {QStringLiteral("OK")}});
    };
    for (;;) {
        AlertRequest request{
            .message = qstring(title),
            .informativeText = qstring(message),
            .buttons = {sealing ? QStringLiteral("Continue") : QStringLiteral("Import"), QStringLiteral("Cancel")},
            .textField = field};
        // A mistyped password would seal the copy with something nobody knows, so it is entered
        // twice; when opening, a mistake only costs another try.
        if (sealing) {
            request.secondTextField = field;
            request.secondTextField->placeholder = QStringLiteral("Confirm password");
        }
        const AlertResponse answer = services_.interaction->runAlert(request);
        // Buttons are numbered in the order listed above, so 0 is Continue or Import, and every
        // other result counts as Cancel.
        if (answer.button != 0) return std::nullopt;
        if (answer.text.isEmpty()) {
            refuse("Enter a password", "The password cannot be empty.");
            continue;
        }
        if (!sealing) return answer.text.toStdString();
        // The refusal spells out its own number, so the text and minimumCredentialPasswordLength
        // have to change together.
        if (graphemeCount(answer.text) < minimumCredentialPasswordLength) {
            refuse("Use a longer password",
                   "Choose at least 10 characters so the exported credentials are properly protected.");
            continue;
        }
        // Compared last: a short password is refused for its length even when the two fields also
        // differ.
        if (answer.secondText == answer.text) return answer.text.toStdString();
        refuse("Passwords do not match", "Enter the same password in both fields.");
    }
}

// Every question comes before copyProject, so cancelling any of them leaves no copy behind; the
// save made at the start stays.
void AppModel::createPortableCopy() {
    if (!site_ || !projectURL_) return;
    // A failed save has shown its alert; the copy then takes the folder as it stands.
    saveProject();

    // One snapshot decides both whether a password is asked for and what is sealed, so the two
    // cannot disagree if the model's keys change while a dialog is open.
    const PortableServiceCredentials keys = portableServiceCredentials();
    std::optional<std::string> password;
    if (keys.isEmpty()) {
        const AlertResponse answer = services_.interaction->runAlert(
            {.message = copyWithoutKeysTitle,
             .informativeText = copyWithoutKeysMessage,
             .buttons = {QStringLiteral("Create Copy"), QStringLiteral("Cancel")}});
        if (answer.button != 0) return;
    } else {
        password = requestCredentialPassword(copyPasswordTitle, copyPasswordMessage, CredentialPasswordUse::sealing);
        if (!password) return;
    }

    const std::optional<fs::path> chosen = services_.interaction->runSavePanel(
        {.title = copyPanelTitle,
         .message = copyPanelMessage,
         .proposedName = qstring(site_->title + " Portable.loomwright")});
    if (!chosen || chosen->empty()) return;
    // A password exists only when there were keys to protect, so keys and password are passed on
    // together or not at all.
    const bool sealed = password.has_value();
    copyProject(*projectURL_, *chosen, sealed ? std::optional(keys) : std::nullopt, std::move(password),
                "Portable copy created", sealed ? copiedWithKeysMessage : copiedWithoutKeysMessage);
}

// Offers the import only while the model holds none of the three keys: a single Pexels key is
// enough to keep the question away, and the import then has to be started explicitly.
void AppModel::offerCredentialImportIfNeeded(const fs::path& from) {
    if (!PortableServiceCredentialStore::exists(from)) return;
    if (credentialImportPromptedProjectURL_ == from) return;
    if (!cloudflareAPIToken_.empty() || !unsplashAccessKey_.empty() || !pexelsAPIKey_.empty()) return;
    // Set before the question, so that "Not Now" counts as an answer too. Only the latest folder
    // is remembered: after offers for A and then B, opening A asks again.
    credentialImportPromptedProjectURL_ = from;
    const AlertResponse answer = services_.interaction->runAlert(
        {.message = QStringLiteral("Set up services on this computer?"),
         .informativeText = QStringLiteral(
             "This site copy contains password-encrypted Cloudflare and photo-service credentials. Import them "
             "into this computer’s keyring to continue without setting up each service again."),
         .buttons = {QStringLiteral("Import Credentials…"), QStringLiteral("Not Now")}});
    if (answer.button == 0) importPortableServiceCredentials();
}

void AppModel::importPortableServiceCredentials() {
    if (!projectURL_ || !PortableServiceCredentialStore::exists(*projectURL_)) {
        setAlertTitle("No encrypted credentials found");
        setAlertMessage("This project does not contain a portable service-credential package.");
        setShowingAlert(true);
        return;
    }
    std::optional<std::string> password =
        requestCredentialPassword(importPasswordTitle, importPasswordMessage, CredentialPasswordUse::opening);
    if (!password) return;

    setIsWorking(true);
    setWorkTitle("Importing service credentials");
    setWorkDetail("Decrypting the portable credential package…");
    // The derivation takes a good fraction of a second: on the worker, never here.
    projectFileWorker_->run<PortableServiceCredentials>(
        [folder = *projectURL_, password = std::move(*password)] {
            return PortableServiceCredentialStore::read(folder, password);
        },
        this, [this](JobOutcome<PortableServiceCredentials> outcome) {
            // Stays false both when the package could not be read and when the keyring refused a
            // key, so either way ends in the question below.
            bool imported = false;
            if (!outcome.error) {
                try {
                    importServiceCredentials(*outcome.value);
                    imported = true;
                } catch (const KeychainError&) {
                    // Told below with every other failure, in one text.
                }
            }
            // The work state is cleared before any alert, since the modal one below would
            // otherwise hold it on screen until answered.
            setIsWorking(false);
            setWorkTitle("");
            setWorkDetail("");
            if (imported) {
                setAlertTitle("Services are ready");
                setAlertMessage(
                    "The encrypted credentials were imported into this computer’s keyring. The encrypted package "
                    "remains in the project so it can also be used on another computer.");
                setShowingAlert(true);
                return;
            }
            const AlertResponse answer = services_.interaction->runAlert(
                {.style = AlertRequest::Style::warning,
                 .message = QStringLiteral("Could not import credentials"),
                 .informativeText =
                     QStringLiteral("The password may be incorrect, or the encrypted package may be damaged."),
                 .buttons = {QStringLiteral("Try Again"), QStringLiteral("Cancel")}});
            // Starts from the beginning, with the package looked up and the password asked for
            // again, as the failed one is not kept.
            if (answer.button == 0) importPortableServiceCredentials();
        });
}

// A KeychainError passes through to the caller and ends the loop. If the second key fails, the
// Cloudflare token is already in the keyring and the model, and the Pexels key is not tried.
void AppModel::importServiceCredentials(const PortableServiceCredentials& credentials) {
    // Each row ties a key to its keyring account and its setter, so a further service needs only a
    // row here. The texts are references into the argument, which outlives the table.
    const struct {
        const std::string& text;
        const char* account;
        void (AppModel::*set)(std::string);
    } keys[] = {
        {credentials.cloudflareAPIToken, KeychainStore::cloudflareAccount, &AppModel::setCloudflareAPIToken},
        {credentials.unsplashAccessKey, KeychainStore::unsplashAccount, &AppModel::setUnsplashAccessKey},
        {credentials.pexelsAPIKey, KeychainStore::pexelsAccount, &AppModel::setPexelsAPIKey},
    };
    for (const auto& key : keys) {
        // An empty key in the file leaves this computer's key for that service as it is.
        if (key.text.empty()) continue;
        // The keyring comes first, so that the model never takes on an imported key that could not
        // be stored.
        KeychainStore::storeKey(*services_.keychain, key.text, key.account);
        (this->*key.set)(key.text);
    }
}

// Deletes only the package in the project folder; the keys the model holds stay in use. Without a
// package it returns silently, whereas the import shows an alert.
void AppModel::removePortableServiceCredentials() {
    if (!projectURL_ || !PortableServiceCredentialStore::exists(*projectURL_)) return;
    const AlertResponse answer = services_.interaction->runAlert(
        {.style = AlertRequest::Style::warning,
         .message = QStringLiteral("Remove encrypted credentials from this project?"),
         .informativeText = QStringLiteral("Credentials already stored in this computer’s keyring are not affected."),
         .buttons = {QStringLiteral("Remove Package"), QStringLiteral("Cancel")}});
    if (answer.button != 0) return;
    try {
        PortableServiceCredentialStore::remove(*projectURL_);
    } catch (const std::exception& failure) {
        setAlertTitle("Could not remove credentials");
        setAlertMessage(failure.what());
        setShowingAlert(true);
    }
}

}  // namespace loomwright
