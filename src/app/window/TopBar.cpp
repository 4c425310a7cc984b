/*
 * Builds the row of labels, buttons and the "More" menu once, in the constructor, and from then on
 * only changes their text, icon, visibility and enabled state. Clicks call operations on the
 * model, or the settings callback, and do not touch the bar's own controls. What the user sees
 * changes when the model emits one of the connected signals, which leads through a filter to
 * refresh() and from there to refreshStatus(). Since refresh() uses the stored widget pointers
 * without checking them, it may run only after all of them have been made.
 */
#include "app/window/TopBar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/widgets/ActivitySpinner.h"
#include "app/widgets/QtText.h"
#include "app/widgets/StatusPill.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

const QColor orange(255, 149, 0);
const QColor green(52, 199, 89);

QToolButton* makeButton(const char* text, const char* symbol, Qt::ToolButtonStyle style, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(QString::fromUtf8(text));
    // The visible text doubles as the object name, so rewording a button also changes the name it
    // is found by, unless the caller sets another afterwards, as the build warnings button does.
    button->setObjectName(QString::fromUtf8(text));
    button->setAccessibleName(QString::fromUtf8(text));
    button->setToolButtonStyle(style);
    button->setAutoRaise(false);
    button->setIconSize(QSize(16, 16));
    Symbols::apply(button, symbol);
    return button;
}

// Buttons of one group sit side by side without a gap, as one control.
QWidget* group(std::initializer_list<QWidget*> buttons, QWidget* parent) {
    // The buttons arrive with the bar as their parent; adding them to this box's layout makes them
    // children of the box, so hiding or disabling the box would affect them all.
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (QWidget* button : buttons) layout->addWidget(button);
    return box;
}

}  // namespace

