/*
 * Connects a site to Cloudflare Pages in two steps of one dialog: a token first, then an account,
 * project, domain and branch. The choices live in `state_`; edits and answers change it and call
 * `refresh`, which writes it back into the widgets. Whether `state_.accounts` is empty decides
 * which step shows and what the main button does. Requests run on the thread pool through
 * `runRequest` with copies of what they need, and their outcomes are handled on the main thread:
 * the accounts, then the projects of the selected one, and at last the connection, which the model
 * saves.
 */
#include "app/publishing/CloudflareSetupView.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QThreadPool>
#include <QVBoxLayout>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "app/model/AppModel.h"
#include "app/publishing/CloudflareTokenHelp.h"
#include "app/widgets/ActivitySpinner.h"
#include "app/widgets/BraeDisclosureStyle.h"
#include "app/widgets/Divider.h"
#include "app/widgets/FieldText.h"
#include "app/widgets/ProminentButton.h"
#include "app/widgets/QtText.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"
#include "core/publishing/CloudflarePagesClient.h"
#include "core/support/UnicodeText.h"
#include "core/support/URL.h"

namespace loomwright {
namespace {

constexpr const char* noAccountMessage =
    "The token is valid, but it cannot access a Cloudflare account. Check its account resources.";
constexpr const char* projectsUnreadableMessage = "The account was found, but its Pages projects could not be read. ";

std::string trimmed(std::string_view text) { return std::string(UnicodeText::trimmingWhiteSpace(text)); }

// What a request off the main thread came back with: its value, or the error's description.
template <typename T>
struct RequestOutcome {
    // Empty when the work threw. Callers test this and not `error`, since an exception's
    // description may be an empty string.
    std::optional<T> value;
    std::string error;
};

// Runs `work` on the thread pool and hands its outcome to `done` on the main thread, while
// `guard` is alive; otherwise the outcome is dropped. Nothing keeps or cancels the request.
template <typename Work, typename Done>
void runRequest(QPointer<QObject> guard, Work work, Done done) {
    using Value = decltype(work());
    // Marked mutable because `done` is moved out of this closure into the next one; in a const
    // closure the move would become a copy.
    QThreadPool::globalInstance()->start([guard, work = std::move(work), done = std::move(done)]() mutable {
        auto outcome = std::make_shared<RequestOutcome<Value>>();
        // An exception must not leave a pool task, so each one becomes text that the sheet can
        // show.
        try {
            outcome->value = work();
        } catch (const std::exception& error) {
            outcome->error = error.what();
        } catch (...) {
            outcome->error = "Cloudflare could not complete the request.";
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, outcome, done = std::move(done)] {
                // Tested here, on the main thread, and not in the worker: the guarded objects
                // belong to this thread, so none can go away between the test and the call.
                if (guard) done(*outcome);
            },
            Qt::QueuedConnection);
    });
}

QLabel* plainLabel(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    // Some of these labels show text from outside, such as a request's error. As plain text, angle
    // brackets in it appear as typed and are not read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* wrappingCaption(const QString& text, const char* name, QWidget* parent) {
    QLabel* label = plainLabel(text, name, parent);
    label->setFont(TextStyles::caption());
    label->setWordWrap(true);
    TextStyles::setSecondary(label);
    return label;
}

// A step's title: its numbered symbol and the title in the headline font.
QWidget* stepTitle(const char* symbol, const QString& title, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("stepTitle"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);
    auto* icon = new QLabel(row);
    icon->setObjectName(QStringLiteral("stepSymbol"));
    Symbols::apply(icon, symbol, 17, TextStyles::accent(row->palette()));
    layout->addWidget(icon);
    QLabel* text = plainLabel(title, "stepText", row);
    text->setFont(TextStyles::headline());
    layout->addWidget(text);
    layout->addStretch(1);
    return row;
}

QLineEdit* field(const char* name, const QString& placeholder, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setPlaceholderText(placeholder);
    edit->setClearButtonEnabled(false);
    return edit;
}

// The rows' labels, one width in both forms so that their fields line up.
const char* const rowTitles[] = {"Cloudflare account", "Pages project", "New project name", "Custom domain",
                                 "Production branch"};

QLabel* rowLabel(const char* title, QWidget* parent) {
    QLabel* label = plainLabel(QString::fromLatin1(title), "rowLabel", parent);
    // Measures all the titles and not just its own, in the label's font, so each label gets the
    // width of the widest one plus 2 pixels.
    int width = 0;
    for (const char* each : rowTitles)
        width = std::max(width, label->fontMetrics().horizontalAdvance(QString::fromLatin1(each)));
    label->setFixedWidth(width + 2);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QFormLayout* formLayout() {
    auto* form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(10);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return form;
}

// The status line of both steps: a spinner and what runs, or the last failure in red.
QWidget* makeStatusLine(const char* name, QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setObjectName(QString::fromLatin1(name));
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* spinner = new ActivitySpinner(14, line);
    spinner->setObjectName(QStringLiteral("statusSpinner"));
    layout->addWidget(spinner, 0, Qt::AlignTop);
    auto* symbol = new QLabel(line);
    symbol->setObjectName(QStringLiteral("statusSymbol"));
    Symbols::apply(symbol, "exclamationmark.triangle.fill", 13, TextStyles::red());
    layout->addWidget(symbol, 0, Qt::AlignTop);
    QLabel* text = plainLabel(QString(), "statusText", line);
    text->setWordWrap(true);
    layout->addWidget(text, 1);
    return line;
}

// Work under way wins over an error: the spinner shows and the failure symbol hides. With neither,
// the whole line is hidden and takes no room. The children are found by the names `makeStatusLine`
// gave them, so those names must change in both places together.
void showStatusLine(QWidget* line, bool working, const QString& workingText, const std::string& error) {
    auto* spinner = line->findChild<ActivitySpinner*>(QStringLiteral("statusSpinner"));
    auto* symbol = line->findChild<QLabel*>(QStringLiteral("statusSymbol"));
    auto* text = line->findChild<QLabel*>(QStringLiteral("statusText"));
    line->setVisible(working || !error.empty());
    spinner->setVisible(working);
    symbol->setVisible(!working && !error.empty());
    // The line switches between its two looks, so font and colour are set on both paths; otherwise
    // an error's red caption style would stay on the next progress text.
    QPalette palette = text->palette();
    if (working) {
        text->setFont(QFont());
        palette.setColor(QPalette::WindowText, TextStyles::secondary(line->palette()));
        text->setText(workingText);
    } else {
        text->setFont(TextStyles::caption());
        palette.setColor(QPalette::WindowText, TextStyles::red());
        text->setText(qstring(error));
    }
    text->setPalette(palette);
}

// Decomposes, drops the non-spacing marks, folds and lowers the case, and composes again.
std::string foldedCaseAndDiacritics(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* decomposition = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* composition = icu::Normalizer2::getNFCInstance(status);
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    if (U_FAILURE(status)) return UnicodeText::lowercased(text);
    const icu::UnicodeString decomposed = decomposition->normalize(source, status);
    if (U_FAILURE(status)) return UnicodeText::lowercased(text);
    icu::UnicodeString stripped;
    for (int32_t index = 0; index < decomposed.length();) {
        const UChar32 character = decomposed.char32At(index);
        // A character outside the basic plane takes two UTF-16 units; stepping by its length keeps
        // such a pair whole.
        index += U16_LENGTH(character);
        if (u_charType(character) != U_NON_SPACING_MARK) stripped.append(character);
    }
    stripped.foldCase();
    stripped.toLower(icu::Locale::getDefault());
    icu::UnicodeString composed = composition->normalize(stripped, status);
    std::string result;
    (U_FAILURE(status) ? stripped : composed).toUTF8String(result);
    return result;
}

// Plain ASCII tests, independent of the locale. The bytes of a multi-byte UTF-8 character fall
// outside these ranges, so none of them counts as a name character.
bool isProjectNameCharacter(char character) {
    return (character >= 'a' && character <= 'z') || (character >= '0' && character <= '9') || character == '-';
}

}  // namespace

CloudflareSetupView::CloudflareSetupView(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("cloudflareSetup"));
    setWindowTitle(QStringLiteral("Connect Cloudflare Pages"));
    setFixedSize(width, height);

