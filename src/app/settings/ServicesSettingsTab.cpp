/*
 * Builds the form for the publishing connection, two photo-service keys and the portable copy, and
 * keeps its status rows in step with the model and the disk. The constructor makes the sections
 * first and then connects the model's signals to refresh(). Text fields read and write through
 * closures on the model, while storing a token or key is a separate step behind its save button.
 * refresh() works out both status rows from scratch each time, so any event that may have changed
 * them just calls it again. Besides the signals, that happens after the portable copy buttons and
 * when the window becomes active.
 */
#include "app/settings/ServicesSettingsTab.h"

#include <functional>

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/widgets/BraeDisclosureStyle.h"
#include "app/widgets/GroupedForm.h"
#include "app/widgets/ProminentButton.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"
#include "core/services/PortableServiceCredentialStore.h"

namespace loomwright {
namespace {

// Binds one string of the site's Cloudflare settings to a row. Without a site it reads as empty
// text. The configuration is a plain member of the site, so the site is the only thing to test
// for.
FormRow<std::string> cloudflareText(AppModel& model, const char* name, std::string CloudflareConfiguration::*field) {
    return {name, [&model, field] { return model.site() ? model.site()->cloudflare.*field : std::string(); },
            [&model, field](const std::string& text) { model.editCloudflareText(field, text); }};
}

// Binds a row to a getter and setter of the model itself, for values that are not read from the
// site record. For example, &AppModel::pexelsAPIKey and &AppModel::setPexelsAPIKey make a row that
// works the same with or without a site.
FormRow<std::string> serviceKey(AppModel& model, const char* name, const std::string& (AppModel::*get)() const,
                                void (AppModel::*set)(std::string)) {
    return {name, [&model, get] { return (model.*get)(); }, [&model, set](const std::string& text) { (model.*set)(text); }};
}

// Changes only how the text is displayed; the row still reads and writes the real characters.
// Returning the same field lets the call wrap rows_.text() in place.
QLineEdit* secure(QLineEdit* field) {
    field->setEchoMode(QLineEdit::Password);
    return field;
}

QPushButton* button(const QString& title, const char* objectName, QWidget* parent) {
    auto* made = new QPushButton(title, parent);
    made->setObjectName(QString::fromLatin1(objectName));
    // In a dialog Qt makes push buttons auto-default, and Enter in a text field could then press
    // one of them. Switching this off keeps Enter from starting a save, an import or a removal.
    made->setAutoDefault(false);
    return made;
}

// The one action a row is there for, filled with the accent colour.
QPushButton* prominentButton(const QString& title, const char* objectName, QWidget* parent) {
    QPushButton* made = button(title, objectName, parent);
    makeProminent(made);
    return made;
}

QLabel* link(const QString& text, const char* objectName, QWidget* parent) {
    // The title is placed inside rich text, so it is escaped first; an ampersand in a translation
    // then shows as itself. The target "#" is only there to make the text a link: QLabel does not
    // open links by itself here but emits linkActivated, and the caller decides what to open.
    auto* made = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()), parent);
    made->setObjectName(QString::fromLatin1(objectName));
    made->setTextFormat(Qt::RichText);
    made->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    made->setCursor(Qt::PointingHandCursor);
    return made;
}

// A help text, room, then the row's controls.
QWidget* helpRow(QLabel* help, std::initializer_list<QWidget*> controls, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // Callers make the help and the controls under another parent, before this row exists. Moving
    // them here makes the row their owner, so they are shown, hidden and deleted with it.
    help->setParent(row);
    layout->addWidget(help, 1);
    for (QWidget* control : controls) {
        control->setParent(row);
        layout->addWidget(control, 0, Qt::AlignVCenter);
    }
    return row;
}

