#pragma once

#include <functional>

#include <QWidget>

#include "core/support/Date.h"

class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

namespace loomwright {

class AppModel;
class CapsuleLabel;

// The preview pane's publishing card: "Cloudflare" with a badge of when the site was last
// published (or "Not published" while publishing is possible), the site's public address
// or what is missing to publish, the size of the last build, a reminder while the build is
// out of date, and the way to the published versions. It keeps no state and follows the
// model; the elapsed time of the badge is read again every minute.
class PublishCard : public QWidget {
    Q_OBJECT

public:
    // `openSettings` brings up the settings window; `now` reads the wall clock.
    PublishCard(AppModel& model, std::function<void()> openSettings, std::function<Date()> now,
                QWidget* parent = nullptr);

    // The time from `since` to `now` as the locale says it ("5 minutes ago"), through ICU, in
    // the largest unit that is at least one.
    static QString elapsedText(Date since, Date now);

private:
    void refresh();

    AppModel& model_;
    std::function<void()> openSettings_;
    std::function<Date()> now_;
    CapsuleLabel* status_ = nullptr;
    QLabel* link_ = nullptr;
    QLabel* readiness_ = nullptr;
    QPushButton* openSettingsButton_ = nullptr;
    QLabel* buildSize_ = nullptr;
    QWidget* reminder_ = nullptr;
    QToolButton* publishedVersions_ = nullptr;
    QTimer* clockTick_ = nullptr;
};

}  // namespace loomwright