    // Null when no site is open; the fields then start from an empty configuration and the
    // suggested name.
    const LoomwrightSite* site = model_.site() ? &*model_.site() : nullptr;
    const CloudflareConfiguration cloudflare = site ? site->cloudflare : CloudflareConfiguration();
    // The state is filled before any widget is made: `makeTokenStep` already shows the token from
    // it, and the closing `refresh` shows the rest.
    state_.apiToken = model_.cloudflareAPIToken();
    state_.selectedAccountID = cloudflare.accountID;
    state_.selectedProjectName = cloudflare.projectName;
    state_.newProjectName = suggestedProjectName(site);
    // A configuration without a branch starts with "main", as the branch may not be empty when
    // connecting. A project found or chosen later replaces this with its own branch.
    state_.productionBranch = cloudflare.productionBranch.empty() ? "main" : cloudflare.productionBranch;
    state_.customDomain = cloudflare.customDomain;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(Divider::horizontal(this));

    // The steps scroll only when the desktop's text is too large for the sheet's fixed size.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("stepScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("stepContent"));
    content->setAutoFillBackground(false);
    auto* steps = new QVBoxLayout(content);
    steps->setContentsMargins(24, 24, 24, 24);
    steps->setSpacing(0);
    steps->addWidget(makeTokenStep());
    steps->addWidget(makeDestinationStep());
    steps->addStretch(1);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    column->addWidget(Divider::horizontal(this));
    column->addWidget(makeFooter());
    // Must stay last: it writes to widgets of the header, both steps and the footer, which are
    // null until their make methods have run.
    refresh();
}