// What a Cloudflare API token needs, shown beside the manual connection fields.
QWidget* tokenHelp(QWidget* parent) {
    auto* help = new QWidget(parent);
    help->setObjectName(QStringLiteral("cloudflareTokenHelp"));
    auto* column = new QVBoxLayout(help);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    for (const QString& line : {QStringLiteral("Brae Loomwright CMS only needs:"),
                                QStringLiteral("Account → Cloudflare Pages → Edit"),
                                QStringLiteral("Account Resources → Include → your Cloudflare account")})
        column->addWidget(GroupedForm::makeNote(line, help));
    return help;
}

// Works on a copy of the label's palette and replaces just the text colour, so the other colours
// stay as they were. A later call replaces the colour set by an earlier one, which lets refresh()
// switch back and forth.
void setColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace

// The callback is moved into a member because the setup button calls it long after construction.
// It may be empty. Sections appear in the form in the order in which they are made here.
ServicesSettingsTab::ServicesSettingsTab(AppModel& model, std::function<void()> showCloudflareSetup, QWidget* parent)
    : SettingsTab(model, "servicesSettings", parent), showCloudflareSetup_(std::move(showCloudflareSetup)) {
    makeCloudflareSection();
    makeKeySection(tr("Unsplash"), "unsplashSection", "unsplashAccessKey", tr("Access Key"),
                   serviceKey(model_, "unsplashAccessKey", &AppModel::unsplashAccessKey, &AppModel::setUnsplashAccessKey),
                   tr("Used for native image search. Stored securely in this computer’s keyring; not shared with "
                      "other computers."),
                   unsplashDeveloperAddress, &AppModel::saveUnsplashAccessKey);
    makeKeySection(tr("Pexels"), "pexelsSection", "pexelsAPIKey", tr("API Key"),
                   serviceKey(model_, "pexelsAPIKey", &AppModel::pexelsAPIKey, &AppModel::setPexelsAPIKey),
                   tr("Used for native photo search. Stored securely in this computer’s keyring; not shared with "
                      "other computers."),
                   pexelsAPIAddress, &AppModel::savePexelsAPIKey);
    makeMovingSection();

    followSite();
    // The status row reads the token and the work state; the keys' fields show what the
    // model holds (an import or the connection sheet changes them too).
    for (auto signal : {&AppModel::cloudflareAPITokenChanged, &AppModel::unsplashAccessKeyChanged,
                        &AppModel::pexelsAPIKeyChanged, &AppModel::isWorkingChanged, &AppModel::projectURLChanged})
        connect(&model_, signal, this, [this] { refresh(); });
    // Needs the sections above, since it writes to labels and buttons that they create. It also
    // gives the status rows their first texts and symbols, which the section methods leave blank.
    refresh();
}

