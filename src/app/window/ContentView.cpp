#include "app/window/ContentView.h"

#include <utility>

#include <QApplication>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/design/ThemeStudioView.h"
#include "app/editor/ContentLibraryView.h"
#include "app/editor/EntryEditorView.h"
#include "app/editor/EntryLanguagesView.h"
#include "app/importing/ImportReportView.h"
#include "app/media/MediaHousekeepingView.h"
#include "app/media/MediaLibraryView.h"
#include "app/media/StockPhotoPicker.h"
#include "app/model/AppModel.h"
#include "app/platform/AlertText.h"
#include "app/platform/AlertWindow.h"
#include "app/platform/NestedLoopMark.h"
#include "app/platform/UnaskedAlertKeys.h"
#include "app/publishing/DeploymentHistoryView.h"
#include "app/publishing/OversizedPublishFileAlert.h"
#include "app/publishing/PublicationOverviewView.h"
#include "app/publishing/PublishCard.h"
#include "app/publishing/PublishResultView.h"
#include "app/publishing/BuildWarningsView.h"
#include "app/publishing/SiteCheckView.h"
#include "app/views/EntrySidebarView.h"
#include "app/views/NewSiteView.h"
#include "app/views/PreviewPaneView.h"
#include "app/views/ProjectHistoryView.h"
#include "app/widgets/ActivitySpinner.h"
#include "app/widgets/AppIcon.h"
#include "app/widgets/Divider.h"
#include "app/widgets/FieldDraft.h"
#include "app/widgets/QtText.h"
#include "app/widgets/RoundedPanel.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TabOrder.h"
#include "app/widgets/TextStyles.h"
#include "app/window/TopBar.h"
#include "app/window/WorkingOverlay.h"

namespace loomwright {
namespace {

// The welcome screen's backdrop: the accent colour fading into the window's.
class WelcomeBackdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        const QColor window = palette().color(QPalette::Window);
        QColor accent = TextStyles::accent(palette());
        accent.setAlphaF(0.08f);
        QColor top = window;
        const double a = accent.alphaF();
        top.setRgbF(window.redF() * (1 - a) + accent.redF() * a, window.greenF() * (1 - a) + accent.greenF() * a,
                    window.blueF() * (1 - a) + accent.blueF() * a);
        gradient.setColorAt(0, top);
        gradient.setColorAt(0.5, window);
        gradient.setColorAt(1, window);
        painter.fillRect(rect(), gradient);
    }
};

QLabel* label(const QString& text, const QFont& font, QWidget* parent) {
    auto* widget = new QLabel(text, parent);
    widget->setFont(font);
    widget->setAlignment(Qt::AlignHCenter);
    return widget;
}

void addShadow(QWidget* widget, int alpha, int radius, int offset) {
    auto* shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setColor(QColor(0, 0, 0, alpha));
    shadow->setBlurRadius(radius);
    shadow->setOffset(0, offset);
    widget->setGraphicsEffect(shadow);
}

// A pane's slot: the later parts of the program fill it; until then it shows nothing.
QWidget* paneSlot(const char* name, QPalette::ColorRole background, int minimum, int maximum, QWidget* parent) {
    auto* pane = new QWidget(parent);
    pane->setObjectName(QString::fromLatin1(name));
    pane->setAutoFillBackground(true);
    pane->setBackgroundRole(background);
    pane->setMinimumWidth(minimum);
    if (maximum > 0) pane->setMaximumWidth(maximum);
    return pane;
}

// Closes a sheet whose flag dropped: `finished` still tells its binding and gives the keyboard
// back. An alert or panel may run from one of the sheet's buttons, its slot still on the stack:
// then the alerts and panels over the sheet go along, answered as their Cancel, and the sheet
// is deleted once that loop has returned, not inside it.
void closeSheet(QDialog& sheet) {
    if (nestedLoopRuns()) retireOnceUnwound(sheet);
    sheet.done(QDialog::Rejected);
}

}  // namespace