QWidget* CloudflareSetupView::makeHeader() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(12);
    auto* symbol = new QLabel(header);
    symbol->setObjectName(QStringLiteral("headerSymbol"));
    Symbols::apply(symbol, "cloud.fill", 28, QColor(0x0a, 0x84, 0xff));
    row->addWidget(symbol);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* title = plainLabel(QStringLiteral("Connect Cloudflare Pages"), "title", header);
    title->setFont(TextStyles::scaled(17, QFont::Bold));
    texts->addWidget(title);
    subtitle_ = plainLabel(QString(), "subtitle", header);
    TextStyles::setSecondary(subtitle_);
    texts->addWidget(subtitle_);
    row->addLayout(texts);
    row->addStretch(1);
    return header;
}

QWidget* CloudflareSetupView::makeTokenStep() {
    tokenStep_ = new QWidget(this);
    tokenStep_->setObjectName(QStringLiteral("tokenStep"));
    auto* column = new QVBoxLayout(tokenStep_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    column->addWidget(stepTitle("1.circle.fill", QStringLiteral("Create a Cloudflare API token"), tokenStep_));

    QLabel* once = plainLabel(QStringLiteral("Cloudflare will show the token once."), "tokenShownOnce", tokenStep_);
    once->setWordWrap(true);
    TextStyles::setSecondary(once);
    column->addWidget(once);

    column->addWidget(new CloudflareTokenHelp(tokenStep_));

    auto* link = new QLabel(tokenStep_);
    link->setObjectName(QStringLiteral("openAPITokens"));
    link->setTextFormat(Qt::RichText);
    link->setText(QStringLiteral("<a href=\"%1\">Open Cloudflare API Tokens</a>").arg(qstring(apiTokensAddress)));
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    link->setFocusPolicy(Qt::TabFocus);
    // The label does not open links by itself; the click or key press is passed to the model,
    // which opens the address.
    connect(link, &QLabel::linkActivated, this, [this] { model_.openWebAddress(apiTokensAddress); });
    column->addWidget(link);

    tokenField_ = field("apiToken", QStringLiteral("Paste API token"), tokenStep_);
    tokenField_->setEchoMode(QLineEdit::Password);
    showFieldText(tokenField_, state_.apiToken);
    // `textEdited` reports what the person types, not text set by the program. So `refresh` can
    // write the fields again without coming back here. The other fields of this sheet rely on the
    // same.
    connect(tokenField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        state_.apiToken = text.toStdString();
        refresh();
    });
    column->addWidget(tokenField_);

    auto* keyring = new QWidget(tokenStep_);
    keyring->setObjectName(QStringLiteral("keyringNote"));
    auto* keyringRow = new QHBoxLayout(keyring);
    keyringRow->setContentsMargins(0, 0, 0, 0);
    keyringRow->setSpacing(6);
    auto* lock = new QLabel(keyring);
    Symbols::apply(lock, "lock.fill", 12, TextStyles::secondary(keyring->palette()));
    keyringRow->addWidget(lock);
    keyringRow->addWidget(
        wrappingCaption(QStringLiteral("The token is stored securely in your computer’s keyring."), "keyringText",
                        keyring),
        1);
    column->addWidget(keyring);

    // Each step adds its own line to `statusLines_`. `refresh` gives them all the same content,
    // and the person sees the one in the step that is shown.
    statusLines_.push_back(makeStatusLine("tokenStatus", tokenStep_));
    column->addWidget(statusLines_.back());
    return tokenStep_;
}