// Makes the status row and, below it, the fields for a manual connection. The status labels and
// the setup button are kept in members because refresh() fills them in according to the connection
// state.
void ServicesSettingsTab::makeCloudflareSection() {
    form_->addSection(tr("Cloudflare Pages"), "cloudflareSection");
    auto* status = new QWidget(this);
    status->setObjectName(QStringLiteral("cloudflareStatus"));
    auto* row = new QHBoxLayout(status);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    statusSymbol_ = new QLabel(status);
    statusSymbol_->setObjectName(QStringLiteral("cloudflareStatusSymbol"));
    row->addWidget(statusSymbol_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    statusTitle_ = new QLabel(status);
    statusTitle_->setObjectName(QStringLiteral("cloudflareStatusTitle"));
    statusTitle_->setFont(TextStyles::headline());
    statusDetail_ = new QLabel(status);
    statusDetail_->setObjectName(QStringLiteral("cloudflareStatusDetail"));
    statusDetail_->setFont(TextStyles::caption());
    statusDetail_->setWordWrap(true);
    TextStyles::setSecondary(statusDetail_);
    texts->addWidget(statusTitle_);
    texts->addWidget(statusDetail_);
    row->addLayout(texts, 1);
    // Starts without a title; both branches of refresh() set one, and the constructor ends with a
    // refresh().
    setupButton_ = prominentButton({}, "cloudflareSetup", status);
    row->addWidget(setupButton_, 0, Qt::AlignVCenter);
    connect(setupButton_, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so without a callback the button does nothing.
        if (showCloudflareSetup_) showCloudflareSetup_();
    });
    form_->addWidget(status);

    auto* fields = new QWidget(this);
    auto* layout = new QFormLayout(fields);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    layout->addRow(tr("Account ID"), rows_.text(cloudflareText(model_, "cloudflareAccountID", &CloudflareConfiguration::accountID)));
    layout->addRow(tr("Project"), rows_.text(cloudflareText(model_, "cloudflareProjectName", &CloudflareConfiguration::projectName)));
    layout->addRow(tr("Production branch"),
                   rows_.text(cloudflareText(model_, "cloudflareProductionBranch", &CloudflareConfiguration::productionBranch)));
    layout->addRow(tr("Custom domain"),
                   rows_.text(cloudflareText(model_, "cloudflareCustomDomain", &CloudflareConfiguration::customDomain),
                              tr("Optional")));
    // The token goes through the model's own getter and setter, unlike the four rows above, which
    // edit the site's Cloudflare settings. Typing passes the text to setCloudflareAPIToken, and
    // the Save Token button calls saveCloudflareToken() as a step of its own.
    layout->addRow(tr("API token"), secure(rows_.text(serviceKey(model_, "cloudflareAPIToken", &AppModel::cloudflareAPIToken,
                                                                 &AppModel::setCloudflareAPIToken))));
    // A single widget passed to addRow spans both the label and the field column, as does the help
    // row below.
    layout->addRow(tokenHelp(fields));
    QPushButton* saveToken = button(tr("Save Token"), "saveCloudflareToken", fields);
    connect(saveToken, &QPushButton::clicked, this, [this] { model_.saveCloudflareToken(); });
    layout->addRow(helpRow(
        GroupedForm::makeNote(tr("Use these fields when a restricted token cannot list accounts or projects."), fields),
        {saveToken}, fields));
    advanced_ = new BraeDisclosureGroup(tr("Advanced Setup"), fields);
    advanced_->setObjectName(QStringLiteral("cloudflareAdvancedSetup"));
    form_->addWidget(advanced_);
}

// Makes one section for a service key: a masked field, a help text, a link to the page for
// creating a key and a save button. What differs between services comes in as arguments, with save
// as a pointer to the model's method. The address is captured as a bare pointer, so its text must
// live as long as the tab; a string constant does.
void ServicesSettingsTab::makeKeySection(const QString& title, const char* objectName, const char* fieldName,
                                         const QString& fieldTitle, FormRow<std::string> key, const QString& help,
                                         const char* address, void (AppModel::*save)()) {
    form_->addSection(title, objectName);
    // The row was passed by value, so this renames only the local copy. Both callers already give
    // the row the same name, so the two agree.
    key.name = fieldName;
    form_->addRow(fieldTitle, secure(rows_.text(std::move(key))));
    QLabel* createKey = link(tr("Create API Key"), "createAPIKey", this);
    // The signal's own argument would be the "#" from the link, so the slot leaves it out and
    // opens the captured address.
    connect(createKey, &QLabel::linkActivated, this, [this, address] { model_.openWebAddress(address); });
    QPushButton* saveKey = button(tr("Save Key"), "saveKey", this);
    // Through std::invoke: GCC 12's vptr check misreads `(model_.*save)` in a closure that captures this.
    connect(saveKey, &QPushButton::clicked, this, [this, save] { std::invoke(save, model_); });
    form_->addWidget(helpRow(GroupedForm::makeNote(help, this), {createKey, saveKey}, this));
}

