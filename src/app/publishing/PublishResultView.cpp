/*
 * Fills a dialog that reports a finished publication from the model. The constructor builds the
 * widgets, with makeMetrics() and makePills() setting the member pointers that refresh() writes
 * through, so both must run before the first refresh. Later changes to the site, the build report
 * or the publication changes run refresh() again while the dialog exists. The Done button rejects
 * the dialog, while openWebsite() opens the site and accepts it, so the dialog's result tells the
 * two apart.
 */
#include "app/publishing/PublishResultView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/widgets/CapsuleLabel.h"
#include "app/widgets/RoundedPanel.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"
#include "core/content/SitePublishing.h"

namespace loomwright {
namespace {

// One metric tile: the value in the locale's digits, its label below.
QWidget* metricTile(const char* name, const QString& label, QLabel*& value, QWidget* parent) {
    auto* tile = new QWidget(parent);
    tile->setObjectName(QString::fromLatin1(name));
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    // `value` refers to the caller's member pointer, so this assignment hands out the label that
    // refresh() fills later; the tile owns it.
    value = new QLabel(tile);
    value->setObjectName(QStringLiteral("value"));
    value->setFont(TextStyles::scaled(15, QFont::Bold));
    value->setAlignment(Qt::AlignHCenter);
    column->addWidget(value);
    auto* caption = new QLabel(label, tile);
    caption->setFont(TextStyles::caption());
    caption->setAlignment(Qt::AlignHCenter);
    TextStyles::setSecondary(caption);
    column->addWidget(caption);
    return tile;
}

// Shows a count and its word, such as "3 new". A zero stays visible as "0 new", but in the
// secondary colour and with 0.05 in place of 0.11. The digits are plain, unlike the metric tiles:
// 1234 has no group separator here.
void showPill(CapsuleLabel* pill, std::int64_t count, const char* word, const QColor& colour) {
    pill->setText(QString::number(count) + QLatin1Char(' ') + QString::fromLatin1(word));
    if (count != 0) pill->setColours(colour, colour, 0.11);
    else pill->setColours(TextStyles::secondary(pill->palette()), colour, 0.05);
}

}  // namespace

PublishResultView::PublishResultView(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("publishResult"));
    setWindowTitle(QStringLiteral("Website Published"));
    // With the width fixed, the adjustSize() in refresh() can change only the height, which stays
    // at 350 or more.
    setFixedWidth(500);
    setMinimumHeight(350);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(30, 30, 30, 30);
    column->setSpacing(22);
    column->setAlignment(Qt::AlignHCenter);

    auto* symbol = new QLabel(this);
    symbol->setObjectName(QStringLiteral("resultSymbol"));
    symbol->setAlignment(Qt::AlignCenter);
    Symbols::apply(symbol, "checkmark.circle.fill", 54, TextStyles::green());
    column->addWidget(symbol);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(7);
    auto* title = new QLabel(QStringLiteral("Website Published"), this);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(TextStyles::scaled(22, QFont::Bold));
    title->setAlignment(Qt::AlignHCenter);
    texts->addWidget(title);
    auto* subtitle = new QLabel(QStringLiteral("The latest public version of your site is online."), this);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    subtitle->setAlignment(Qt::AlignHCenter);
    TextStyles::setSecondary(subtitle);
    texts->addWidget(subtitle);
    column->addLayout(texts);

    link_ = new QLabel(this);
    link_->setObjectName(QStringLiteral("websiteLink"));
    link_->setFont(TextStyles::headline());
    link_->setAlignment(Qt::AlignHCenter);
    link_->setTextFormat(Qt::RichText);
    link_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The link opens the site and leaves the sheet up; only its two buttons close it.
    connect(link_, &QLabel::linkActivated, this, [this] { model_.openPublishedWebsite(); });
    column->addWidget(link_);