QWidget* CloudflareSetupView::makeDestinationStep() {
    destinationStep_ = new QWidget(this);
    destinationStep_->setObjectName(QStringLiteral("destinationStep"));
    auto* column = new QVBoxLayout(destinationStep_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    column->addWidget(stepTitle("2.circle.fill", QStringLiteral("Choose a destination"), destinationStep_));

    QFormLayout* form = formLayout();
    // Kept so that `refresh` can hide the new project's row through the form, which takes its
    // label along; hiding the widget alone would not go through the row.
    destinationForm_ = form;
    accountPicker_ = new QComboBox(destinationStep_);
    accountPicker_->setObjectName(QStringLiteral("accountPicker"));
    // Only a choice of the person reloads the projects, never a list shown again.
    connect(accountPicker_, &QComboBox::activated, this,
            [this](int index) { chooseAccount(accountPicker_->itemData(index).toString().toStdString()); });
    form->addRow(rowLabel("Cloudflare account", destinationStep_), accountPicker_);

    projectPicker_ = new QComboBox(destinationStep_);
    projectPicker_->setObjectName(QStringLiteral("projectPicker"));
    // The item's data is the project's name, or `newProjectTag` for the entry that creates one;
    // `chooseProject` tells them apart by it.
    connect(projectPicker_, &QComboBox::activated, this,
            [this](int index) { chooseProject(projectPicker_->itemData(index).toString().toStdString()); });
    form->addRow(rowLabel("Pages project", destinationStep_), projectPicker_);

    newProjectRow_ = new QWidget(destinationStep_);
    newProjectRow_->setObjectName(QStringLiteral("newProject"));
    auto* newProjectColumn = new QVBoxLayout(newProjectRow_);
    newProjectColumn->setContentsMargins(0, 0, 0, 0);
    newProjectColumn->setSpacing(5);
    newProjectName_ = field("newProjectName", QStringLiteral("New project name"), newProjectRow_);
    connect(newProjectName_, &QLineEdit::textEdited, this, [this](const QString& text) {
        state_.newProjectName = text.toStdString();
        refresh();
    });
    newProjectColumn->addWidget(newProjectName_);
    newProjectCaption_ = wrappingCaption(QString(), "newProjectCaption", newProjectRow_);
    newProjectColumn->addWidget(newProjectCaption_);
    form->addRow(rowLabel("New project name", destinationStep_), newProjectRow_);

    customDomain_ = field("customDomain", QStringLiteral("Optional — www.example.com"), destinationStep_);
    connect(customDomain_, &QLineEdit::textEdited, this, [this](const QString& text) {
        state_.customDomain = text.toStdString();
        refresh();
    });
    form->addRow(rowLabel("Custom domain", destinationStep_), customDomain_);
    column->addLayout(form);

    auto* details = new QWidget(destinationStep_);
    QFormLayout* detailsForm = formLayout();
    details->setLayout(detailsForm);
    productionBranch_ = field("productionBranch", QStringLiteral("Production branch"), details);
    connect(productionBranch_, &QLineEdit::textEdited, this, [this](const QString& text) {
        state_.productionBranch = text.toStdString();
        refresh();
    });
    detailsForm->addRow(rowLabel("Production branch", details), productionBranch_);
    publishingDetails_ = new BraeDisclosureGroup(QStringLiteral("Publishing Details"), details, destinationStep_);
    publishingDetails_->setObjectName(QStringLiteral("publishingDetails"));
    column->addWidget(publishingDetails_);

    statusLines_.push_back(makeStatusLine("destinationStatus", destinationStep_));
    column->addWidget(statusLines_.back());
    return destinationStep_;
}

QWidget* CloudflareSetupView::makeFooter() {
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("footer"));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(20, 20, 20, 20);
    back_ = new QPushButton(QStringLiteral("Back"), footer);
    back_->setObjectName(QStringLiteral("back"));
    connect(back_, &QPushButton::clicked, this, [this] { goBack(); });
    row->addWidget(back_);
    row->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), footer);
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(cancel);
    primary_ = new QPushButton(footer);
    primary_->setObjectName(QStringLiteral("primary"));
    makeProminent(primary_);
    connect(primary_, &QPushButton::clicked, this, [this] {
        // The same test by which `refresh` picks the button's title, so the action matches the
        // words on it.
        if (state_.accounts.empty()) discoverAccounts();
        else connectToCloudflare();
    });
    row->addWidget(primary_);
    // Return in a field presses nothing: no button of the sheet is a default one.
    for (QPushButton* button : {back_, cancel, primary_}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    return footer;
}