// Makes the explanation and the row for the portable copy. The symbol and text on the left say
// whether the project holds a credential file; refresh() sets both and decides which buttons show.
void ServicesSettingsTab::makeMovingSection() {
    form_->addSection(tr("Moving to Another Computer"), "movingSection");
    auto* texts = new QWidget(this);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* headline = new QLabel(tr("Create one complete, portable copy"), texts);
    headline->setFont(TextStyles::headline());
    column->addWidget(headline);
    column->addWidget(GroupedForm::makeNote(
        tr("The copy includes content, media, themes, settings, history and Build. Cloudflare and photo-service "
           "credentials are protected with a password and can be restored when the copy opens on another computer."),
        texts));
    form_->addWidget(texts);

    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("portableCopyRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    credentialSymbol_ = new QLabel(row);
    credentialSymbol_->setObjectName(QStringLiteral("credentialStatusSymbol"));
    credentialText_ = new QLabel(row);
    credentialText_->setObjectName(QStringLiteral("credentialStatus"));
    layout->addWidget(credentialSymbol_, 0, Qt::AlignVCenter);
    layout->addWidget(credentialText_, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    // Import and Remove are members because refresh() hides them when there is no credential file.
    // The copy button stays visible throughout, so a local pointer is enough.
    importButton_ = button(tr("Import…"), "importCredentials", row);
    removeButton_ = button(tr("Remove"), "removeCredentials", row);
    QPushButton* copy = prominentButton(tr("Create Portable Copy…"), "createPortableCopy", row);
    for (QPushButton* control : {importButton_, removeButton_, copy}) layout->addWidget(control, 0, Qt::AlignVCenter);
    // Each may change what the disk holds; the row reads it again after.
    connect(importButton_, &QPushButton::clicked, this, [this] {
        model_.importPortableServiceCredentials();
        refresh();
    });
    connect(removeButton_, &QPushButton::clicked, this, [this] {
        model_.removePortableServiceCredentials();
        refresh();
    });
    connect(copy, &QPushButton::clicked, this, [this] {
        model_.createPortableCopy();
        refresh();
    });
    form_->addWidget(row);
}

// Runs the base class's refresh first, then sets the connection status and the credential status.
// Each branch sets every part of its row, so nothing from the earlier state is left when the
// connection comes or goes.
void ServicesSettingsTab::refresh() {
    SettingsTab::refresh();
    const bool connected = model_.canPublish();
    if (connected) {
        Symbols::apply(statusSymbol_, "checkmark.circle.fill", 26, TextStyles::green());
        // The site is dereferenced without a test, which relies on canPublish() being true only
        // while a site is open. Keep that in mind when changing its conditions.
        statusTitle_->setText(QString::fromStdString(model_.site()->cloudflare.projectName));
        statusDetail_->setText(tr("Ready to publish from Loomwright."));
        setupButton_->setText(tr("Change Connection…"));
    } else {
        Symbols::apply(statusSymbol_, "cloud", 26, TextStyles::secondary(palette()));
        statusTitle_->setText(tr("Publish your site with Cloudflare Pages"));
        statusDetail_->setText(tr("A short guide finds your account and Pages projects for you."));
        setupButton_->setText(tr("Set Up Cloudflare…"));
    }

    // The project address is tested first, so without a project the disk is not asked and the
    // credentials count as not included. The answer is not stored between refreshes, so the row is
    // only as fresh as the last call.
    const bool included = model_.projectURL() && PortableServiceCredentialStore::exists(*model_.projectURL());
    // Chosen once so that the symbol and the text beside it match. The secondary colour is taken
    // from the tab's current palette at each refresh.
    const QColor colour = included ? TextStyles::green() : TextStyles::secondary(palette());
    Symbols::apply(credentialSymbol_, included ? "lock.shield.fill" : "key", 16, colour);
    credentialText_->setText(included ? tr("Encrypted credentials included") : tr("Credentials are currently keyring-only"));
    setColour(credentialText_, colour);
    // Both act on the credential file, so they are offered only while there is one.
    importButton_->setVisible(included);
    removeButton_->setVisible(included);
}

// Qt passes WindowActivate on from a window to its child widgets, so the tab receives it here
// without an event filter on the window.
bool ServicesSettingsTab::event(QEvent* event) {
    // The credential file may have come or gone while the settings were in the background.
    if (event->type() == QEvent::WindowActivate) refresh();
    // The event still goes to the base class, and its answer is returned, so the refresh does not
    // use the event up.
    return SettingsTab::event(event);
}

}  // namespace loomwright
