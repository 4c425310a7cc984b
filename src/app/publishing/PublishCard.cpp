/*
 * Builds a card of widgets once, then changes only their texts, colours and visibility to follow
 * the model. Five model signals lead to refresh(), which reads the site, the last build and
 * whether publishing is possible. The badge's elapsed time also ages without a model change, so
 * refresh() arms a single-shot timer through scheduleClockTick(), and its timeout calls refresh()
 * again. Hiding the card breaks that loop and showing it starts it anew. elapsedText() and
 * untilElapsedTextChanges() choose their unit from the same table, which keeps the text and the
 * wait for its next change in step.
 */
#include "app/publishing/PublishCard.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include "app/model/AppModel.h"
#include "app/publishing/PublishResultView.h"
#include "app/widgets/CapsuleLabel.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"
#include "core/content/SitePublishing.h"

namespace loomwright {
namespace {

// One line of a symbol and a text, in one colour.
QWidget* symbolLine(const char* name, std::string_view symbol, const QString& text, const QColor& colour,
                    QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setObjectName(QString::fromLatin1(name));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    auto* icon = new QLabel(line);
    Symbols::apply(icon, symbol, 12, colour);
    row->addWidget(icon);
    auto* label = new QLabel(text, line);
    label->setObjectName(QStringLiteral("text"));
    label->setFont(TextStyles::caption());
    label->setWordWrap(true);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
    // The stretch gives the text all the width the symbol leaves, and word wrap breaks it within
    // that.
    row->addWidget(label, 1);
    return line;
}

}  // namespace

PublishCard::PublishCard(AppModel& model, std::function<void()> openSettings, std::function<Date()> now,
                         QWidget* parent)
    : QWidget(parent), model_(model), openSettings_(std::move(openSettings)), now_(std::move(now)) {
    setObjectName(QStringLiteral("publishSummary"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    auto* cloud = new QLabel(this);
    Symbols::apply(cloud, "cloud", 16);
    heading->addWidget(cloud);
    auto* title = new QLabel(QStringLiteral("Cloudflare"), this);
    title->setObjectName(QStringLiteral("cardTitle"));
    title->setFont(TextStyles::headline());
    heading->addWidget(title);
    heading->addStretch(1);
    status_ = new CapsuleLabel(8, 5, this);
    status_->setObjectName(QStringLiteral("publishStatus"));
    status_->setFont(TextStyles::scaled(10.5, QFont::Medium));
    heading->addWidget(status_);
    column->addLayout(heading);

    link_ = new QLabel(this);
    link_->setObjectName(QStringLiteral("websiteLink"));
    link_->setTextFormat(Qt::RichText);
    link_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The handler ignores the link it is passed and asks the model to open the site, so the href
    // in the label does not decide what opens.
    connect(link_, &QLabel::linkActivated, this, [this] { model_.openPublishedWebsite(); });
    column->addWidget(link_);
    readiness_ = new QLabel(this);
    readiness_->setObjectName(QStringLiteral("publishReadiness"));
    readiness_->setWordWrap(true);
    TextStyles::setSecondary(readiness_);
    column->addWidget(readiness_);
    openSettingsButton_ = new QPushButton(QStringLiteral("Open Settings"), this);
    openSettingsButton_->setObjectName(QStringLiteral("openSettings"));
    openSettingsButton_->setAutoDefault(false);
    connect(openSettingsButton_, &QPushButton::clicked, this, [this] {
        if (openSettings_) openSettings_();
    });
    column->addWidget(openSettingsButton_, 0, Qt::AlignLeft);

    buildSize_ = new QLabel(this);
    buildSize_->setObjectName(QStringLiteral("buildSize"));
    buildSize_->setFont(TextStyles::caption());
    TextStyles::setSecondary(buildSize_);
    column->addWidget(buildSize_);
    reminder_ = symbolLine("buildReminder", "arrow.triangle.2.circlepath",
                           QStringLiteral("Your latest changes will be included when you publish."),
                           TextStyles::orange(), this);
    column->addWidget(reminder_);

    publishedVersions_ = new QToolButton(this);
    publishedVersions_->setText(QStringLiteral("Published Versions…"));
    publishedVersions_->setObjectName(QStringLiteral("publishedVersions"));
    publishedVersions_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    publishedVersions_->setFont(TextStyles::callout());
    Symbols::apply(publishedVersions_, "clock.arrow.circlepath");
    connect(publishedVersions_, &QToolButton::clicked, this, [this] { model_.openDeployments(); });
    column->addWidget(publishedVersions_);

    // The braced list needs one common type, so a signal with other parameters has to be connected
    // on its own. Changes the model reports as body-only are skipped, whichever of these signals
    // brings them.
    for (auto signal : {&AppModel::siteChanged, &AppModel::buildNeedsUpdateChanged, &AppModel::isWorkingChanged,
                        &AppModel::cloudflareAPITokenChanged, &AppModel::lastBuildReportChanged}) {
        connect(&model_, signal, this, [this] {
            if (!model_.isBodyOnlyChange()) refresh();
        });
    }
    // Armed by each refresh for the moment the badge's text next changes, while the card shows.
    clockTick_ = new QTimer(this);
    clockTick_->setObjectName(QStringLiteral("elapsedTimeTick"));
    // Each timeout leads to a refresh that works out a new wait, since the waits differ: a second
    // at first, up to a day later.
    clockTick_->setSingleShot(true);
    // Qt's default coarse timer may be off by about 5 percent, some 3 seconds on a one-minute
    // wait, and could fire before the text is due to change.
    clockTick_->setTimerType(Qt::PreciseTimer);
    connect(clockTick_, &QTimer::timeout, this, [this] { refresh(); });
    refresh();
}

// No tick runs while the card is hidden, so the badge may be out of date by now. The widget
// already counts as visible here, which lets this refresh arm the timer.
void PublishCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void PublishCard::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    clockTick_->stop();
}

namespace {

// The units the elapsed time is said in, largest first, each with its length in seconds.
struct ElapsedUnit {
    double seconds;
    URelativeDateTimeUnit unit;
};

// Keep the order from largest to smallest: the search takes the first unit that fits, and the wait
// looks at the entry before the chosen one for the next larger unit. Months count as 30 days and
// years as 365.
constexpr ElapsedUnit elapsedUnits[] = {
    {365.0 * 86400, UDAT_REL_UNIT_YEAR}, {30.0 * 86400, UDAT_REL_UNIT_MONTH}, {7.0 * 86400, UDAT_REL_UNIT_WEEK},
    {86400, UDAT_REL_UNIT_DAY},          {3600, UDAT_REL_UNIT_HOUR},          {60, UDAT_REL_UNIT_MINUTE},
    {1, UDAT_REL_UNIT_SECOND},
};

// The index of the largest unit that is at least one; seconds below a second.
std::size_t elapsedUnitIndex(double seconds) {
    // For 90 seconds the first entry not above it is the minute, index 5; exactly 3600 seconds
    // already gives the hour, index 4.
    for (std::size_t index = 0; index < std::size(elapsedUnits); ++index) {
        if (seconds >= elapsedUnits[index].seconds) return index;
    }
    return std::size(elapsedUnits) - 1;
}

}  // namespace

QString PublishCard::elapsedText(Date since, Date now) {
    using namespace std::chrono;
    // A date still ahead of `now`, as after the clock was set back, counts as zero seconds.
    const double seconds = std::max<double>(0, duration_cast<duration<double>>(now - since).count());
    const ElapsedUnit& chosen = elapsedUnits[elapsedUnitIndex(seconds)];
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icu::Locale::getDefault(), nullptr, UDAT_STYLE_LONG,
                                             UDISPCTX_CAPITALIZATION_FOR_STANDALONE, status);
    icu::UnicodeString text;
    // A negative offset makes ICU word it as past. With 150 seconds the unit is the minute, 2.5 is
    // floored to 2, and -2 reads "2 minutes ago" in English. If ICU reports an error, here or in
    // building the formatter, the result is an empty string.
    if (U_SUCCESS(status)) formatter.formatNumeric(-std::floor(seconds / chosen.seconds), chosen.unit, text, status);
    if (U_FAILURE(status)) return {};
    // Both sides hold UTF-16, so the units are copied as they are; the length is passed because
    // ICU's buffer need not end in a zero.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

std::chrono::milliseconds PublishCard::untilElapsedTextChanges(Date since, Date now) {
    using namespace std::chrono;
    const milliseconds elapsed = duration_cast<milliseconds>(now - since);
    // A time still to come reads "0 seconds" until a second after it.
    if (elapsed < 0ms) return -elapsed + 1s;
    const double seconds = duration_cast<duration<double>>(elapsed).count();
    const std::size_t index = elapsedUnitIndex(seconds);
    const double unit = elapsedUnits[index].seconds;
    // The next whole multiple of the unit: at 150 seconds this is 180, a wait of 30 seconds.
    double next = (std::floor(seconds / unit) + 1) * unit;
    // Larger units are not all multiples of smaller ones. At 29 days the text says 4 weeks and the
    // next whole week is day 35, but from day 30 on it says one month, so the wait ends there.
    if (index > 0) next = std::min(next, elapsedUnits[index - 1].seconds);
    // The cast cuts off fractions of a millisecond, so the one added below carries the tick past
    // the boundary instead of just short of it.
    const auto remaining = duration_cast<milliseconds>(duration<double>(next - seconds));
    // Rounding never leaves a wait of nothing, and a day's wait is read again then.
    return std::clamp<milliseconds>(remaining + 1ms, 1ms, 24h);
}

// Without a date the badge text is fixed, and a hidden card needs no ticks. The refresh in the
// constructor also ends here, as the card is not yet visible.
void PublishCard::scheduleClockTick(std::optional<Date> publishedAt, Date now) {
    if (!publishedAt || !isVisible()) {
        clockTick_->stop();
        return;
    }
    // Starting a running timer restarts it, so however often the model changes, one tick is
    // pending at most.
    clockTick_->start(untilElapsedTextChanges(*publishedAt, now));
}

void PublishCard::refresh() {
    const std::optional<LoomwrightSite>& site = model_.site();
    const bool canPublish = model_.canPublish();

    const std::optional<Date> publishedAt = site ? site->cloudflare.lastPublishedAt : std::nullopt;
    // One reading of the clock serves both the wait and the text; an empty `now_` falls back to
    // the current date.
    const Date now = now_ ? now_() : currentDate();
    scheduleClockTick(publishedAt, now);
    if (publishedAt) {
        status_->setText(elapsedText(*publishedAt, now));
        status_->setSymbol("checkmark.circle.fill", 11, 5);
        status_->setColours(TextStyles::green(), TextStyles::green(), 0.1);
    } else {
        status_->setText(QStringLiteral("Not published"));
        status_->setSymbol("", 0, 0);
        const QColor secondary = TextStyles::secondary(palette());
        status_->setColours(secondary, palette().color(QPalette::WindowText), 0.08);
    }
    // A site published before keeps its badge even if publishing is no longer possible; one never
    // published shows it only while publishing is possible.
    status_->setVisible(site && (publishedAt || canPublish));

    const std::optional<std::string> address = site ? SitePublishing::websiteURL(*site) : std::nullopt;
    link_->setVisible(address.has_value());
    if (address) {
        // The two-argument form of arg() fills both places in one pass, so a percent escape such
        // as "%2F" in the address is not taken for a placeholder. Escaping keeps the address from
        // being read as markup.
        link_->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                           .arg(QString::fromStdString(*address).toHtmlEscaped(),
                                PublishResultView::linkText(*address).toHtmlEscaped()));
    }
    // An address takes the place of this line and of the settings button. Without one, the line
    // says either that the site is ready or what to add, and the button appears only in the second
    // case.
    readiness_->setVisible(!address);
    openSettingsButton_->setVisible(!address && !canPublish);
    readiness_->setText(canPublish ? QStringLiteral("Ready to build and publish this site.")
                                   : QStringLiteral("Add the Cloudflare project and API token in Settings."));

    const auto& build = model_.lastBuildReport();
    buildSize_->setVisible(build.has_value());
    if (build) {
        buildSize_->setText(QStringLiteral("%1 files · %2 published entries")
                                .arg(qlonglong(build->filesWritten))
                                .arg(qlonglong(build->publishedEntries)));
    }
    reminder_->setVisible(model_.buildNeedsUpdate());
    publishedVersions_->setVisible(canPublish);
}

}  // namespace loomwright