// A new project is judged by its normalized name: "!!!" fills the field but leaves no usable
// character, so it does not count. `refresh` uses this to enable the button, and
// `connectToCloudflare` asks again before it starts.
bool CloudflareSetupView::canConnect() const {
    if (state_.selectedAccountID.empty()) return false;
    const bool hasProject = state_.createsNewProject ? !normalizedProjectName(state_.newProjectName).empty()
                                                     : !state_.selectedProjectName.empty();
    return hasProject && !trimmed(state_.productionBranch).empty();
}

// The field keeps what was typed or pasted; blanks around the token are dropped here, at each use.
std::string CloudflareSetupView::trimmedToken() const { return trimmed(state_.apiToken); }

// Null when the loaded list has no project of exactly this name. The pointer leads into
// `state_.projects` and is valid until that list is replaced or cleared, so it must not be kept
// across a request.
const CloudflarePagesProject* CloudflareSetupView::project(const std::string& name) const {
    const auto found = std::find_if(state_.projects.begin(), state_.projects.end(),
                                    [&name](const CloudflarePagesProject& project) { return project.name == name; });
    return found == state_.projects.end() ? nullptr : &*found;
}

// Checks the token, lists its accounts, and goes straight on to the projects of one of them. The
// sheet stays on the first step until the accounts arrive, and on failure, since `state_.accounts`
// is still empty then.
void CloudflareSetupView::discoverAccounts() {
    if (trimmedToken().empty() || isWorking()) return;
    discovering_ = true;
    state_.errorMessage.clear();
    refresh();
    // The client is made on the main thread and copied into the work, so the worker never touches
    // the model or the sheet.
    const CloudflarePagesClient client = model_.cloudflareSetupClient(trimmedToken());
    runRequest(
        this,
        [client] {
            client.verifyToken();
            std::vector<CloudflareAccount> accounts = client.listAccounts();
            // An empty list becomes a failure. The handler below can therefore rely on at least
            // one account, both for `front()` and for leaving the first step.
            if (accounts.empty()) throw CloudflareError::api(noAccountMessage);
            return accounts;
        },
        [this](const RequestOutcome<std::vector<CloudflareAccount>>& outcome) {
            discovering_ = false;
            if (!outcome.value) {
                state_.errorMessage = outcome.error;
                return refresh();
            }
            state_.accounts = *outcome.value;
            const bool reachable = std::any_of(
                state_.accounts.begin(), state_.accounts.end(),
                [this](const CloudflareAccount& account) { return account.id == state_.selectedAccountID; });
            // The account saved with the site stays selected if this token reaches it; otherwise
            // the first one listed is taken.
            if (!reachable) state_.selectedAccountID = state_.accounts.front().id;
            // Called before any `refresh`, in the same turn of the main thread, so the second step
            // first appears with its load already marked as running.
            loadProjectsNow();
        });
}

// The way in when the person changes the account: an older message is cleared first.
// `discoverAccounts` has cleared it already and calls `loadProjectsNow` itself.
void CloudflareSetupView::loadProjects() {
    if (state_.selectedAccountID.empty()) return;
    state_.errorMessage.clear();
    loadProjectsNow();
}

