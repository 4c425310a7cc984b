/*
 * Presents the counts and settings of a site before it is built, with buttons for the follow-up
 * tasks. The make functions create the widgets once and record, in two lists, which field of the
 * overview or the discovery settings belongs to which labels. refresh() walks those lists to fill
 * in texts and colours, so a new row needs an entry but no update code of its own. The constructor
 * must finish the content and the overlay before the first refresh(), which uses their pointers
 * unchecked. Follow-up sheets open only after this one has closed, while Build Site calls the
 * model directly.
 */
#include "app/publishing/PublicationOverviewView.h"

#include <algorithm>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/widgets/ActivitySpinner.h"
#include "app/widgets/Divider.h"
#include "app/widgets/ProminentButton.h"
#include "app/widgets/RoundedPanel.h"
#include "app/widgets/SheetHeader.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"
#include "app/widgets/WrappingLine.h"

namespace loomwright {
namespace {

// The cast picks one QString::number overload, whatever type std::int64_t is on the platform. The
// digits carry no group separators: 1234 stays "1234".
QString countText(std::int64_t count) { return QString::number(qlonglong(count)); }

// Changes the one role a label draws its text with and keeps the rest of its palette.
void setColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// The window's background at 94 %, over the whole sheet while the counts are computed.
class LoadingOverlay : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The colour is read at each paint, so the veil follows a change of palette.
        QColor veil = palette().color(QPalette::Window);
        veil.setAlphaF(0.94f);
        painter.fillRect(rect(), veil);
    }
};

// A notice: its symbol beside a line that wraps where the sheet is narrow.
QWidget* notice(const char* name, std::string_view symbol, const QString& text, QWidget* container) {
    // The row layout is installed on the container the caller passes in, which must not have a
    // layout yet. The same container is returned, and callers then set the margins through its
    // layout.
    auto* row = new QHBoxLayout(container);
    row->setSpacing(8);
    auto* symbolLabel = new QLabel(container);
    Symbols::apply(symbolLabel, symbol, 16, TextStyles::secondary(container->palette()));
    row->addWidget(symbolLabel, 0, Qt::AlignTop);
    auto* line = new WrappingLine(text, container);
    line->setFont(TextStyles::callout());
    TextStyles::setSecondary(line);
    row->addWidget(line, 1);
    container->setObjectName(QString::fromLatin1(name));
    return container;
}

}  // namespace

PublicationOverviewView::PublicationOverviewView(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("publicationOverview"));
    setWindowTitle(QStringLiteral("Publication Overview"));
    setMinimumSize(760, 570);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeSheetHeader(this, "checklist", QStringLiteral("Publication Overview"),
                                      QStringLiteral("Everything worth reviewing before Build or Publish.")));
    column->addWidget(Divider::horizontal(this));
    // The result is in fact the QScrollArea, and the cast in the height calculation below depends
    // on that.
    QWidget* content = makeContent();
    column->addWidget(content, 1);
    // Made after the content so that it starts above it in the stacking order.
    overlay_ = makeOverlay();
    // Tall enough for every part, notices and buttons included, where the window has the
    // room: the buttons then need no scrolling to be found.
    const int wanted = 64 + 1 + static_cast<QScrollArea*>(content)->widget()->sizeHint().height() + 24;
    // Without a parent the room is 0, which leaves the minimum in the next line to decide the
    // height.
    const int room = parent ? parent->window()->height() - 40 : 0;
    // With a parent window 900 high the room is 860, so content wanting 1000 gets 860 and scrolls.
    // A parent 600 high gives 560, which is raised to 650.
    resize(820, std::max(650, std::min(wanted, room)));

    // The dialog is the context object, so these connections end with it even though the model
    // lives on.
    for (auto signal : {&AppModel::publicationOverviewChanged, &AppModel::isLoadingPublicationOverviewChanged}) {
        connect(&model_, signal, this, [this] { refresh(); });
    }
    connect(&model_, &AppModel::siteChanged, this, [this] {
        if (!model_.isBodyOnlyChange()) refresh();
    });
    refresh();
}

// Substitutes a default overview while the model has none, so refresh() can read the fields
// without a check.
SitePublicationOverview PublicationOverviewView::overview() const {
    return model_.publicationOverview().value_or(SitePublicationOverview{});
}

