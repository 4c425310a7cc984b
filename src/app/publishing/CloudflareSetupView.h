#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QDialog>

#include "core/publishing/CloudflareRecords.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace loomwright {

class AppModel;
class BraeDisclosureGroup;
struct LoomwrightSite;

// The sheet that connects the open site to a Cloudflare Pages project from nothing but an
// API token. It has two steps, told apart by whether accounts were found: the token step
// checks the token, lists the accounts it reaches and loads the chosen account's projects;
// the destination step picks the account, a project or a new one, a custom domain and the
// branch. Connecting creates the project when asked, attaches the domain unless the project
// has it, stores the token in the keyring, then writes the site's connection in one edit
// and closes the sheet; any failure stops there and shows its line.
//
// Every request runs on the thread pool. The sheet keeps no handle on its requests and
// closing it stops none: a connection under way still stores the token and the site's
// connection through the model. The sheet's state is its own: it starts from the model's
// token and the site's connection each time the sheet is made, and goes with it.
class CloudflareSetupView : public QDialog {
    Q_OBJECT

public:
    static constexpr int width = 620;
    static constexpr int height = 500;
    // The shared host under which Cloudflare serves every Pages project.
    static constexpr std::string_view pagesDefaultDomain = "pages.dev";
    static constexpr std::string_view apiTokensAddress = "https://dash.cloudflare.com/profile/api-tokens";
    // The project picker's entry for a new project: never stored, sent or shown.
    static constexpr std::string_view newProjectTag = "__BRAE_NEW_PROJECT__";

    struct State {
        std::string apiToken;
        std::vector<CloudflareAccount> accounts;  // none: the token step
        std::vector<CloudflarePagesProject> projects;
        std::string selectedAccountID;
        std::string selectedProjectName;
        bool createsNewProject = false;
        std::string newProjectName;
        std::string productionBranch;
        std::string customDomain;
        std::string errorMessage;  // empty: none
    };

    explicit CloudflareSetupView(AppModel& model, QWidget* parent = nullptr);

    const State& state() const { return state_; }
    // A discovery, a project load or a connection is running.
    bool isWorking() const { return discovering_ || loadingProjects_ || connecting_; }
    bool canConnect() const;
    // The custom domain as typed, reduced to its host name.
    std::string cleanCustomDomain() const { return cleanedCustomDomain(state_.customDomain); }

    // "Find My Projects": checks the token, lists its accounts, keeps the site's account
    // when the token reaches it (else takes the first) and loads its projects.
    void discoverAccounts();
    // Reloads the projects after the account changed; the newest load decides.
    void loadProjects();
    // "Connect" and "Create & Connect" (not `connect`, which is QObject's).
    void connectToCloudflare();

    // Folded to lower-case letters without accents, every run of other characters than a
    // to z, 0 to 9 and "-" made one "-", and no "-" at either end; may be empty.
    static std::string normalizedProjectName(std::string_view text);
    // The site address's host without "www.", else the site's title, normalised; "my-site"
    // without a site.
    static std::string suggestedProjectName(const LoomwrightSite* site);
    // The host name of a domain typed with or without a scheme, path or port; the trimmed
    // text when it holds none.
    static std::string cleanedCustomDomain(std::string_view text);

private:
    QWidget* makeHeader();
    QWidget* makeTokenStep();
    QWidget* makeDestinationStep();
    QWidget* makeFooter();
    void refresh();
    void refreshPickers();

    std::string trimmedToken() const;
    const CloudflarePagesProject* project(const std::string& name) const;
    void chooseAccount(const std::string& accountID);
    void chooseProject(const std::string& selection);
    // Loads the selected account's projects and picks the site's own, the stored one or the one
    // of the suggested name, else a new one; the newest load decides.
    void loadProjectsNow();
    void adoptProjects(std::vector<CloudflarePagesProject> projects);
    void goBack();

    AppModel& model_;
    State state_;
    bool discovering_ = false;
    bool loadingProjects_ = false;
    bool connecting_ = false;
    int projectLoad_ = 0;
    // What the pickers show, so that they are filled again only when the lists change.
    std::vector<CloudflareAccount> shownAccounts_;
    std::vector<CloudflarePagesProject> shownProjects_;

    QLabel* subtitle_ = nullptr;
    QWidget* tokenStep_ = nullptr;
    QWidget* destinationStep_ = nullptr;
    QLineEdit* tokenField_ = nullptr;
    QFormLayout* destinationForm_ = nullptr;
    QComboBox* accountPicker_ = nullptr;
    QComboBox* projectPicker_ = nullptr;
    QWidget* newProjectRow_ = nullptr;
    QLineEdit* newProjectName_ = nullptr;
    QLabel* newProjectCaption_ = nullptr;
    QLineEdit* customDomain_ = nullptr;
    BraeDisclosureGroup* publishingDetails_ = nullptr;
    QLineEdit* productionBranch_ = nullptr;
    std::vector<QWidget*> statusLines_;
    QPushButton* back_ = nullptr;
    QPushButton* primary_ = nullptr;
};

}  // namespace loomwright