void CloudflareSetupView::loadProjectsNow() {
    // Numbers the loads so that a late answer can be told from the current one. If account A is
    // load 1 and the person then picks B as load 2, A's answer finds 2 in `projectLoad_` and is
    // dropped, whichever arrives first.
    const int load = ++projectLoad_;
    loadingProjects_ = true;
    refresh();
    const CloudflarePagesClient client = model_.cloudflareSetupClient(trimmedToken());
    runRequest(
        this, [client, account = state_.selectedAccountID] { return client.listProjects(account); },
        [this, load](const RequestOutcome<std::vector<CloudflarePagesProject>>& outcome) {
            // An account chosen since then has its own load, which decides.
            if (load != projectLoad_) return;
            // Reset after the number is checked: a dropped answer must not end the loading state
            // of the load that replaced it.
            loadingProjects_ = false;
            if (outcome.value) return adoptProjects(*outcome.value);
            // With no list to pick from, the sheet offers a new project. The projects of an
            // account chosen before are removed, so that they cannot be taken for this one's.
            state_.projects.clear();
            state_.createsNewProject = true;
            state_.errorMessage = projectsUnreadableMessage + outcome.error;
            refresh();
        });
}

// Decides what the project picker starts on. The project already selected, such as the one saved
// with the site, comes first; next an existing project whose name equals the normalized new name;
// otherwise a new project. For "My Site" an existing "my-site" is selected, because creating it
// again would ask for a name already in use.
void CloudflareSetupView::adoptProjects(std::vector<CloudflarePagesProject> projects) {
    state_.projects = std::move(projects);
    if (const CloudflarePagesProject* stored = project(state_.selectedProjectName)) {
        state_.createsNewProject = false;
        // The branch set on Cloudflare replaces the one in the field, so connecting uses the
        // project's own.
        state_.productionBranch = stored->productionBranch;
    } else if (const CloudflarePagesProject* named = project(normalizedProjectName(state_.newProjectName))) {
        state_.createsNewProject = false;
        state_.selectedProjectName = named->name;
        state_.productionBranch = named->productionBranch;
    } else {
        // Any other project belongs to another site, which connecting would replace: this
        // site gets a project of its own unless the person picks one.
        state_.createsNewProject = true;
    }
    refresh();
}

void CloudflareSetupView::chooseAccount(const std::string& accountID) {
    // The picker also reports when the entry already selected is picked again; that needs no new
    // request.
    if (accountID == state_.selectedAccountID) return;
    state_.selectedAccountID = accountID;
    loadProjects();
}

// Takes the picker's item data, which is a project's name or `newProjectTag`. For a new project,
// `selectedProjectName` keeps its old value: `createsNewProject` decides which of the two names
// counts.
void CloudflareSetupView::chooseProject(const std::string& selection) {
    state_.createsNewProject = selection == newProjectTag;
    if (state_.createsNewProject) return refresh();
    state_.selectedProjectName = selection;
    if (const CloudflarePagesProject* chosen = project(selection)) {
        state_.productionBranch = chosen->productionBranch;
        // The leading dot limits the match to real subdomains of the default domain; a domain that
        // merely ends in the same letters is not skipped.
        const std::string defaultSuffix = "." + std::string(pagesDefaultDomain);
        // Text already in the field is kept. An empty field gets the first of the project's
        // domains outside the default one; if there is none, it stays empty.
        if (state_.customDomain.empty()) {
            for (const std::string& domain : chosen->domains) {
                if (domain.ends_with(defaultSuffix)) continue;
                state_.customDomain = domain;
                break;
            }
        }
    }
    refresh();
}

void CloudflareSetupView::goBack() {
    // Emptying the accounts is what returns to the first step. The token, the selected names and
    // the text of the other fields stay, so going forward again starts from the same choices.
    state_.accounts.clear();
    state_.projects.clear();
    state_.errorMessage.clear();
    refresh();
}

