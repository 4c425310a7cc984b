/*
 * Shows the settings as five tabs over permanent, empty holder widgets, of which the current one
 * is filled. A change of tab, or a site being opened or closed, runs showSelectedTab(), which
 * deletes the old form and makes the next from the tabPages table. The Cloudflare sheet follows a
 * single flag: raising it opens the sheet, lowering it closes the sheet, and the sheet's own end
 * lowers the flag through the same setter.
 */
#include "app/settings/SettingsView.h"

#include <array>

#include <QDialog>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/platform/NestedLoopMark.h"
#include "app/publishing/CloudflareSetupView.h"
#include "app/settings/AboutSettingsTab.h"
#include "app/settings/DiscoverySettingsTab.h"
#include "app/settings/GeneralSettingsTab.h"
#include "app/settings/ServicesSettingsTab.h"
#include "app/settings/StructureSettingsTab.h"
#include "app/widgets/ContentUnavailableView.h"
#include "app/widgets/Symbols.h"

namespace loomwright {
namespace {

// The tabs' pages.
QWidget* makeGeneralPage(AppModel& model, SettingsView&, QWidget* parent) {
    return new GeneralSettingsTab(model, parent);
}

QWidget* makeStructurePage(AppModel& model, SettingsView&, QWidget* parent) {
    return new StructureSettingsTab(model, parent);
}

QWidget* makeDiscoveryPage(AppModel& model, SettingsView&, QWidget* parent) {
    return new DiscoverySettingsTab(model, parent);
}

QWidget* makeServicesPage(AppModel& model, SettingsView& view, QWidget* parent) {
    return new ServicesSettingsTab(model, [&view] { view.setShowingCloudflareSetup(true); }, parent);
}

QWidget* makeAboutPage(AppModel& model, SettingsView&, QWidget* parent) { return new AboutSettingsTab(model, parent); }

QDialog* makeCloudflareSetupSheet(AppModel& model, QWidget* parent) { return new CloudflareSetupView(model, parent); }

// One row per tab: how it looks, whether its form can exist without a site, and the function that
// makes the form as a child of the given holder.
struct TabPage {
    SettingsView::Tab tab;
    const char* label;
    const char* symbol;
    bool needsSite;
    QWidget* (*make)(AppModel&, SettingsView&, QWidget*);
};

// The rows must stand in the order of SettingsView::Tab, because setSelectedTab() uses the enum
// value as the tab index: Tab::services is 3, and row 3 must be Services.
constexpr std::array tabPages{
    TabPage{SettingsView::Tab::general, "General", "gearshape", true, makeGeneralPage},
    TabPage{SettingsView::Tab::structure, "Structure", "list.bullet.indent", true, makeStructurePage},
    TabPage{SettingsView::Tab::discovery, "Discovery", "globe.badge.chevron.backward", true, makeDiscoveryPage},
    TabPage{SettingsView::Tab::services, "Services", "network", true, makeServicesPage},
    TabPage{SettingsView::Tab::about, "About", "info.circle", false, makeAboutPage},
};

}  // namespace

SettingsView::SettingsView(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), makeCloudflareSetup_(makeCloudflareSetupSheet) {
    setObjectName(QStringLiteral("settingsView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("settingsTabs"));
    tabs_->setDocumentMode(true);
    tabs_->tabBar()->setExpanding(false);
    for (const TabPage& page : tabPages) {
        // The holder stays for the life of the view, so replacing a form never removes a tab or
        // moves its index.
        auto* holder = new QWidget(tabs_);
        holder->setObjectName(QStringLiteral("tab-") + QString::fromLatin1(page.label).toLower());
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        const int index = tabs_->addTab(holder, Symbols::icon(page.symbol), QString::fromLatin1(page.label));
        tabs_->tabBar()->setTabData(index, QString::fromLatin1(page.symbol));
    }
    layout->addWidget(tabs_);
    showsSite_ = model_.site().has_value();
    // Connected after the tabs are added, since adding the first tab already changes the current
    // index and would build a form too early. The constructor makes the first form itself below.
    connect(tabs_, &QTabWidget::currentChanged, this, &SettingsView::showSelectedTab);
    connect(&model_, &AppModel::siteChanged, this, [this] {
        // Opening or closing the project swaps placeholders and forms; any other change is
        // the form's own to show.
        if (model_.site().has_value() == showsSite_) return;
        showsSite_ = model_.site().has_value();
        refreshSize();
        showSelectedTab();
    });
    refreshSize();
    showSelectedTab();
}

SettingsView::~SettingsView() { closeSheets(); }

void SettingsView::closeSheets() {
    if (!cloudflareSetup_) return;
    // The sheet may belong to the window rather than to this view; it goes without a word back.
    QDialog* sheet = cloudflareSetup_;
    // The pointer is cleared before the sheet is taken down, so a second call finds nothing to do.
    cloudflareSetup_ = nullptr;
    // Without this, the sheet's finished signal would call back into a view that may be in its
    // destructor.
    sheet->disconnect(this);
    retireOnceUnwound(*sheet);
}

SettingsView::Tab SettingsView::selectedTab() const { return tabPages[std::size_t(tabs_->currentIndex())].tab; }

void SettingsView::setSelectedTab(Tab tab) { tabs_->setCurrentIndex(int(tab)); }

void SettingsView::setShowingCloudflareSetup(bool showing) {
    // This check also ends the recursion: close() emits finished, whose handler calls this again
    // with false, and the flag is already down by then.
    if (showingCloudflareSetup_ == showing) return;
    showingCloudflareSetup_ = showing;
    emit showingCloudflareSetupChanged();
    if (!showing) {
        if (cloudflareSetup_) cloudflareSetup_->close();
        return;
    }
    // A sheet that still exists is not joined by a second one.
    if (!makeCloudflareSetup_ || cloudflareSetup_) return;
    QDialog* sheet = makeCloudflareSetup_(model_, window());
    // The flag was raised and announced above, so a maker that returns null leads to a second
    // signal as the flag falls again.
    if (!sheet) {
        setShowingCloudflareSetup(false);
        return;
    }
    // The sheet deletes itself on closing, and the QPointer member then becomes null by itself.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    // Runs however the sheet ends, by its own buttons or by the setter's close().
    connect(sheet, &QDialog::finished, this, [this] {
        setShowingCloudflareSetup(false);
        setSelectedTab(Tab::services);
    });
    cloudflareSetup_ = sheet;
    sheet->open();
}

QWidget* SettingsView::makeNoProjectSettings(QWidget* parent) {
    QWidget* placeholder =
        makeContentUnavailableView("noProjectSettings", "folder", QStringLiteral("No site is open"),
                                   QStringLiteral("Open a site project to edit its settings."), parent);
    placeholder->setMinimumHeight(220);
    return placeholder;
}

void SettingsView::showSelectedTab() {
    // The old form goes before the new one is made, so two forms never follow the model at once.
    // Deleting a child widget also takes it out of its holder's layout.
    delete form_;
    form_ = nullptr;
    const int index = tabs_->currentIndex();
    // Every other tab holds nothing, so a change of the site refreshes one form, not five.
    const TabPage& page = tabPages[std::size_t(index)];
    QWidget* holder = tabs_->widget(index);
    // Without a site, About still gets its real form, since its row has needsSite false.
    form_ = page.needsSite && !model_.site() ? makeNoProjectSettings(holder) : page.make(model_, *this, holder);
    holder->layout()->addWidget(form_);
}

void SettingsView::refreshSize() {
    setFixedSize(width, model_.site() ? heightWithSite : heightWithoutSite);
}

}  // namespace loomwright
