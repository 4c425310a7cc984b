/*
 * Looks for a newer version, offers it and installs it. The network and installation work runs on
 * the global thread pool, using values copied from the model, and each outcome is queued back to
 * the main thread, where the model's state is changed. A manual check that finds an update goes
 * straight on to the question, while an automatic one only records it. Two flags, one for a
 * running check and one for a running installation, keep the steps from overlapping.
 */
#include "app/model/AppModel.h"

#include <exception>
#include <memory>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include "app/model/UpdateInstaller.h"
#include "app/model/UserInteraction.h"
#include "app/model/Workspace.h"
#include "core/services/Updater.h"
#include "core/support/HttpClient.h"
#include "core/support/LoomwrightError.h"

namespace loomwright {

namespace {

QString qstring(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// What the installation in the background hands back to the main thread.
struct Installation {
    // Null when the installation threw; `error` then holds the reason.
    std::shared_ptr<UpdateInstaller::PendingSwap> swap;
    std::string error;
};

// On the main thread, whether or not the model still stands: a started swap quits the
// program, unless a window stays open because its project could not be saved.
void finishInstallation(QPointer<AppModel> model, const std::shared_ptr<UpdateInstaller>& installer,
                        const Installation& installation) {
    // The swap is tested first, so a null installer, which can only come with a failed
    // installation, is never called.
    if (installation.swap && installer->closeWindowsAndQuit()) return;
    // Comes before the model test, so that a swap is given up even when the window that asked for
    // it has gone.
    if (installation.swap) installation.swap->abandon();
    if (!model) return;
    model->setIsUpdating(false);
    // A window that could not save shows its own alert already.
    if (installation.swap) return;
    model->setAlertTitle("The update could not be installed");
    model->setAlertMessage(installation.error);
    model->setShowingAlert(true);
}

}  // namespace

struct AppModel::UpdateCheckResult {
    std::optional<UpdateInfo> update;
    std::optional<std::string> error;
};

void AppModel::checkForUpdates(bool manual) {
    // A manual request made during a running check is dropped too, and shows no alert.
    if (isCheckingForUpdate_ || isUpdating_) return;
    setIsCheckingForUpdate(true);
    // Network work runs off the main thread; the result is dropped when the window has gone.
    QThreadPool::globalInstance()->start([model = QPointer<AppModel>(this), manifest = updateManifest_,
                                          installer = services_.updates, manual] {
        auto result = std::make_shared<UpdateCheckResult>();
        try {
            const HttpClient systemSession;
            result->update =
                Updater::check(manifest, Updater::runningVersion, installer ? installer->session() : systemSession);
        } catch (const std::exception& error) {
            result->error = error.what();
        }
        // Posted to the application object, because the model may be deleted before the call is
        // delivered; the guarded pointer is tested only on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [model, result, manual] {
                if (model) model->finishUpdateCheck(*result, manual);
            },
            Qt::QueuedConnection);
    });
}

void AppModel::finishUpdateCheck(const UpdateCheckResult& result, bool manual) {
    setIsCheckingForUpdate(false);
    if (result.error) {
        // A failed automatic check returns here and leaves an update recorded earlier in place.
        if (!manual) return;
        setAlertTitle("Couldn’t check for updates");
        setAlertMessage("Check your internet connection and try again.\n\n" + *result.error);
        setShowingAlert(true);
        return;
    }
    // An empty result also clears an update recorded before.
    setAvailableUpdate(result.update);
    if (!manual) return;
    if (result.update) return promptForUpdate();
    services_.interaction->runAlert(
        {.message = QStringLiteral("You’re up to date"),
         .informativeText =
             QStringLiteral("Brae Loomwright CMS %1 is the latest version.").arg(qstring(Updater::runningVersion))});
}

void AppModel::promptForUpdate() {
    if (!availableUpdate_ || isUpdating_) return;
    // A copy, so that the version asked about is the one installed, even if the recorded update
    // changes meanwhile.
    const UpdateInfo update = *availableUpdate_;
    const AlertResponse answer = services_.interaction->runAlert(
        {.message = QStringLiteral("Brae Loomwright CMS %1 is available").arg(QString::fromStdString(update.version)),
         .informativeText = update.notes.empty()
                                ? QStringLiteral("The app can download the signed update, install it and reopen.")
                                : QString::fromStdString(update.notes),
         .buttons = {QStringLiteral("Update Now"), QStringLiteral("Later")}});
    // Buttons count from 0 in the order listed: 0 is "Update Now", 1 is "Later".
    if (answer.button != 0) return;
    setIsUpdating(true);
    QThreadPool::globalInstance()->start([model = QPointer<AppModel>(this), installer = services_.updates, update] {
        auto installation = std::make_shared<Installation>();
        try {
            // Thrown inside the try, so that a missing installer ends in the same alert as a
            // failed installation.
            if (!installer) throw LoomwrightError("This copy of the program cannot install updates.");
            installation->swap = installer->install(update, {});
        } catch (const std::exception& error) {
            installation->error = error.what();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [model, installer, installation] { finishInstallation(model, installer, *installation); },
            Qt::QueuedConnection);
    });
}

void AppModel::openWebAddress(std::string_view address) { services_.workspace->openURL(std::string(address)); }

}  // namespace loomwright