    column->addWidget(makeMetrics());
    column->addWidget(makePills(), 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("Done"));
    // Push buttons in a dialog are auto-default unless told otherwise, and a focused Done would
    // then take over Enter from Open Website, the default button.
    done->setAutoDefault(false);
    connect(done, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(done);
    buttons->addStretch(1);
    openWebsite_ = new QPushButton(QStringLiteral("Open Website"), this);
    openWebsite_->setObjectName(QStringLiteral("openWebsite"));
    Symbols::apply(openWebsite_, "safari");
    openWebsite_->setDefault(true);
    connect(openWebsite_, &QPushButton::clicked, this, [this] { openWebsite(); });
    buttons->addWidget(openWebsite_);
    column->addLayout(buttons);

    for (auto signal : {&AppModel::siteChanged, &AppModel::lastBuildReportChanged, &AppModel::publicationChangesChanged})
        connect(&model_, signal, this, [this] { refresh(); });
    // The signals report only later changes, so the first contents have to be read here.
    refresh();
}

// Shortens an address to its host for display, leaving out scheme, port and path. Text without a
// scheme is parsed by QUrl as a path, so its host is empty and the whole text is shown instead.
// PublishCard uses this for its link too.
QString PublishResultView::linkText(const std::string& address) {
    const QUrl url(QString::fromStdString(address));
    return url.host().isEmpty() ? QString::fromStdString(address) : url.host();
}

QWidget* PublishResultView::makeMetrics() {
    metrics_ = new RoundedPanel({.radius = 12, .fill = RoundedPanel::role(QPalette::Button)}, this);
    metrics_->setObjectName(QStringLiteral("metrics"));
    auto* row = new QHBoxLayout(metrics_);
    row->setContentsMargins(0, 14, 0, 14);
    row->setSpacing(0);
    // This tile and the one after the divider have the same stretch, so they share the width that
    // the divider leaves.
    row->addWidget(metricTile("publishedEntries", QStringLiteral("Published entries"), publishedEntries_, metrics_), 1);
    auto* divider = new QFrame(metrics_);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(42);
    row->addWidget(divider, 0, Qt::AlignVCenter);
    row->addWidget(metricTile("uploadedFiles", QStringLiteral("Uploaded files"), uploadedFiles_, metrics_), 1);
    return metrics_;
}

QWidget* PublishResultView::makePills() {
    auto* pills = new QWidget(this);
    pills->setObjectName(QStringLiteral("changes"));
    auto* row = new QHBoxLayout(pills);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Each pair holds the address of a member pointer, so the loop sets added_, changed_ and
    // removed_ themselves. The order of the pairs is the order on screen.
    for (auto [pill, name] : {std::pair{&added_, "addedFiles"}, std::pair{&changed_, "changedFiles"},
                              std::pair{&removed_, "removedFiles"}}) {
        *pill = new CapsuleLabel(9, 5, pills);
        (*pill)->setObjectName(QString::fromLatin1(name));
        (*pill)->setFont(TextStyles::scaled(10.5, QFont::Medium));
        row->addWidget(*pill);
    }
    return pills;
}

void PublishResultView::refresh() {
    const std::optional<std::string> address =
        model_.site() ? SitePublishing::websiteURL(*model_.site()) : std::nullopt;
    // Without a site or an address for it, the link and the button that would open it both go, and
    // Done remains.
    link_->setVisible(address.has_value());
    openWebsite_->setVisible(address.has_value());
    if (address) {
        link_->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                           .arg(QString::fromStdString(*address).toHtmlEscaped(), linkText(*address).toHtmlEscaped()));
    }
    const auto& build = model_.lastBuildReport();
    // Without a build report the whole panel is hidden, so old numbers left in its labels are not
    // seen.
    metrics_->setVisible(build.has_value());
    if (build) {
        const QLocale locale;
        publishedEntries_->setText(locale.toString(qlonglong(build->publishedEntries)));
        uploadedFiles_->setText(locale.toString(qlonglong(build->filesWritten)));
    }
    const PublicationChanges& changes = model_.publicationChanges();
    showPill(added_, changes.added, "new", TextStyles::green());
    showPill(changed_, changes.changed, "changed", TextStyles::orange());
    showPill(removed_, changes.removed, "removed", TextStyles::red());
    // Comes last, because the link, the button and the metrics may just have appeared or gone, and
    // the height has to follow what is now visible.
    adjustSize();
}

// Does what the link does and then closes the dialog as accepted.
void PublishResultView::openWebsite() {
    model_.openPublishedWebsite();
    accept();
}

}  // namespace loomwright