// Creates the project if asked to, adds the custom domain if the project lacks it, and has the
// model save the connection. The work uses the copies in `destination`, and the sheet is touched
// again only if it still exists.
void CloudflareSetupView::connectToCloudflare() {
    if (!canConnect() || isWorking()) return;
    connecting_ = true;
    state_.errorMessage.clear();
    refresh();

    // The destination is fixed now, so that a choice changed while Cloudflare answers never
    // mixes one account's project with another's.
    struct Destination {
        std::string token, accountID, projectName, productionBranch, customDomain;
        bool createsProject = false;
        std::optional<std::vector<std::string>> knownDomains;  // none: the project's domains are unknown
    };
    Destination destination{.token = trimmedToken(),
                            .accountID = state_.selectedAccountID,
                            .projectName = state_.createsNewProject ? normalizedProjectName(state_.newProjectName)
                                                                    : state_.selectedProjectName,
                            .productionBranch = trimmed(state_.productionBranch),
                            .customDomain = cleanCustomDomain(),
                            .createsProject = state_.createsNewProject};
    // Left unset for a project that is not in the loaded list, and for a new one until it has been
    // created. Unset differs from an empty list only in meaning: in both cases a custom domain
    // will be added.
    if (const CloudflarePagesProject* existing = project(state_.selectedProjectName); existing && !destination.createsProject)
        destination.knownDomains = existing->domains;

    const CloudflarePagesClient client = model_.cloudflareSetupClient(destination.token);
    QPointer<AppModel> model(&model_);
    // The sheet is watched apart from the request's guard, as it may be closed and deleted long
    // before the answer comes.
    QPointer<CloudflareSetupView> sheet(this);
    // Guarded by the model, not the sheet: a connection under way completes after Cancel.
    runRequest(
        &model_,
        [client, destination] {
            std::string projectName = destination.projectName;
            std::optional<std::vector<std::string>> domains = destination.knownDomains;
            if (destination.createsProject) {
                const CloudflarePagesProject created = client.createProject(destination.accountID, projectName,
                                                                            destination.productionBranch);
                // The name and domains are taken from Cloudflare's answer, and this name is the
                // one used for the domain and saved.
                projectName = created.name;
                domains = created.domains;
            }
            const bool known = domains && std::find(domains->begin(), domains->end(), destination.customDomain) !=
                                              domains->end();
            if (!destination.customDomain.empty() && !known)
                client.addDomain(destination.customDomain, projectName, destination.accountID);
            return projectName;
        },
        [model, sheet, destination](const RequestOutcome<std::string>& outcome) {
            // Comes before the check for the sheet, so that the connection is saved even when the
            // sheet is gone. `model` is alive here because `runRequest` used it as its guard. On a
            // failed request the model is not called at all.
            const bool saved =
                outcome.value && model->saveCloudflareConnection(destination.token, destination.accountID,
                                                                 *outcome.value, destination.productionBranch,
                                                                 destination.customDomain);
            if (!sheet) return;
            sheet->connecting_ = false;
            if (!outcome.value) sheet->state_.errorMessage = outcome.error;
            // Ends the working state in the widgets first. The sheet closes only when the model
            // reports the connection as saved; otherwise it stays open with the person's choices.
            sheet->refresh();
            if (saved) sheet->accept();
        });
}

// Derives all that the sheet shows from `state_` and the running requests. It runs after each
// keystroke in a field as well as after each answer, so it must start no request and change no
// choice.
void CloudflareSetupView::refresh() {
    const bool tokenStep = state_.accounts.empty();
    tokenStep_->setVisible(tokenStep);
    destinationStep_->setVisible(!tokenStep);
    subtitle_->setText(tokenStep ? QStringLiteral("Add one token. Loomwright finds the rest.")
                                 : QStringLiteral("Choose where this site should be published."));
    back_->setVisible(!tokenStep);
    if (tokenStep) {
        primary_->setText(QStringLiteral("Find My Projects"));
        primary_->setEnabled(!trimmedToken().empty() && !isWorking());
    } else {
        // The doubled ampersand shows as one; a single one would mark a shortcut letter in a
        // button's text.
        primary_->setText(state_.createsNewProject ? QStringLiteral("Create && Connect") : QStringLiteral("Connect"));
        primary_->setEnabled(canConnect() && !isWorking());
    }

    showFieldText(tokenField_, state_.apiToken);
    refreshPickers();
    destinationForm_->setRowVisible(newProjectRow_, state_.createsNewProject);
    showFieldText(newProjectName_, state_.newProjectName);
    // Shows the normalized name and not the typed one, so the person sees the name that would be
    // requested: "My Site" reads as "my-site" here.
    newProjectCaption_->setText(QStringLiteral("The site will initially be available at ") +
                                qstring(normalizedProjectName(state_.newProjectName)) + QLatin1Char('.') +
                                qstring(pagesDefaultDomain) + QLatin1Char('.'));
    showFieldText(customDomain_, state_.customDomain);
    showFieldText(productionBranch_, state_.productionBranch);

    const QString working = tokenStep ? QStringLiteral("Checking Cloudflare…") : QStringLiteral("Connecting…");
    for (QWidget* line : statusLines_) showStatusLine(line, isWorking(), working, state_.errorMessage);
}

