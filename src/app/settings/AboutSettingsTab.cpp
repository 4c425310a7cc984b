/*
 * Shows the update state and the program's identity in two cards inside a scroll area. The
 * constructor builds both sections, then connects three model signals to the one refresh(), which
 * works out the update card anew from the model each time. The buttons only call the model; what
 * they cause comes back through those signals. The About card is filled when it is built, and
 * refresh() leaves it alone.
 */
#include "app/settings/AboutSettingsTab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/widgets/AppIcon.h"
#include "app/widgets/ProminentButton.h"
#include "app/widgets/RoundedPanel.h"
#include "app/widgets/TextStyles.h"
#include "core/services/Updater.h"

namespace loomwright {

namespace {

// A string view need not end in a null character, so the length is passed along instead of being
// searched for.
QString qstring(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A titled section of the grouped form: its heading above a rounded card.
QWidget* makeSection(const QString& title, const char* objectName, QWidget* content, QWidget* parent) {
    auto* section = new QWidget(parent);
    // The name goes to the outer widget, so finding it by name gives the heading and the card
    // together.
    section->setObjectName(QString::fromLatin1(objectName));
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* heading = new QLabel(title, section);
    heading->setFont(TextStyles::headline());
    heading->setContentsMargins(4, 0, 0, 2);
    layout->addWidget(heading);
    auto* card = new RoundedPanel({.radius = 10,
                                   .fill = RoundedPanel::role(QPalette::AlternateBase),
                                   .outline = RoundedPanel::role(QPalette::Mid, 0.5)},
                                  section);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(14, 12, 14, 12);
    cardLayout->setSpacing(10);
    // The content is created under the tab, before its card exists, and moves into the card here;
    // from then on the card owns it.
    content->setParent(card);
    cardLayout->addWidget(content);
    layout->addWidget(card);
    return section;
}

QLabel* makeLink(const QString& text, const char* objectName, QWidget* parent) {
    // The target "#" is a placeholder that makes the label treat the text as a link. A label does
    // not open links by itself unless told to, so a click only emits linkActivated, and the caller
    // decides what opens. The text is escaped because the label reads it as rich text, where a "<"
    // or "&" would count as markup.
    auto* link = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()), parent);
    link->setObjectName(QString::fromLatin1(objectName));
    link->setTextFormat(Qt::RichText);
    // Setting the flags by hand lets the link be reached with the keyboard as well as the mouse,
    // while its text cannot be selected.
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    link->setCursor(Qt::PointingHandCursor);
    return link;
}

}  // namespace

AboutSettingsTab::AboutSettingsTab(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("aboutSettings"));
    auto* scroll = new QScrollArea(this);
    // Lets the content follow the width of the scroll area, so the wrapped detail text breaks at
    // the visible edge instead of forcing a sideways scroll.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(20);
    column->addWidget(makeUpdatesSection());
    column->addWidget(makeAboutSection());
    // Takes up the spare height, so the sections stay at the top in a tall window.
    column->addStretch(1);
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    // The loop deduces one type for the whole list, so the signals in it must share a signature;
    // one with other parameters needs its own connect().
    for (auto signal : {&AppModel::availableUpdateChanged, &AppModel::isCheckingForUpdateChanged,
                        &AppModel::isUpdatingChanged}) {
        connect(&model_, signal, this, [this] { refresh(); });
    }
    // Fills the labels and buttons for the first time. It must follow the building of the
    // sections, which creates the widgets it writes to.
    refresh();
}