ContentView::ContentView(AppModel& model, Options options, QWidget* parent)
    : QWidget(parent), model_(model), liveModel_(&model), options_(std::move(options)) {
    setObjectName(QStringLiteral("contentView"));
    setMinimumSize(minimumWindowSize);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    screens_ = new QStackedWidget(this);
    screens_->addWidget(makeLoadingScreen());
    screens_->addWidget(makeWelcomeScreen());
    workspace_ = new QWidget(screens_);
    workspace_->setObjectName(QStringLiteral("workspace"));
    workspaceLayout_ = new QVBoxLayout(workspace_);
    workspaceLayout_->setContentsMargins(0, 0, 0, 0);
    workspaceLayout_->setSpacing(0);
    screens_->addWidget(workspace_);
    root->addWidget(screens_);

    overlay_ = new WorkingOverlay(model_, this);
    TabOrder::walkInOrder(*this);

    for (auto signal : {&AppModel::isLoadingProjectChanged, &AppModel::siteChanged,
                        &AppModel::showingThemeStudioChanged}) {
        connect(&model_, signal, this, [this] {
            if (!model_.isBodyOnlyChange()) refreshScreen();
        });
    }
    connect(&model_, &AppModel::selectedEntryIDChanged, this, [this] {
        markdownSelection = {};
        publishingExpanded = false;
        searchAndSharingExpanded = false;
    });
    connect(&model_, &AppModel::showingAlertChanged, this, [this] { presentAlert(); });
    bindSheet<NewSiteView>(newSiteSheet_, &AppModel::showingNewSite, &AppModel::setShowingNewSite,
                           &AppModel::showingNewSiteChanged);
    bindSheet<ProjectHistoryView>(historySheet_, &AppModel::showingHistory, &AppModel::setShowingHistory,
                                  &AppModel::showingHistoryChanged);
    bindSheet<ContentLibraryView>(contentLibrarySheet_, &AppModel::showingContentLibrary,
                                  &AppModel::setShowingContentLibrary, &AppModel::showingContentLibraryChanged);
    bindSheet<ImportReportView>(importReportSheet_, &AppModel::showingImportReport, &AppModel::setShowingImportReport,
                                &AppModel::showingImportReportChanged);
    bindSheet<MediaLibraryView>(mediaLibrarySheet_, &AppModel::showingMediaLibrary, &AppModel::setShowingMediaLibrary,
                                &AppModel::showingMediaLibraryChanged);
    bindSheet<MediaHousekeepingView>(mediaHousekeepingSheet_, &AppModel::showingMediaHousekeeping,
                                     &AppModel::setShowingMediaHousekeeping, &AppModel::showingMediaHousekeepingChanged);
    bindSheet<SiteCheckView>(siteCheckSheet_, &AppModel::showingSiteCheck, &AppModel::setShowingSiteCheck,
                             &AppModel::showingSiteCheckChanged);
    bindSheet<BuildWarningsView>(buildWarningsSheet_, &AppModel::showingBuildWarnings,
                                 &AppModel::setShowingBuildWarnings, &AppModel::showingBuildWarningsChanged);
    bindSheet<PublishResultView>(publishResultSheet_, &AppModel::showingPublishResult,
                                 &AppModel::setShowingPublishResult, &AppModel::showingPublishResultChanged);
    connect(&model_, &AppModel::showingOversizedPublishFileChanged, this,
            [this] { presentOversizedPublishFileAlert(); });
    bindSheet<StockPhotoPicker>(stockPhotoSheet_, &AppModel::showingStockPhotos, &AppModel::setShowingStockPhotos,
                                &AppModel::showingStockPhotosChanged);
    bindSheet<PublicationOverviewView>(publicationOverviewSheet_, &AppModel::showingPublicationOverview,
                                       &AppModel::setShowingPublicationOverview,
                                       &AppModel::showingPublicationOverviewChanged);
    bindSheet<DeploymentHistoryView>(deploymentsSheet_, &AppModel::showingDeployments,
                                     &AppModel::setShowingDeployments, &AppModel::showingDeploymentsChanged);
    refreshScreen();
}

ContentView::~ContentView() {
    // A view that is its own window hides as it goes, and a field of the studio or the slug
    // field commits on losing the focus then: the model's change must not reach this view.
    if (liveModel_) liveModel_->disconnect(this);
    // An alert shown over another window (the settings) does not outlive the model it tells of.
    if (alert_ && !isAncestorOf(alert_)) delete alert_.data();
}