QWidget* PublicationOverviewView::makeContent() {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("overviewScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, which is what lets the notices wrap. With the
    // horizontal bar switched off, text that did not wrap could not be scrolled to.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(20);
    column->addWidget(makeCards(content));
    column->addWidget(makeDiscovery(content));
    column->addWidget(makeSafety(content));

    auto* scheduled = new RoundedPanel({.radius = 11, .fill = [](const QPalette&) {
                                            QColor fill = TextStyles::blue();
                                            fill.setAlphaF(0.08f);
                                            return fill;
                                        }},
                                       content);
    // Both notices are kept as members because refresh() shows each one only while its count is
    // above zero.
    scheduledNotice_ = notice("scheduledNotice", "calendar.badge.clock",
                              QStringLiteral("Scheduled articles go online only after their publication date and the "
                                             "next Build or Publish. Automatic publishing can be added later."),
                              scheduled);
    // The layout exists only once notice() has run, so the margins are set afterwards. The tinted
    // panel needs padding, while the plain notice below it gets none.
    scheduled->layout()->setContentsMargins(14, 14, 14, 14);
    column->addWidget(scheduledNotice_);
    restrictedNotice_ = notice(
        "restrictedNotice", "lock.shield",
        QStringLiteral("Restricted content is kept in the project and excluded from the generated public website."),
        new QWidget(content));
    restrictedNotice_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(restrictedNotice_);
    column->addWidget(makeButtons(content));
    column->addStretch(1);
    // The content gets its layout before it is handed over, as QScrollArea requires, and from then
    // on belongs to the scroll area.
    scroll->setWidget(content);
    return scroll;
}

QWidget* PublicationOverviewView::makeCards(QWidget* parent) {
    auto* cards = new QWidget(parent);
    auto* row = new QHBoxLayout(cards);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Each entry ties a card to a field through a pointer to member, so the card holds no number
    // itself and refresh() can read the field from any overview.
    const struct {
        const char* name;
        const char* title;
        std::int64_t SitePublicationOverview::*count;
        const char* symbol;
        QColor tint;
    } table[] = {
        {"published", "Published", &SitePublicationOverview::published, "checkmark.circle.fill", TextStyles::green()},
        {"drafts", "Drafts", &SitePublicationOverview::drafts, "doc.badge.ellipsis", TextStyles::orange()},
        {"scheduled", "Scheduled", &SitePublicationOverview::scheduled, "calendar.badge.clock", TextStyles::blue()},
        {"restricted", "Restricted", &SitePublicationOverview::restricted, "lock.fill", TextStyles::purple()},
    };
    for (const auto& card : table) {
        auto* panel = new RoundedPanel({.radius = 12, .fill = RoundedPanel::role(QPalette::Base)}, cards);
        // The object names are built from the entry: "drafts" gives "draftsCard" and
        // "draftsValue".
        panel->setObjectName(QString::fromLatin1(card.name) + QStringLiteral("Card"));
        auto* column = new QVBoxLayout(panel);
        column->setContentsMargins(14, 14, 14, 14);
        column->setSpacing(8);
        auto* symbol = new QLabel(panel);
        Symbols::apply(symbol, card.symbol, 20, card.tint);
        column->addWidget(symbol);
        auto* value = new QLabel(panel);
        value->setObjectName(QString::fromLatin1(card.name) + QStringLiteral("Value"));
        value->setFont(TextStyles::scaled(26, QFont::Bold));
        column->addWidget(value);
        auto* title = new QLabel(QString::fromLatin1(card.title), panel);
        title->setFont(TextStyles::caption());
        TextStyles::setSecondary(title);
        column->addWidget(title);
        // The equal stretch factors give the cards equal shares of the width.
        row->addWidget(panel, 1);
        // No title label is recorded, which tells refresh() to update only the number. A card's
        // symbol keeps the tint given above.
        counts_.push_back({.count = card.count, .value = value});
    }
    return cards;
}

QWidget* PublicationOverviewView::makeDiscovery(QWidget* parent) {
    auto* box = new QGroupBox(QStringLiteral("Discovery"), parent);
    box->setObjectName(QStringLiteral("discovery"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(0);
    // The invalid colour means this count has no alert state: its row stays in the secondary
    // colour whatever the number.
    column->addWidget(makeCountRow("excludedFromDiscovery", QStringLiteral("Public entries excluded from discovery"),
                                   "eye.slash", &SitePublicationOverview::excludedFromDiscovery, QColor(), box));
    column->addWidget(Divider::horizontal(box));
    column->addWidget(makeSwitchRow("searchIndexing", QStringLiteral("Search indexing"), "magnifyingglass",
                                    &SiteDiscoverySettings::searchIndexing, box));
    column->addWidget(Divider::horizontal(box));
    column->addWidget(makeSwitchRow("siteGuide", QStringLiteral("AI-readable site guide"), "doc.text.magnifyingglass",
                                    &SiteDiscoverySettings::generatesLLMSText, box));
    return box;
}

QWidget* PublicationOverviewView::makeSafety(QWidget* parent) {
    auto* box = new QGroupBox(QStringLiteral("Safety and media"), parent);
    box->setObjectName(QStringLiteral("safetyAndMedia"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(0);
    // The colour applies only while the count is not zero. Unused images carry an invalid colour,
    // so that row is never highlighted.
    const struct {
        const char* name;
        const char* title;
        std::int64_t SitePublicationOverview::*count;
        const char* symbol;
        QColor colour;
    } table[] = {
        {"blockingProblems", "Blocking problems", &SitePublicationOverview::blockingProblems, "xmark.octagon.fill",
         TextStyles::red()},
        {"warnings", "Warnings", &SitePublicationOverview::warnings, "exclamationmark.triangle.fill",
         TextStyles::orange()},
        {"missingImages", "Missing images", &SitePublicationOverview::missingImages, "photo.badge.exclamationmark",
         TextStyles::red()},
        {"externalImages", "Web images not copied locally", &SitePublicationOverview::externalImages, "network",
         TextStyles::orange()},
        {"unusedImages", "Unused local images", &SitePublicationOverview::unusedImages, "photo.stack", QColor()},
    };
    // Dividers go between rows and not before the first, so five rows get four.
    bool first = true;
    for (const auto& row : table) {
        if (!first) column->addWidget(Divider::horizontal(box));
        first = false;
        column->addWidget(makeCountRow(row.name, QString::fromLatin1(row.title), row.symbol, row.count, row.colour, box));
    }
    return box;
}

namespace {

// One row of a box: symbol, title, and a value at the end in the headline font.
struct BoxRow {
    QWidget* widget;
    QLabel* symbol;
    QLabel* title;
    QLabel* value;
};

// Builds the part that count rows and switch rows share and returns the labels for the caller to
// record. The symbol and value labels stay empty until refresh() fills them. Each row reuses the
// child names "title" and "value", so a lookup by name has to start from the row's own widget.
BoxRow makeBoxRow(const char* name, const QString& title, QWidget* parent) {
    auto* rowWidget = new QWidget(parent);
    rowWidget->setObjectName(QString::fromLatin1(name));
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(4, 9, 4, 9);
    auto* symbolLabel = new QLabel(rowWidget);
    row->addWidget(symbolLabel);
    auto* titleLabel = new QLabel(title, rowWidget);
    titleLabel->setObjectName(QStringLiteral("title"));
    row->addWidget(titleLabel);
    row->addStretch(1);
    auto* value = new QLabel(rowWidget);
    value->setObjectName(QStringLiteral("value"));
    value->setFont(TextStyles::headline());
    row->addWidget(value);
    return {rowWidget, symbolLabel, titleLabel, value};
}

}  // namespace

QWidget* PublicationOverviewView::makeCountRow(const char* name, const QString& title, std::string_view symbol,
                                               std::int64_t SitePublicationOverview::*count, QColor colour,
                                               QWidget* parent) {
    const BoxRow row = makeBoxRow(name, title, parent);
    // Recording the title is what makes refresh() recolour the row as well as set its number.
    counts_.push_back({.count = count, .value = row.value, .symbol = row.symbol, .title = row.title,
                       .symbolName = symbol, .colour = colour});
    return row.widget;
}

// Despite the name, the row only reports a setting as text; nothing in it can be clicked to change
// the value.
QWidget* PublicationOverviewView::makeSwitchRow(const char* name, const QString& title, std::string_view symbol,
                                                bool SiteDiscoverySettings::*setting, QWidget* parent) {
    const BoxRow row = makeBoxRow(name, title, parent);
    switches_.push_back({.setting = setting, .symbol = row.symbol, .title = row.title, .state = row.value,
                         .symbolName = symbol});
    return row.widget;
}

QWidget* PublicationOverviewView::makeButtons(QWidget* parent) {
    auto* buttons = new QWidget(parent);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    // Adds each button to the row as it is made, so the order of the calls is the order on screen.
    // The button is returned for connecting or keeping.
    const auto button = [buttons, row](const char* name, const char* text, const char* symbol) {
        auto* made = new QPushButton(QString::fromUtf8(text), buttons);
        made->setObjectName(QString::fromLatin1(name));
        // Keeps Return from pressing whichever of these buttons happens to be first or focused.
        made->setAutoDefault(false);
        Symbols::apply(made, symbol);
        row->addWidget(made);
        return made;
    };
    connect(button("detailedSiteCheck", "Detailed Site Check…", "checkmark.seal"), &QPushButton::clicked, this,
            [this] { closeThen([](AppModel& model) { model.runSiteCheck(); }); });
    // The housekeeping sheet is shown first and fills as the library is scanned.
    connect(button("mediaHousekeeping", "Media Housekeeping…", "photo.stack"), &QPushButton::clicked, this,
            [this] { closeThen([](AppModel& model) { model.openMediaHousekeeping(); }); });
    // Kept as a member because refresh() hides it when the site has no import report.
    importSummary_ = button("importSummary", "Import Summary…", "doc.text.magnifyingglass");
    connect(importSummary_, &QPushButton::clicked, this,
            [this] { closeThen([](AppModel& model) { model.setShowingImportReport(true); }); });
    // The stretch sits between the calls, which leaves the earlier buttons at the left and pushes
    // Build Site to the right.
    row->addStretch(1);
    buildSite_ = button("buildSite", "Build Site", "hammer");
    makeProminent(buildSite_);
    // Calls the model directly instead of through closeThen(), so this handler does not close the
    // sheet itself.
    connect(buildSite_, &QPushButton::clicked, this, [this] { model_.saveAndBuild(); });
    return buttons;
}

// The overlay belongs to no layout of the dialog, since it has to cover the other parts and not
// sit beside them. Its geometry is therefore set by hand here and again in resizeEvent().
QWidget* PublicationOverviewView::makeOverlay() {
    auto* overlay = new LoadingOverlay(this);
    overlay->setObjectName(QStringLiteral("reviewingSite"));
    auto* column = new QVBoxLayout(overlay);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(12);
    column->addWidget(new ActivitySpinner(32, overlay), 0, Qt::AlignHCenter);
    auto* text = new QLabel(QStringLiteral("Reviewing site…"), overlay);
    text->setFont(TextStyles::headline());
    column->addWidget(text, 0, Qt::AlignHCenter);
    overlay->setGeometry(rect());
    return overlay;
}

void PublicationOverviewView::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // A resize can arrive before the constructor has made the overlay, hence the check.
    if (overlay_) overlay_->setGeometry(rect());
}

// Closes the sheet, then runs the follow-up from the event loop. The follow-up receives the model
// as an argument, so it needs nothing from the dialog.
void PublicationOverviewView::closeThen(std::function<void(AppModel&)> followUp) {
    // The overview goes first; the next sheet comes on the next turn, after the close
    // has been handed to the window system.
    QPointer<AppModel> model(&model_);
    // The dialog may be destroyed before the queued call runs, so the lambda below captures only
    // the guarded model and the follow-up, not the dialog.
    reject();
    // The model is also the context object: if it is destroyed first, Qt drops the queued call.
    QMetaObject::invokeMethod(
        model,
        [model, followUp = std::move(followUp)] {
            if (model) followUp(*model);
        },
        Qt::QueuedConnection);
}

// Reads everything afresh from the model and the palette, so repeated calls are harmless and a
// signal needs no detail about what changed.
void PublicationOverviewView::refresh() {
    const SitePublicationOverview shown = overview();
    const QColor secondary = TextStyles::secondary(palette());
    for (const CountView& view : counts_) {
        const std::int64_t count = shown.*view.count;
        view.value->setText(countText(count));
        // Cards have no title recorded, so their symbol and colours are left as built.
        if (!view.title) continue;
        // Three missing images turn their row red and none returns it to the secondary colour.
        // Three unused images leave theirs secondary, as no valid colour was given.
        const QColor colour = count != 0 && view.colour.isValid() ? view.colour : secondary;
        Symbols::apply(view.symbol, view.symbolName, 16, colour);
        setColour(view.title, colour);
    }
    const auto& site = model_.site();
    for (const SwitchView& view : switches_) {
        // Without a site each setting reads as off, and the test short-circuits before the site is
        // dereferenced.
        const bool on = site && site->resolvedDiscovery().*view.setting;
        const QColor primary = palette().color(QPalette::WindowText);
        Symbols::apply(view.symbol, view.symbolName, 16, on ? primary : secondary);
        setColour(view.title, on ? primary : secondary);
        view.state->setText(on ? QStringLiteral("Enabled") : QStringLiteral("Off"));
        setColour(view.state, on ? TextStyles::green() : secondary);
    }
    scheduledNotice_->setVisible(shown.scheduled > 0);
    restrictedNotice_->setVisible(shown.restricted > 0);
    // Needs both a site and a stored report, since the button would otherwise have nothing to
    // open.
    importSummary_->setVisible(site && site->importReport.has_value());
    // A single blocking problem disables the build; warnings and missing images do not count here.
    buildSite_->setEnabled(shown.blockingProblems == 0);
    overlay_->setVisible(model_.isLoadingPublicationOverview());
    // Raised on each refresh to stay above the content. While visible it also receives the mouse
    // clicks meant for the widgets under it.
    overlay_->raise();
}

}  // namespace loomwright
