/*
 * Builds a warning with three choices, opens it without blocking and returns while it is still on
 * screen. The answer arrives later through the button and finished signals, which act on the
 * model. The alert deletes itself on closing, so a caller must not use the returned pointer after
 * that.
 */
#include "app/publishing/OversizedPublishFileAlert.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "app/model/AppModel.h"
#include "app/platform/AlertText.h"
#include "app/widgets/QtText.h"

namespace loomwright {

QMessageBox* presentOversizedPublishFileAlert(AppModel& model, QWidget* parent) {
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("A file is too large to publish"),
                                  QStringLiteral("A file is too large to publish"), QMessageBox::NoButton, parent);
    alert->setObjectName(QStringLiteral("oversizedPublishFile"));
    alert->setInformativeText(QString::fromStdString(model.oversizedPublishFileMessage()));
    showPlainText(*alert);
    giveAlertReadingWidth(*alert);
    QPushButton* reveal = alert->addButton(QStringLiteral("Show in File Manager"), QMessageBox::ActionRole);
    reveal->setObjectName(QStringLiteral("showInFileManager"));
    QPushButton* skip = alert->addButton(QStringLiteral("Publish Without This File"), QMessageBox::DestructiveRole);
    skip->setObjectName(QStringLiteral("publishWithoutThisFile"));
    QPushButton* cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Cancel"));
    // Return reveals the file and Escape cancels, so neither key publishes anything.
    alert->setDefaultButton(reveal);
    alert->setEscapeButton(cancel);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // The alert stays open across turns of the event loop, so the model could be destroyed first;
    // the guarded pointer then turns null and the handlers do nothing.
    QPointer<AppModel> guarded(&model);
    QObject::connect(alert, &QMessageBox::buttonClicked, alert, [guarded, reveal, skip](QAbstractButton* button) {
        if (!guarded) return;
        guarded->setShowingOversizedPublishFile(false);
        if (button == reveal) guarded->revealOversizedPublishFile();
        if (button == skip) guarded->publishWithoutOversizedFile();
    });
    // Runs however the alert closes, so the flag is lowered even when no button was clicked. After
    // a click it only repeats the call.
    QObject::connect(alert, &QDialog::finished, alert, [guarded] {
        if (guarded) guarded->setShowingOversizedPublishFile(false);
    });
    alert->open();
    return alert;
}

}  // namespace loomwright
