#include "model/AppModel.h"

#include <exception>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include "model/UserInteraction.h"
#include "services/Updater.h"
#include "support/HttpClient.h"

namespace loomwright {

struct AppModel::UpdateCheckResult {
    std::optional<UpdateInfo> update;
    std::optional<std::string> error;
};

void AppModel::checkForUpdates(bool manual) {
    if (isCheckingForUpdate_ || isUpdating_) return;
    setIsCheckingForUpdate(true);
    // Network work runs off the main thread; the result is dropped when the window has gone.
    QThreadPool::globalInstance()->start([model = QPointer<AppModel>(this), manifest = updateManifest_, manual] {
        auto result = std::make_shared<UpdateCheckResult>();
        try {
            result->update = Updater::check(manifest, Updater::runningVersion, HttpClient());
        } catch (const std::exception& error) {
            result->error = error.what();
        }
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
        if (!manual) return;
        setAlertTitle("Couldn’t check for updates");
        setAlertMessage("Check your internet connection and try again.\n\n" + *result.error);
        setShowingAlert(true);
        return;
    }
    setAvailableUpdate(result.update);
    if (!manual || result.update) return;
    services_.interaction->runAlert(
        {.message = QStringLiteral("You’re up to date"),
         .informativeText = QStringLiteral("Brae Loomwright CMS %1 is the latest version.")
                                .arg(QString::fromUtf8(Updater::runningVersion.data(),
                                                       static_cast<qsizetype>(Updater::runningVersion.size())))});
}

}  // namespace loomwright