QWidget* AboutSettingsTab::makeUpdatesSection() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    updateHeadline_ = new QLabel(row);
    updateHeadline_->setTextFormat(Qt::PlainText);  // the version comes from the update server
    updateHeadline_->setObjectName(QStringLiteral("updateHeadline"));
    updateHeadline_->setFont(TextStyles::headline());
    updateDetail_ = new QLabel(row);
    updateDetail_->setObjectName(QStringLiteral("updateDetail"));
    updateDetail_->setFont(TextStyles::caption());
    updateDetail_->setWordWrap(true);
    TextStyles::setSecondary(updateDetail_);
    texts->addWidget(updateHeadline_);
    texts->addWidget(updateDetail_);
    // The stretch gives the texts all the width the buttons leave, which keeps the buttons at the
    // right edge.
    layout->addLayout(texts, 1);

    // Created without a text: refresh() sets the text, the visibility and the enabled state of
    // this button, and the text and enabled state of the other.
    installButton_ = new QPushButton(row);
    installButton_->setObjectName(QStringLiteral("installUpdate"));
    // The prominent button of the row, filled with the accent colour: the one the person
    // came for once an update waits.
    // Disabled while installing, faded, so that the wait reads as one.
    makeProminent(installButton_);
    // In a dialog a push button is auto-default unless told otherwise, and Return could then start
    // an installation.
    installButton_->setAutoDefault(false);
    checkButton_ = new QPushButton(row);
    checkButton_->setObjectName(QStringLiteral("checkForUpdates"));
    checkButton_->setAutoDefault(false);
    layout->addWidget(installButton_, 0, Qt::AlignVCenter);
    layout->addWidget(checkButton_, 0, Qt::AlignVCenter);
    connect(installButton_, &QPushButton::clicked, this, [this] { model_.promptForUpdate(); });
    connect(checkButton_, &QPushButton::clicked, this, [this] { model_.checkForUpdates(true); });
    return makeSection(QStringLiteral("Updates"), "updatesSection", row, this);
}

QWidget* AboutSettingsTab::makeAboutSection() {
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* identity = new QHBoxLayout;
    identity->setSpacing(16);
    auto* icon = new QLabel(content);
    icon->setObjectName(QStringLiteral("appIcon"));
    icon->setPixmap(appIcon().pixmap(64, 64));
    // Fixed at the size asked of the icon, so the layout cannot stretch or squeeze the label.
    icon->setFixedSize(64, 64);
    identity->addWidget(icon, 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    auto* name = new QLabel(QStringLiteral("Brae Loomwright CMS"), content);
    name->setObjectName(QStringLiteral("programName"));
    name->setFont(TextStyles::headline());
    // Read once, because the version of the running program cannot change while the tab exists;
    // the version on offer is shown in the other card.
    auto* version = new QLabel(QStringLiteral("Version ") + qstring(Updater::runningVersion), content);
    version->setObjectName(QStringLiteral("programVersion"));
    TextStyles::setSecondary(version);
    // Equal stretches above and below the two lines centre them beside the icon.
    names->addStretch(1);
    names->addWidget(name);
    names->addWidget(version);
    names->addStretch(1);
    identity->addLayout(names, 1);
    column->addLayout(identity);

    auto* links = new QHBoxLayout;
    QLabel* feedback = makeLink(QStringLiteral("Send feedback"), "sendFeedback", content);
    QLabel* website = makeLink(QStringLiteral("Website"), "website", content);
    // The address comes from the model's constant, not from the link, whose target is ignored
    // here.
    connect(feedback, &QLabel::linkActivated, this, [this] { model_.openWebAddress(AppModel::feedbackURL); });
    connect(website, &QLabel::linkActivated, this, [this] { model_.openWebAddress(AppModel::websiteURL); });
    links->addWidget(feedback);
    links->addStretch(1);
    links->addWidget(website);
    column->addLayout(links);
    return makeSection(QStringLiteral("About"), "aboutSection", content, this);
}

void AboutSettingsTab::refresh() {
    // Three separate facts are combined below. The offered update picks the texts and whether
    // Install is shown, while checking and installing only change the button labels and what can
    // be pressed.
    const std::optional<UpdateInfo>& update = model_.availableUpdate();
    const bool checking = model_.isCheckingForUpdate();
    const bool updating = model_.isUpdating();
    if (update) {
        // An update with version "2.4" gives "Version 2.4 is available".
        updateHeadline_->setText(QStringLiteral("Version %1 is available").arg(QString::fromStdString(update->version)));
        updateDetail_->setText(QStringLiteral("The update is signed and will be verified before installation."));
    } else {
        updateHeadline_->setText(QStringLiteral("Keep Loomwright CMS up to date"));
        updateDetail_->setText(QStringLiteral("The app checks quietly when it opens. You can also check now."));
    }
    // Hidden, the button also gives up its place in the row, so the texts widen when no update is
    // on offer.
    installButton_->setVisible(update.has_value());
    installButton_->setText(updating ? QStringLiteral("Installing…") : QStringLiteral("Install Update…"));
    installButton_->setEnabled(!updating);
    checkButton_->setText(checking ? QStringLiteral("Checking…") : QStringLiteral("Check for Updates…"));
    // Installing blocks both buttons, but checking blocks only this one: an update already found
    // can still be installed during a new check.
    checkButton_->setEnabled(!checking && !updating);
}

}  // namespace loomwright