void CloudflareSetupView::refreshPickers() {
    // The items are rebuilt only when the accounts differ from those last shown, as `refresh` runs
    // far more often than the list changes.
    if (shownAccounts_ != state_.accounts) {
        // Clearing and filling a combo box moves its current index; blocked signals keep this from
        // looking like a change to anything that listens.
        const QSignalBlocker block(accountPicker_);
        accountPicker_->clear();
        for (const CloudflareAccount& account : state_.accounts)
            accountPicker_->addItem(qstring(account.name), qstring(account.id));
        shownAccounts_ = state_.accounts;
    }
    // The count matters on the first call: both project lists are empty and equal then, but the
    // entry for a new project is still to be added.
    if (shownProjects_ != state_.projects || projectPicker_->count() == 0) {
        const QSignalBlocker block(projectPicker_);
        projectPicker_->clear();
        for (const CloudflarePagesProject& project : state_.projects)
            projectPicker_->addItem(qstring(project.name), qstring(project.name));
        // Set apart from the projects by a line, which takes a row of its own: with two projects
        // it is row 2 and the entry for a new one is row 3. Rows therefore do not match positions
        // in `state_.projects`, and items are found by their data.
        if (!state_.projects.empty()) projectPicker_->insertSeparator(projectPicker_->count());
        projectPicker_->addItem(QStringLiteral("Create a new project…"), qstring(newProjectTag));
        shownProjects_ = state_.projects;
    }
    const QSignalBlocker blockAccounts(accountPicker_);
    // An id that is not in the list gives -1, which leaves the picker without a selection instead
    // of showing a wrong one. The project picker below behaves the same.
    accountPicker_->setCurrentIndex(accountPicker_->findData(qstring(state_.selectedAccountID)));
    const QSignalBlocker blockProjects(projectPicker_);
    const std::string selection =
        state_.createsNewProject ? std::string(newProjectTag) : state_.selectedProjectName;
    projectPicker_->setCurrentIndex(projectPicker_->findData(qstring(selection)));
}

// Turns free text into a project name. "My Café & Bar" folds to "my cafe & bar"; the first blank
// becomes a hyphen, the three characters " & " become one, and the result is "my-cafe-bar".
// Hyphens at both ends are cut. Text without any usable character gives an empty name, which
// `canConnect` refuses.
std::string CloudflareSetupView::normalizedProjectName(std::string_view text) {
    const std::string folded = foldedCaseAndDiacritics(text);
    std::string name;
    name.reserve(folded.size());
    // True while inside a run of characters that cannot stand in a name, so the run yields one
    // hyphen. It also covers a multi-byte character, whose bytes are visited one by one.
    bool inRun = false;
    for (const char character : folded) {
        if (isProjectNameCharacter(character)) {
            name += character;
            inRun = false;
        } else if (!inRun) {
            name += '-';
            inRun = true;
        }
    }
    const auto first = name.find_first_not_of('-');
    // Nothing but hyphens, or nothing at all; without this return, `substr` would be given a start
    // beyond the end and throw.
    if (first == std::string::npos) return {};
    return name.substr(first, name.find_last_not_of('-') - first + 1);
}

std::string CloudflareSetupView::suggestedProjectName(const LoomwrightSite* site) {
    if (!site) return normalizedProjectName("my-site");
    if (const std::optional<URL> address = URL::parse(site->baseURL); address && address->hasHost()) {
        std::string host = *address->host;
        // The search resumes at the same position, because erasing moves the rest of the host
        // there.
        for (std::size_t at = host.find("www."); at != std::string::npos; at = host.find("www.", at))
            host.erase(at, 4);
        return normalizedProjectName(host);
    }
    return normalizedProjectName(site->title);
}

std::string CloudflareSetupView::cleanedCustomDomain(std::string_view text) {
    const std::string domain = trimmed(text);
    if (domain.empty()) return {};
    const std::string address = domain.find("://") != std::string::npos ? domain : "https://" + domain;
    if (const std::optional<URL> parsed = URL::parse(address); parsed && parsed->hasHost()) return *parsed->host;
    return domain;
}

}  // namespace loomwright