QDialog* ContentView::newSiteSheet() const { return newSiteSheet_; }
QDialog* ContentView::historySheet() const { return historySheet_; }
QDialog* ContentView::contentLibrarySheet() const { return contentLibrarySheet_; }
QMessageBox* ContentView::alert() const { return alert_; }
QDialog* ContentView::entryLanguagesSheet() const { return entryLanguagesSheet_; }
QDialog* ContentView::siteCheckSheet() const { return siteCheckSheet_; }
QDialog* ContentView::buildWarningsSheet() const { return buildWarningsSheet_; }
QDialog* ContentView::publishResultSheet() const { return publishResultSheet_; }
QMessageBox* ContentView::oversizedPublishFileAlert() const { return oversizedPublishFileAlert_; }
QDialog* ContentView::publicationOverviewSheet() const { return publicationOverviewSheet_; }
QDialog* ContentView::deploymentsSheet() const { return deploymentsSheet_; }

void ContentView::presentOversizedPublishFileAlert() {
    if (!model_.showingOversizedPublishFile()) {
        if (oversizedPublishFileAlert_) oversizedPublishFileAlert_->done(QMessageBox::Cancel);
        return;
    }
    if (oversizedPublishFileAlert_) return;
    QWidget* over = alertParent();
    const KeyboardPlace keyboard = KeyboardPlace::of(over);
    oversizedPublishFileAlert_ = loomwright::presentOversizedPublishFileAlert(model_, over);
    if (!oversizedPublishFileAlert_) return;
    // Over a sheet, the alert goes with it should the sheet close first: answered as Cancel.
    connect(oversizedPublishFileAlert_, &QObject::destroyed, this, [model = liveModel_] {
        if (model) model->setShowingOversizedPublishFile(false);
    });
    returnKeyboardOnClose(*oversizedPublishFileAlert_, keyboard);
}

QWidget* ContentView::alertParent() {
    // This window's alerts show over the window the person works in for this project: this
    // one, the settings, or the sheet in front of either, which alone takes keys.
    QWidget* over = alertWindow(window());
    return over == window() ? this : over;
}

void ContentView::returnKeyboardOnClose(QDialog& sheet) { returnKeyboardOnClose(sheet, KeyboardPlace::of(window())); }

void ContentView::returnKeyboardOnClose(QDialog& sheet, const KeyboardPlace& place) {
    connect(&sheet, &QDialog::finished, this, [place] { place.restore(); });
}

void ContentView::setShowingEntryLanguages(bool showing) {
    showingEntryLanguages = showing;
    if (!showing) {
        if (entryLanguagesSheet_) closeSheet(*entryLanguagesSheet_);
        return;
    }
    if (entryLanguagesSheet_) return;
    const SiteEntry* entry = model_.selectedEntry();
    if (!entry) {
        // Without a selected entry there is no sheet to show.
        showingEntryLanguages = false;
        return;
    }
    entryLanguagesSheet_ = new EntryLanguagesView(model_, entry->id, this);
    entryLanguagesSheet_->setWindowModality(Qt::WindowModal);
    entryLanguagesSheet_->setAttribute(Qt::WA_DeleteOnClose);
    connect(entryLanguagesSheet_, &QDialog::finished, this, [this] { showingEntryLanguages = false; });
    returnKeyboardOnClose(*entryLanguagesSheet_);
    entryLanguagesSheet_->open();
}