TopBar::TopBar(AppModel& model, std::function<void()> openSettings, QWidget* parent)
    : QWidget(parent), model_(model), openSettings_(std::move(openSettings)) {
    setObjectName(QStringLiteral("topBar"));
    setFixedHeight(barHeight);
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 0, 18, 0);
    row->setSpacing(14);

    auto* titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(2);
    // A QLabel by default shows text that looks like HTML as rich text, and this title comes from
    // the site, hence the plain-text wrapper.
    title_ = showingPlainText(new QLabel(this));
    title_->setObjectName(QStringLiteral("siteTitle"));
    title_->setFont(TextStyles::headline());
    statusText_ = new QLabel(this);
    statusText_->setObjectName(QStringLiteral("statusText"));
    statusText_->setFont(TextStyles::caption());
    TextStyles::setSecondary(statusText_);
    // The two lines stay together, centred in the bar's height.
    titleBlock->addStretch(1);
    titleBlock->addWidget(title_);
    titleBlock->addWidget(statusText_);
    titleBlock->addStretch(1);
    row->addLayout(titleBlock);
    // This stretch takes up the spare width, which keeps the title at the left edge and everything
    // added below at the right.
    row->addStretch(1);

    // The saving row and the status pill are neighbours in the layout because refreshStatus()
    // shows exactly one of them at a time, so they appear to share one place.
    saving_ = new QWidget(this);
    saving_->setObjectName(QStringLiteral("saving"));
    auto* savingRow = new QHBoxLayout(saving_);
    savingRow->setContentsMargins(0, 0, 0, 0);
    savingRow->setSpacing(6);
    savingRow->addWidget(new ActivitySpinner(14, saving_));
    auto* savingLabel = new QLabel(QStringLiteral("Saving"), saving_);
    savingLabel->setFont(TextStyles::caption());
    TextStyles::setSecondary(savingLabel);
    savingRow->addWidget(savingLabel);
    row->addWidget(saving_);
    pill_ = new StatusPill(this);
    pill_->setObjectName(QStringLiteral("statusPill"));
    row->addWidget(pill_);
    // Where the writer sees that the build is done, the warnings it raised, to be read in full.
    buildWarnings_ = makeButton("Build Warnings", "exclamationmark.triangle.fill", Qt::ToolButtonTextBesideIcon, this);
    buildWarnings_->setObjectName(QStringLiteral("buildWarnings"));
    buildWarnings_->setAutoRaise(true);
    buildWarnings_->setFont(TextStyles::scaled(11, QFont::Medium));
    buildWarnings_->setToolTip(QStringLiteral("Read the warnings of the last build"));
    // Applied again after makeButton() to give this icon its own size and the warning colour.
    Symbols::apply(buildWarnings_, "exclamationmark.triangle.fill", 14, TextStyles::orange());
    connect(buildWarnings_, &QToolButton::clicked, this, [this] { model_.setShowingBuildWarnings(true); });
    row->addWidget(buildWarnings_);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    divider->setFixedHeight(24);
    row->addWidget(divider);

    design_ = makeButton("Design", "paintbrush", Qt::ToolButtonIconOnly, this);
    design_->setToolTip(QStringLiteral("Design Site"));
    // On the next turn: the studio takes the workspace's place, this bar included.
    connect(design_, &QToolButton::clicked, this, [this] {
        // The queued call captures the model and not the bar, because the bar may be gone when it
        // runs. With the model as context object, Qt drops the call if the model is destroyed
        // first.
        QMetaObject::invokeMethod(&model_, [model = &model_] { model->setShowingThemeStudio(true); },
                                  Qt::QueuedConnection);
    });
    review_ = makeButton("Review", "checkmark.circle", Qt::ToolButtonIconOnly, this);
    review_->setToolTip(QStringLiteral("Review Before Publishing"));
    connect(review_, &QToolButton::clicked, this, [this] { model_.openPublicationOverview(); });
    row->addWidget(group({design_, review_}, this));

    build_ = makeButton("Build", "hammer", Qt::ToolButtonTextBesideIcon, this);
    // Has to come after makeButton(), since setting a button's text resets its shortcut. Qt maps
    // this Ctrl to the Command key on macOS.
    build_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    connect(build_, &QToolButton::clicked, this, [this] { model_.saveAndBuild(); });
    preview_ = makeButton("Preview", "safari", Qt::ToolButtonTextBesideIcon, this);
    connect(preview_, &QToolButton::clicked, this, [this] { model_.testBuiltSite(); });
    row->addWidget(group({build_, preview_}, this));

    more_ = makeButton("More", "ellipsis.circle", Qt::ToolButtonIconOnly, this);
    more_->setAutoRaise(true);
    // A press opens the menu at once, so this button needs no clicked handler. The style sheet
    // below removes the small arrow Qt draws on buttons that have a menu.
    more_->setPopupMode(QToolButton::InstantPopup);
    more_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    moreMenu_ = new QMenu(more_);
    more_->setMenu(moreMenu_);
    revealBuild_ = addMoreItem("Reveal Build in File Manager", "folder", [this] { model_.revealBuild(); });
    addMoreItem("Project History…", "clock.arrow.circlepath", [this] {
        // The history is refreshed before the flag is set, so that the request for fresh data
        // precedes the request to show it.
        model_.refreshHistory();
        model_.setShowingHistory(true);
    });
    addMoreItem("Duplicate Site…", "doc.on.doc", [this] { model_.duplicateProject(); });
    addMoreItem("Create Portable Copy…", "externaldrive.badge.plus", [this] { model_.createPortableCopy(); });
    addMoreItem("Media Housekeeping…", "photo.stack", [this] { model_.openMediaHousekeeping(); });
    importSummary_ = addMoreItem("Import Summary…", "doc.text.magnifyingglass",
                                 [this] { model_.setShowingImportReport(true); });
    publishedVersions_ = addMoreItem("Published Versions…", "cloud", [this] { model_.openDeployments(); });
    moreMenu_->addSeparator();
    addMoreItem("Settings…", "gearshape", [this] {
        // The callback may be empty, and calling an empty std::function throws.
        if (openSettings_) openSettings_();
    });
    row->addWidget(more_);

    publish_ = new QPushButton(QStringLiteral("Publish"), this);
    publish_->setObjectName(QStringLiteral("Publish"));
    Symbols::apply(publish_, "arrow.up.circle.fill");
    publish_->setDefault(true);
    connect(publish_, &QPushButton::clicked, this, [this] { model_.publish(); });
    row->addWidget(publish_);

    const auto refreshAll = [this] {
        // The bar shows nothing of an entry's body or of the site's design.
        if (model_.isBodyOnlyChange() || model_.siteChangeScope() == AppModel::SiteChanges(AppModel::SiteChange::design))
            return;
        refresh();
    };
    // The loop works because these signals share one signature, so their pointers have one type. A
    // signal with other parameters needs a connect of its own.
    for (auto signal : {&AppModel::siteChanged, &AppModel::isAutosavingChanged, &AppModel::isDirtyChanged,
                        &AppModel::buildNeedsUpdateChanged, &AppModel::publicationOverviewChanged,
                        &AppModel::lastBuildReportChanged, &AppModel::isWorkingChanged,
                        &AppModel::cloudflareAPITokenChanged, &AppModel::projectURLChanged}) {
        connect(&model_, signal, this, refreshAll);
    }
    // Signals report changes only, so the first state has to be read here.
    refresh();
}

