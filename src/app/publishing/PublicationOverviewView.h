#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include <QColor>
#include <QDialog>

#include "core/publishing/SitePublicationOverview.h"

class QLabel;
class QPushButton;

namespace loomwright {

class AppModel;

// The Publication Overview sheet: the counts of the model's last overview (zeros while it
// has none) as four cards and two boxes of rows, the notices they call for, and the next
// steps: the detailed site check, media housekeeping, the import summary and a build.
// It keeps no state; while the model counts, an overlay covers the whole sheet.
class PublicationOverviewView : public QDialog {
    Q_OBJECT

public:
    PublicationOverviewView(AppModel& model, QWidget* parent = nullptr);

    // The overview shown: the model's, or all zeros.
    SitePublicationOverview overview() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // A row or card that shows one count, kept to be refreshed.
    struct CountView {
        std::int64_t SitePublicationOverview::*count;
        QLabel* value = nullptr;
        QLabel* symbol = nullptr;  // rows only: their label's symbol and title take the colour
        QLabel* title = nullptr;
        std::string_view symbolName;
        QColor colour;  // invalid: the secondary style whatever the count
    };
    struct SwitchView {
        bool SiteDiscoverySettings::*setting;
        QLabel* symbol = nullptr;
        QLabel* title = nullptr;
        QLabel* state = nullptr;
        std::string_view symbolName;
    };

    QWidget* makeContent();
    QWidget* makeCards(QWidget* parent);
    QWidget* makeDiscovery(QWidget* parent);
    QWidget* makeSafety(QWidget* parent);
    QWidget* makeButtons(QWidget* parent);
    QWidget* makeCountRow(const char* name, const QString& title, std::string_view symbol,
                          std::int64_t SitePublicationOverview::*count, QColor colour, QWidget* parent);
    QWidget* makeSwitchRow(const char* name, const QString& title, std::string_view symbol,
                           bool SiteDiscoverySettings::*setting, QWidget* parent);
    QWidget* makeOverlay();
    // Closes the sheet, then runs `followUp` on the next turn of the event loop.
    void closeThen(std::function<void(AppModel&)> followUp);
    void refresh();

    AppModel& model_;
    std::vector<CountView> counts_;
    std::vector<SwitchView> switches_;
    QWidget* scheduledNotice_ = nullptr;
    QWidget* restrictedNotice_ = nullptr;
    QPushButton* importSummary_ = nullptr;
    QPushButton* buildSite_ = nullptr;
    QWidget* overlay_ = nullptr;
};

}  // namespace loomwright
