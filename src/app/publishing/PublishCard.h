#pragma once

#include <chrono>
#include <functional>
#include <optional>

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
// model; while it shows, the elapsed time of the badge is read again whenever its text
// would change.
class PublishCard : public QWidget {
    Q_OBJECT

public:
    // `openSettings` brings up the settings window; `now` reads the wall clock.
    PublishCard(AppModel& model, std::function<void()> openSettings, std::function<Date()> now,
                QWidget* parent = nullptr);

    // The time from `since` to `now` as the locale says it ("5 minutes ago"), through ICU, in
    // the largest unit that is at least one.
    static QString elapsedText(Date since, Date now);
    // How long from `now` until `elapsedText(since, …)` reads otherwise: the next whole
    // unit, or the next larger unit, whichever comes first.
    static std::chrono::milliseconds untilElapsedTextChanges(Date since, Date now);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void scheduleClockTick(std::optional<Date> publishedAt, Date now);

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