QWidget* ContentView::makeLoadingScreen() {
    auto* screen = new QWidget(this);
    screen->setObjectName(QStringLiteral("loadingProject"));
    screen->setAutoFillBackground(true);
    auto* centre = new QVBoxLayout(screen);
    centre->setAlignment(Qt::AlignCenter);
    // The card: material, rounded corners, outline.
    auto* card = new RoundedPanel(
        {.radius = 18, .fill = RoundedPanel::role(QPalette::Base), .outline = RoundedPanel::role(QPalette::Mid, 0.7)},
        screen);
    addShadow(card, 31, 24, 10);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(44, 34, 44, 34);
    column->setSpacing(18);
    column->addWidget(new ActivitySpinner(32, card), 0, Qt::AlignHCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto* title = showingPlainText(
        label(QString::fromStdString(model_.loadingProjectTitle()), TextStyles::scaled(17, QFont::Bold), card));
    title->setObjectName(QStringLiteral("loadingTitle"));
    auto* line = label(QStringLiteral("Reading the project and preparing its preview."), QFont(), card);
    TextStyles::setSecondary(line);
    texts->addWidget(title);
    texts->addWidget(line);
    column->addLayout(texts);
    centre->addWidget(card);
    connect(&model_, &AppModel::loadingProjectTitleChanged, screen, [this, title, screen] {
        title->setText(QString::fromStdString(model_.loadingProjectTitle()));
        screen->setAccessibleName(title->text());
    });
    screen->setAccessibleName(title->text());
    return screen;
}

QWidget* ContentView::makeWelcomeScreen() {
    auto* screen = new WelcomeBackdrop(this);
    screen->setObjectName(QStringLiteral("welcome"));
    auto* centre = new QVBoxLayout(screen);
    centre->setAlignment(Qt::AlignCenter);
    centre->setContentsMargins(60, 60, 60, 60);
    centre->setSpacing(26);

    auto* icon = new QLabel(screen);
    icon->setObjectName(QStringLiteral("appIcon"));
    icon->setPixmap(appIcon().pixmap(108, 108));
    icon->setAlignment(Qt::AlignHCenter);
    addShadow(icon, 41, 18, 8);
    centre->addWidget(icon);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(9);
    QFont headingFont = TextStyles::scaled(30, QFont::Bold);
    headingFont.setFamilies({QStringLiteral("Nunito"), QStringLiteral("Ubuntu"), headingFont.family()});
    auto* heading = label(QStringLiteral("Build a complete website on your computer"), headingFont, screen);
    heading->setObjectName(QStringLiteral("welcomeHeading"));
    auto* subheading =
        label(QStringLiteral("Write, design, preview and publish from one focused desktop app."), TextStyles::title3(), screen);
    TextStyles::setSecondary(subheading);
    texts->addWidget(heading);
    texts->addWidget(subheading);
    centre->addLayout(texts);

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->setAlignment(Qt::AlignHCenter);
    const auto largeButton = [](QAbstractButton* button, const char* text, const char* symbol) {
        button->setText(QString::fromUtf8(text));
        button->setObjectName(QString::fromUtf8(text));
        Symbols::apply(button, symbol);
        button->setIconSize(QSize(18, 18));
        button->setMinimumHeight(36);
        button->setFont(TextStyles::scaled(14, QFont::Medium));
    };
    auto* create = new QPushButton(screen);
    largeButton(create, "Create New Site…", "plus");
    create->setDefault(true);
    connect(create, &QPushButton::clicked, this, [this] { model_.setShowingNewSite(true); });
    auto* open = new QPushButton(screen);
    largeButton(open, "Open Site…", "folder");
    connect(open, &QPushButton::clicked, this, [this] { model_.chooseExistingProject(); });
    auto* import = new QToolButton(screen);
    largeButton(import, "Import…", "square.and.arrow.down");
    import->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    import->setPopupMode(QToolButton::InstantPopup);
    auto* importMenu = new QMenu(import);
    QAction* wordPress = importMenu->addAction(QStringLiteral("WordPress Export…"));
    wordPress->setObjectName(wordPress->text());
    connect(wordPress, &QAction::triggered, this, [this] { model_.chooseWordPressExport(); });
    QAction* ghost = importMenu->addAction(QStringLiteral("Ghost Export…"));
    ghost->setObjectName(ghost->text());
    connect(ghost, &QAction::triggered, this, [this] { model_.chooseGhostExport(); });
    import->setMenu(importMenu);
    for (QWidget* button : std::initializer_list<QWidget*>{create, open, import}) {
        button->setMinimumWidth(160);
        row->addWidget(button);
    }
    centre->addLayout(row);

    auto* note = label(QStringLiteral("Projects remain ordinary folders on your computer."), TextStyles::callout(), screen);
    TextStyles::setTertiary(note);
    centre->addWidget(note);
    return screen;
}

ContentView::Screen ContentView::wantedScreen() const {
    if (model_.isLoadingProject()) return Screen::loading;
    if (!model_.site()) return Screen::welcome;
    if (model_.showingThemeStudio()) return Screen::themeStudio;
    return Screen::workspace;
}

void ContentView::refreshScreen() {
    // The site changed by a studio field's commit on the way out: the screen changes once
    // the field is done, not under it.
    if (committingDrafts_) return;
    if (screen_ == Screen::themeStudio && wantedScreen() != Screen::themeStudio) commitStudioFields();
    const Screen next = wantedScreen();

    const bool changed = next != screen_ || (next == Screen::workspace && !split_);
    const bool leavesStudio = screen_ == Screen::themeStudio && next != Screen::themeStudio;
    if (next == Screen::themeStudio && changed) keyboardBeforeStudio_ = KeyboardPlace::of(window());
    screen_ = next;
    switch (next) {
    case Screen::loading:
        clearWorkspace();
        screens_->setCurrentIndex(0);
        break;
    case Screen::welcome:
        clearWorkspace();
        screens_->setCurrentIndex(1);
        break;
    case Screen::workspace:
        if (changed) showContentWorkspace();
        screens_->setCurrentIndex(2);
        // The workspace is made afresh: the keyboard goes to the field made where it was.
        if (leavesStudio) std::exchange(keyboardBeforeStudio_, {}).restore();
        break;
    case Screen::themeStudio:
        if (changed) showThemeStudio();
        screens_->setCurrentIndex(2);
        break;
    }
}

void ContentView::commitDrafts() {
    const bool committing = std::exchange(committingDrafts_, true);
    FieldDraft::commitAll(*this);
    committingDrafts_ = committing;
}

// Whatever closes the studio (Escape, "Content", a command, another project), its fields
// commit their drafts first: deleted with them, what was typed would be gone. The keyboard
// then leaves the studio before it goes, so that nothing in it commits while it is taken down.
void ContentView::commitStudioFields() {
    commitDrafts();
    QWidget* focus = QApplication::focusWidget();
    if (!workspaceContent_ || !focus || !workspaceContent_->isAncestorOf(focus)) return;
    committingDrafts_ = true;
    focus->clearFocus();
    committingDrafts_ = false;
}

void ContentView::clearWorkspace() {
    if (!workspaceContent_) return;
    // Hidden first, so that the panes' width recorders see them leave the window now.
    workspaceContent_->hide();
    delete workspaceContent_;
    workspaceContent_ = nullptr;
    split_ = nullptr;
    topBar_ = nullptr;
}

void ContentView::showContentWorkspace() {
    clearWorkspace();
    workspaceContent_ = new QWidget(workspace_);
    workspaceContent_->setObjectName(QStringLiteral("content-workspace"));
    auto* column = new QVBoxLayout(workspaceContent_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    topBar_ = new TopBar(model_, options_.openSettings, workspaceContent_);
    column->addWidget(topBar_);
    column->addWidget(Divider::horizontal(workspaceContent_));

    split_ = new QSplitter(Qt::Horizontal, workspaceContent_);
    split_->setObjectName(QStringLiteral("content-workspace-split"));
    split_->setChildrenCollapsible(false);
    // The editor and the preview take extra width; the sidebar keeps its own.
    QWidget* sidebar = paneSlot("contentSidebar", QPalette::AlternateBase, 250, 340, split_);
    QWidget* editor = paneSlot("editor", QPalette::Window, 430, 0, split_);
    auto* editorLayout = new QVBoxLayout(editor);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->addWidget(new EntryEditorView(model_, *this, options_.openSettings, options_.undo, editor));
    QWidget* inspector = paneSlot("inspector", QPalette::Base, 360, 0, split_);
    auto* sidebarLayout = new QVBoxLayout(sidebar);
    sidebarLayout->setContentsMargins(0, 0, 0, 0);
    sidebarLayout->addWidget(new EntrySidebarView(model_, *this, sidebar));
    auto* inspectorLayout = new QVBoxLayout(inspector);
    inspectorLayout->setContentsMargins(0, 0, 0, 0);
    inspectorLayout->setSpacing(0);
    inspectorLayout->addWidget(new PreviewPaneView(model_, *this, inspector), 1);
    inspectorLayout->addWidget(Divider::horizontal(inspector));
    inspectorLayout->addWidget(new PublishCard(model_, options_.openSettings, [this] { return model_.now(); }, inspector));
    split_->addWidget(sidebar);
    split_->addWidget(editor);
    split_->addWidget(inspector);
    split_->setStretchFactor(0, 0);
    split_->setStretchFactor(1, 1);
    split_->setStretchFactor(2, 1);
    const PaneWidths& widths = options_.widths;
    split_->setSizes({int(widths.contentSidebar), int(widths.editor), int(widths.inspector)});
    column->addWidget(split_, 1);
    workspaceLayout_->addWidget(workspaceContent_);
    // Shown now rather than on the next turn, so that the keyboard can be given to it at once.
    workspaceContent_->show();
    if (options_.paneCreated) {
        options_.paneCreated(sidebar, Pane::contentSidebar);
        options_.paneCreated(editor, Pane::editor);
        options_.paneCreated(inspector, Pane::inspector);
    }
}

void ContentView::showThemeStudio() {
    clearWorkspace();
    workspaceContent_ = new QWidget(workspace_);
    workspaceContent_->setObjectName(QStringLiteral("theme-studio-workspace"));
    auto* studioLayout = new QVBoxLayout(workspaceContent_);
    studioLayout->setContentsMargins(0, 0, 0, 0);
    // Closing only leaves the studio: the design changes made in it are already in the site.
    // It lowers the flag on the next turn, since that deletes the studio whose button called.
    studioLayout->addWidget(new ThemeStudioView(
        model_,
        [this] {
            QMetaObject::invokeMethod(
                this, [this] { model_.setShowingThemeStudio(false); }, Qt::QueuedConnection);
        },
        workspaceContent_));
    workspaceLayout_->addWidget(workspaceContent_);
}

void ContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Sheets stay centred on their window when it is resized or given its remembered frame.
    const QRect frame = window()->geometry();
    for (QWidget* sheet : std::initializer_list<QWidget*>{newSiteSheet_, historySheet_, contentLibrarySheet_, alert_,
                                                          siteCheckSheet_, buildWarningsSheet_, publishResultSheet_,
                                                          oversizedPublishFileAlert_, publicationOverviewSheet_,
                                                          deploymentsSheet_}) {
        if (!sheet || !sheet->isVisible()) continue;
        sheet->move(frame.center() - QPoint(sheet->width() / 2, sheet->height() / 2));
    }
}

void ContentView::presentAlert() {
    if (!model_.showingAlert()) {
        if (alert_) alert_->done(QMessageBox::Ok);
        return;
    }
    if (alert_) return;
    QWidget* parent = alertParent();
    const KeyboardPlace keyboard = KeyboardPlace::of(parent);
    alert_ = new QMessageBox(QMessageBox::NoIcon, QString::fromStdString(model_.alertTitle()),
                             QString::fromStdString(model_.alertTitle()), QMessageBox::NoButton, parent);
    alert_->setObjectName(QStringLiteral("alert"));
    // The one alert tells of work done ("Portable copy created") as well as of failures, so
    // it shows the program's icon, not a warning sign.
    alert_->setIconPixmap(appIcon().pixmap(64, 64));
    alert_->setInformativeText(QString::fromStdString(model_.alertMessage()));
    // Messages carry names and addresses of the site and of web services.
    showPlainText(*alert_);
    giveAlertReadingWidth(*alert_);
    QPushButton* ok = alert_->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    alert_->setDefaultButton(ok);
    alert_->setEscapeButton(ok);
    alert_->setWindowModality(Qt::WindowModal);
    alert_->setAttribute(Qt::WA_DeleteOnClose);
    connect(alert_, &QDialog::finished, this, [this] { model_.setShowingAlert(false); });
    // Over a sheet, the alert goes with it should the sheet close first.
    connect(alert_, &QObject::destroyed, this, [model = liveModel_] {
        if (model) model->setShowingAlert(false);
    });
    returnKeyboardOnClose(*alert_, keyboard);
    // Come up on its own (an autosave that failed): what the person types goes on into their
    // text until they turn to it.
    if (model_.alertArrivesUnasked()) UnaskedAlertKeys::attach(*alert_, keyboard);
    alert_->open();
}

template <typename Sheet>
void ContentView::bindSheet(QPointer<QDialog>& sheet, bool (AppModel::*flag)() const, void (AppModel::*setFlag)(bool),
                            void (AppModel::*changed)()) {
    // Plain pointers, not `this`, in the nested closures: they outlive the call that made them.
    ContentView* view = this;
    AppModel* model = &model_;
    QPointer<QDialog>* slot = &sheet;
    const auto present = [view, model, slot, flag, setFlag] {
        if (!(model->*flag)()) {
            if (*slot) closeSheet(**slot);
            return;
        }
        if (*slot) return;
        QDialog* dialog = new Sheet(*model, view);
        *slot = dialog;
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Forget the closed sheet at once: it is deleted later, and raising the flag again
        // before then must still open a new one.
        QObject::connect(dialog, &QDialog::finished, view, [model, slot, setFlag, dialog] {
            if (*slot == dialog) *slot = nullptr;
            (model->*setFlag)(false);
        });
        view->returnKeyboardOnClose(*dialog);
        dialog->open();
    };
    connect(&model_, changed, this, present);
    present();
}

}  // namespace loomwright
