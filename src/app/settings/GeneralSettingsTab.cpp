/*
 * Builds a settings form in which each row is a pair of closures: one reads the current value from
 * the model, the other hands new text or a new switch state back to it. The closures keep no copy
 * of the site and look it up at each read, so they stay valid when the site is replaced or absent.
 * The constructor adds the rows in display order and calls followSite() once all of them exist.
 */
#include "app/settings/GeneralSettingsTab.h"

#include "app/model/AppModel.h"
#include "app/widgets/GroupedForm.h"
#include "app/widgets/GrowingTextEdit.h"
#include "app/widgets/SwitchToggle.h"

#include <QLineEdit>

namespace loomwright {
namespace {

const QString exampleAddress = QStringLiteral("https://example.com");

// Binds one string member of the site to a row by member pointer. With &LoomwrightSite::title the
// reader returns site()->title and the writer calls editSiteText with that same pointer. Without a
// site the reader gives an empty string. The model is captured by reference and must outlive the
// row.
FormRow<std::string> siteText(AppModel& model, const char* name, std::string LoomwrightSite::*field) {
    return {name, [&model, field] { return model.site() ? *model.site().*field : std::string(); },
            [&model, field](const std::string& text) { model.editSiteText(field, text); }};
}

// A site without an announcement reads as one switched off and empty.
FormRow<std::string> announcementText(AppModel& model, const char* name, std::string SiteAnnouncement::*field) {
    return {name,
            [&model, field] {
                // Site and announcement are both optional, so each is tested, in this order,
                // before it is dereferenced.
                return model.site() && model.site()->announcement ? *model.site()->announcement.*field
                                                                  : std::string();
            },
            [&model, field](const std::string& text) { model.editAnnouncementText(field, text); }};
}

}  // namespace

GeneralSettingsTab::GeneralSettingsTab(AppModel& model, QWidget* parent)
    : SettingsTab(model, "generalSettings", parent) {
    form_->addSection(tr("Site"), "siteSection");
    form_->addRow(tr("Title"), rows_.text(siteText(model_, "siteTitle", &LoomwrightSite::title)));
    form_->addRow(tr("Description"),
                  rows_.growingText(siteText(model_, "siteDescription", &LoomwrightSite::description), 2, 4));
    form_->addRow(tr("Public address"),
                  rows_.text(siteText(model_, "siteBaseURL", &LoomwrightSite::baseURL), exampleAddress));
    form_->addRow(tr("Language"), rows_.text(siteText(model_, "siteLocale", &LoomwrightSite::locale)));
    form_->addRow(tr("Time zone"), rows_.text(siteText(model_, "siteTimezone", &LoomwrightSite::timezone)));

    form_->addSection(tr("Announcement"), "announcementSection");
    form_->addWidget(rows_.toggle({"announcementEnabled",
                                   [this] {
                                       // No site, no announcement and an announcement that is
                                       // switched off all read as off here.
                                       return model_.site() && model_.site()->announcement &&
                                              model_.site()->announcement->enabled;
                                   },
                                   [this](const bool& on) { model_.setAnnouncementEnabled(on); }},
                                  tr("Show announcement above the site header")));
    // The announcement texts are read whether or not the switch is on, so a message that is
    // switched off still shows and can be edited.
    form_->addRow(tr("Message"), rows_.growingText(
                                     announcementText(model_, "announcementMessage", &SiteAnnouncement::message), 1, 3));
    form_->addRow(tr("Link text"),
                  rows_.text(announcementText(model_, "announcementLinkText", &SiteAnnouncement::linkText),
                             tr("Optional")));
    form_->addRow(tr("Link address"),
                  rows_.text(announcementText(model_, "announcementLinkURL", &SiteAnnouncement::linkURL),
                             exampleAddress));
    form_->addNote(tr("The announcement is included on every generated page and can be turned off without "
                      "deleting its text."));
    followSite();
}

}  // namespace loomwright