QAction* TopBar::addMoreItem(const char* text, const char* symbol, std::function<void()> action) {
    QAction* item = moreMenu_->addAction(QString::fromUtf8(text));
    item->setObjectName(QString::fromUtf8(text));
    Symbols::apply(item, symbol);
    // The bar is the context object, so the connection ends with it. An empty action leaves the
    // item unconnected.
    if (action) connect(item, &QAction::triggered, this, std::move(action));
    return item;
}

QString TopBar::workspaceStatus() const {
    // Asked first because the pill keeps its last text, such as "Edited", while it is hidden
    // during a save.
    if (model_.isAutosaving()) return QStringLiteral("Saving");
    return pill_->text();
}

void TopBar::refreshStatus() {
    const auto& build = model_.lastBuildReport();
    // No build report counts as zero warnings, which hides the button just as a build without
    // warnings does.
    const std::size_t warnings = build ? build->warnings.size() : 0;
    buildWarnings_->setVisible(warnings > 0);
    if (warnings > 0)
        buildWarnings_->setText(warnings == 1 ? QStringLiteral("Built with 1 warning")
                                              : QStringLiteral("Built with %1 warnings").arg(warnings));
    saving_->setVisible(model_.isAutosaving());
    pill_->setVisible(!model_.isAutosaving());
    // The order sets the priority: a project that is both edited and in need of a build shows
    // "Edited", and "Build needed" appears once it is no longer dirty. The pill is updated even
    // while hidden, so it is right when the save ends.
    if (model_.isDirty()) return pill_->setStatus(QStringLiteral("Edited"), orange);
    if (model_.buildNeedsUpdate()) return pill_->setStatus(QStringLiteral("Build needed"), orange);
    pill_->setStatus(QStringLiteral("Up to date"), green);
}

void TopBar::refresh() {
    const auto& site = model_.site();
    title_->setText(site ? QString::fromStdString(site->title) : QString());
    statusText_->setText(QString::fromStdString(model_.statusText()));
    refreshStatus();

    const auto& overview = model_.publicationOverview();
    // Only blocking problems change the icon: an overview with 2 of them gives the triangle, while
    // one with 0, or no overview at all, gives the check mark.
    const bool warns = overview && overview->blockingProblems > 0;
    Symbols::apply(review_, warns ? "exclamationmark.triangle" : "checkmark.circle");

    // A built site must exist and still match the project; after an edit that calls for a new
    // build, the preview stays disabled until that build is done.
    preview_->setEnabled(model_.builtSiteURL().has_value() && !model_.buildNeedsUpdate());
    revealBuild_->setEnabled(model_.lastBuildReport().has_value());
    const bool imported = site && site->importReport.has_value();
    importSummary_->setEnabled(imported);
    publishedVersions_->setEnabled(model_.canPublish());
    publish_->setEnabled(model_.canPublish());
}

}  // namespace loomwright
