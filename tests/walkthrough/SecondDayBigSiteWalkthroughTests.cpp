// libvips (through glib) first: Qt's keywords would otherwise rename glib's fields.
#include <vips/vips8>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include "CorpusGenerator.h"
#include "ProcessFigures.h"
#include "app/design/ColorsArea.h"
#include "app/design/HexColorControl.h"
#include "app/design/StudioPreview.h"
#include "app/design/ThemeStudioView.h"
#include "app/editor/EntryEditorView.h"
#include "app/editor/MarkdownTextEditor.h"
#include "app/media/MediaGridModel.h"
#include "app/media/MediaLibraryView.h"
#include "app/model/AppModel.h"
#include "app/platform/DesktopServices.h"
#include "app/shell/AppController.h"
#include "app/shell/LoomwrightApp.h"
#include "app/shell/ProjectWindow.h"
#include "core/project/ProjectStore.h"
#include "support/FakeCloudflarePages.h"
#include "support/TestSupport.h"
#include "walkthrough/WhenShown.h"
#include "walkthrough/Gestures.h"
#include "walkthrough/WidgetLookup.h"
#include "app/views/EntryListModel.h"
#include "app/views/EntrySidebarView.h"
#include "app/views/WebPreview.h"
#include "app/window/ContentView.h"
#include "app/window/TopBar.h"

// The second day on the big site, through the real window against a local stand-in of
// the hosting service: opened, checked, published, one entry changed and published again,
// its accent colour changed in the Theme Studio, its media library opened, and a minute of
// writing in the editor. Each step is checked in the files and the stand-in's records; the
// figures are printed in one block at the end, never held to a bound (the machine is shared).
namespace loomwright {
namespace {

// The walk-throughs' shared gestures and lookups.
using namespace testing;

namespace fs = std::filesystem;
using namespace ProcessFigures;

constexpr int corpusEntries = 10000;
constexpr const char* projectName = "big-site";
const QString editedSentence = QStringLiteral("Revised on the second day, after the first publication.");
const QString newAccent = QStringLiteral("#18794E");

// Chooses `item` of the window's menu `menu` with the mouse.
void chooseFromMenuBar(QWidget& window, const QString& menu, const QString& item) {
    auto* bar = window.findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QAction* title = nullptr;
    for (QAction* action : bar->actions()) {
        if (action->text() == menu) title = action;
    }
    ASSERT_NE(title, nullptr) << menu.toStdString();
    auto chooser = std::make_unique<WhenShown>(
        [title] { return title->menu(); },
        [item](QWidget* widget) {
            auto* opened = static_cast<QMenu*>(widget);
            for (QAction* action : opened->actions()) {
                if (action->text() != item) continue;
                QTest::mouseClick(opened, Qt::LeftButton, {}, opened->actionGeometry(action).center());
                return;
            }
            ADD_FAILURE() << "no menu item " << item.toStdString();
            opened->close();
        });
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return chooser->done(); }, 120'000)) << item.toStdString();
}

// Types `text` as keys; a line feed is the Return key.
void type(QWidget* widget, const QString& text) {
    const QStringList lines = text.split(u'\n');
    for (qsizetype index = 0; index < lines.size(); ++index) {
        if (index > 0) QTest::keyClick(widget, Qt::Key_Return);
        QTest::keyClicks(widget, lines[index]);
    }
}

// Runs `script` in the page of `view` and waits for its answer, as text.
QString evaluate(QWebEngineView* view, const QString& script) {
    // The engine may answer after the wait has given up: the answer lands in memory it shares.
    const auto answer = std::make_shared<std::optional<QString>>();
    view->page()->runJavaScript(script, [answer](const QVariant& result) { *answer = result.toString(); });
    (void)QTest::qWaitFor([&] { return answer->has_value(); }, 120'000);
    return answer->value_or(QString());
}

// The main thread's heartbeat: a timer asks for a turn every 5 ms; how late the latest
// turn came is the longest the window could not answer. Stalls of 100 ms or more are kept
// with when they ended and what `describe` says the window was doing then.
class StallMeter : public QObject {
public:
    static constexpr int intervalMilliseconds = 5;
    struct Stall {
        double endedAt;   // seconds since the start
        double length;    // milliseconds
        double afterKey;  // milliseconds from the last key to the stall's start
        std::string what;
    };

    explicit StallMeter(std::function<std::string()> describe) : describe_(std::move(describe)) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(intervalMilliseconds);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const double gap = double(clock_.nsecsElapsed()) / 1e6;
            clock_.restart();
            const double late = gap - intervalMilliseconds;
            worst_ = std::max(worst_, late);
            const double afterKey = sinceKey_.isValid() ? double(sinceKey_.elapsed()) - gap : -1;
            if (late >= 100) stalls_.push_back({double(running_.elapsed()) / 1000.0, late, afterKey, describe_()});
        });
    }
    void start() {
        worst_ = 0;
        stalls_.clear();
        clock_.start();
        running_.start();
        timer_.start();
    }
    double stop() {
        timer_.stop();
        return worst_;
    }
    const std::vector<Stall>& stalls() const { return stalls_; }
    // A key was typed now.
    void keyTyped() { sinceKey_.start(); }

private:
    std::function<std::string()> describe_;
    QElapsedTimer sinceKey_;
    QTimer timer_;
    QElapsedTimer clock_;
    QElapsedTimer running_;
    double worst_ = 0;
    std::vector<Stall> stalls_;
};

// The files of a build as the hosting service names them ("/index.html"), without the
// two rule files that travel beside the manifest.
std::set<std::string> sitePaths(const fs::path& build) {
    std::set<std::string> paths;
    for (const auto& item : fs::recursive_directory_iterator(build)) {
        if (!item.is_regular_file()) continue;
        const std::string relative = item.path().lexically_relative(build).generic_string();
        if (relative == "_headers" || relative == "_redirects") continue;
        paths.insert("/" + relative);
    }
    return paths;
}

struct Figures {
    double opened = 0;
    double siteCheck = 0;
    double firstPublish = 0;
    double publishAfterEdit = 0;
    std::size_t firstUploaded = 0;
    std::size_t editUploaded = 0;
    std::size_t buildFiles = 0;
    double colourToPreview = 0;
    double mediaLibrary = 0;
    int mediaImages = 0;
    double residentMiB = 0;
    double peakMiB = 0;
    double engineMiB = 0;
    double standInMiB = 0;
    double keyMedian = 0;
    double keyP99 = 0;
    double keyWorst = 0;
    std::size_t keys = 0;
    double worstStall = 0;
    double typingSeconds = 0;
    std::vector<StallMeter::Stall> stalls;
    // When each text of the working overlay first showed during a publication, in
    // milliseconds from the confirmation.
    std::vector<std::pair<double, std::string>> firstPublishSteps;
    std::vector<std::pair<double, std::string>> editPublishSteps;
};

class SecondDayBigSite : public ::testing::Test {
protected:
    void SetUp() override {
        corpus_ = folder_.path() / "Big Site.loomwright";
        hosting_.addProject(projectName);
        // The program reads the stand-in's address from the environment, as at its start.
        qputenv(AppModel::cloudflareAPIURLVariable.data(), QByteArray::fromStdString(hosting_.baseURL()));
        clock_.start();
    }

    void TearDown() override {
        // Whatever was measured, also when a step failed.
        printFigures();
        app_.reset();
        QTest::qWait(100);
        qunsetenv(AppModel::cloudflareAPIURLVariable.data());
    }

    ProjectWindow& window() { return *window_; }
    EntryEditorView& editor() { return *window_->contentView()->findChild<EntryEditorView*>(); }
    double since(qint64 start) const { return double(clock_.nsecsElapsed() - start) / 1e6; }

    void openBigSite();
    void checkSite();
    // Publishes with the top bar's button, confirming `question`; the milliseconds from the
    // confirmation to the result sheet, and the files uploaded meanwhile.
    void publish(const QString& question, double& toResult, std::size_t& uploaded,
                 std::vector<std::pair<double, std::string>>& steps);
    void changeOneEntry();
    void changeAccentInStudio();
    void openMediaLibrary();
    void writeForAMinute();
    void checkDeployments();
    void printFigures() const;

    testing::TemporaryFolder folder_;
    testing::FakeCloudflarePages hosting_;
    fs::path corpus_;
    std::unique_ptr<LoomwrightApp> app_;
    ProjectWindow* window_ = nullptr;
    QElapsedTimer clock_;
    Figures figures_;
    std::string editedID_;
};

void SecondDayBigSite::openBigSite() {
    bench::writeCorpusProject(corpus_, corpusEntries, 11);
    // The site was connected to its hosting project on an earlier day.
    LoomwrightSite site = ProjectStore::load(corpus_);
    site.cloudflare.accountID = hosting_.accountID();
    site.cloudflare.projectName = projectName;
    ProjectStore::save(site, corpus_);

    app_ = std::make_unique<LoomwrightApp>(desktopServices);
    app_->openFirstWindows({});
    ASSERT_EQ(app_->controller().windows().size(), 1u);
    ProjectWindow& welcome = *app_->controller().windows().front();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&welcome));
    activate(welcome);
    auto panel = typeIntoNextFilePanel(corpus_ / ProjectStore::projectFilename);
    const qint64 asked = clock_.nsecsElapsed();
    QTest::keyClick(welcome.contentView(), Qt::Key_O, Qt::ControlModifier);
    const auto opened = [&]() -> ProjectWindow* {
        for (ProjectWindow* candidate : app_->controller().windows()) {
            if (candidate->model().projectURL() == corpus_) return candidate;
        }
        return nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened() != nullptr; }, 120'000));
    window_ = opened();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->contentView()->screen() == ContentView::Screen::workspace &&
                                             editor().page() == EntryEditorView::Page::form; }, 120'000));
    figures_.opened = since(asked);
    activate(window());
    EXPECT_GT(window_->contentView()->findChild<EntrySidebarView*>()->listModel()->rowCount(), corpusEntries / 2);
    // The token was saved when the site was connected on an earlier day; the keyring of this
    // desktop is new, so the window is given it.
    window_->model().setCloudflareAPIToken(hosting_.apiToken());
    ASSERT_TRUE(QTest::qWaitFor([&] { return named<QPushButton>(&window(), QStringLiteral("Publish"))->isEnabled(); },
                                120'000));
}

void SecondDayBigSite::checkSite() {
    const qint64 start = clock_.nsecsElapsed();
    chooseFromMenuBar(window(), QStringLiteral("Site"), QStringLiteral("Check Site…"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->contentView()->siteCheckSheet() &&
                                             window_->contentView()->siteCheckSheet()->isVisible(); }, 300'000));
    figures_.siteCheck = since(start);
    QDialog* sheet = window_->contentView()->siteCheckSheet();
    // The generated site has nothing that holds a publication back.
    EXPECT_TRUE(window_->model().siteCheckReport().isReady());
    EXPECT_FALSE(named<QLabel>(sheet, QStringLiteral("headerTitle"))->text().isEmpty());
    QTest::mouseClick(named<QPushButton>(sheet, QStringLiteral("Done")), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window_->contentView()->siteCheckSheet(); }, 120'000));
    // A check writes nothing: no build, no publication record.
    EXPECT_EQ(hosting_.deploymentCount(), 0u);
}

void SecondDayBigSite::publish(const QString& question, double& toResult, std::size_t& uploaded,
                               std::vector<std::pair<double, std::string>>& steps) {
    const std::size_t deploymentsBefore = hosting_.deploymentCount();
    const std::size_t uploadedBefore = hosting_.uploadedFileCount();
    qint64 confirmed = -1;
    auto confirm = answerNextAlert(question, QStringLiteral("Publish"), [&](QMessageBox&) { confirmed = clock_.nsecsElapsed(); });
    AppModel& model = window_->model();
    const QMetaObject::Connection watch = QObject::connect(&model, &AppModel::workDetailChanged, [&] {
        if (confirmed < 0 || model.workDetail().empty()) return;
        // A stage once: its progress counts change only the digits of its text.
        const std::string detail = model.workDetail();
        const auto stage = [](std::string text) {
            std::erase_if(text, [](char character) { return std::isdigit(static_cast<unsigned char>(character)) ||
                                                            character == ','; });
            return text;
        };
        if (!steps.empty() && stage(steps.back().second) == stage(detail)) return;
        steps.emplace_back(since(confirmed), detail);
    });
    // When the host has the deployment, to tell its time from the recording's after it.
    QTimer deployed;
    deployed.setInterval(20);
    QObject::connect(&deployed, &QTimer::timeout, [&] {
        if (confirmed < 0 || hosting_.deploymentCount() == deploymentsBefore) return;
        steps.emplace_back(since(confirmed), "(the host has the deployment)");
        deployed.stop();
    });
    deployed.start();
    QTest::mouseClick(named<QPushButton>(&window(), QStringLiteral("Publish")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return confirm->done(); }, 600'000))
        << window_->model().alertTitle() << ": " << window_->model().alertMessage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->contentView()->publishResultSheet() &&
                                             window_->contentView()->publishResultSheet()->isVisible(); }, 600'000))
        << window_->model().alertTitle() << ": " << window_->model().alertMessage();
    toResult = since(confirmed);
    QObject::disconnect(watch);
    uploaded = hosting_.uploadedFileCount() - uploadedBefore;
    QDialog* sheet = window_->contentView()->publishResultSheet();
    EXPECT_EQ(hosting_.deploymentCount(), deploymentsBefore + 1);
    // The sheet counts what the build published.
    const auto& build = window_->model().lastBuildReport();
    ASSERT_TRUE(build.has_value());
    auto* entries = named<QWidget>(sheet, QStringLiteral("publishedEntries"));
    ASSERT_NE(entries, nullptr);
    EXPECT_EQ(named<QLabel>(entries, QStringLiteral("value"))->text(), QLocale().toString(qlonglong(build->publishedEntries)));
    EXPECT_GT(build->publishedEntries, corpusEntries / 2);
    QTest::mouseClick(named<QPushButton>(sheet, QStringLiteral("Done")), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window_->contentView()->publishResultSheet(); }, 120'000));

    // The project's history records the publication with the address the host gave.
    const LoomwrightSite& site = *window_->model().site();
    ASSERT_TRUE(site.cloudflare.lastDeploymentURL.has_value());
    EXPECT_TRUE(site.cloudflare.lastPublishedAt.has_value());
}

void SecondDayBigSite::changeOneEntry() {
    activate(window());
    editedID_ = *window_->model().selectedEntryID();
    MarkdownTextEditor* text = editor().textEditor();
    QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    type(text, QStringLiteral("\n\n") + editedSentence);
    const SiteEntry* entry = window_->model().selectedEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry->markdown.value_or("").find(editedSentence.toStdString()), std::string::npos);
}

void SecondDayBigSite::changeAccentInStudio() {
    QTest::mouseClick(named<QToolButton>(&window(), QStringLiteral("Design")), Qt::LeftButton);
    ThemeStudioView* studio = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        studio = window_->contentView()->findChild<ThemeStudioView*>();
        return studio && studio->isVisible();
    }, 120'000));
    QWebEngineView* page = studio->preview()->webPreview()->webView();
    ASSERT_NE(page, nullptr);
    const QString accentScript =
        QStringLiteral("document.documentElement ? "
                       "getComputedStyle(document.documentElement).getPropertyValue('--accent').trim().toUpperCase() : ''");
    // The studio's first page has come in before the colour changes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !evaluate(page, accentScript).isEmpty(); }, 120'000));
    ASSERT_NE(evaluate(page, accentScript), newAccent);

    QTest::mouseClick(studio->areaButton(ThemeStudioArea::colors), Qt::LeftButton);
    ASSERT_NE(studio->colorsArea(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return studio->colorsArea()->isVisible(); }, 120'000));
    HexColorControl* accent = studio->colorsArea()->accentControl();
    ASSERT_NE(accent, nullptr);
    auto* field = named<QLineEdit>(accent, QStringLiteral("hex-field"));
    ASSERT_NE(field, nullptr);
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, newAccent);
    const qint64 committed = clock_.nsecsElapsed();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(QString::fromStdString(window_->model().site()->accentColor).toUpper(), newAccent);
    ASSERT_TRUE(QTest::qWaitFor([&] { return evaluate(page, accentScript) == newAccent; }, 300'000))
        << evaluate(page, accentScript).toStdString();
    figures_.colourToPreview = since(committed);

    // Memory with the studio open, its preview showing the new colour.
    QTest::qWait(2000);
    figures_.residentMiB = statusKiB("VmRSS") / 1024.0;
    figures_.peakMiB = statusKiB("VmHWM") / 1024.0;
    figures_.engineMiB = childrenKiB() / 1024.0;
    std::size_t held = 0;
    for (const auto& [hash, bytes] : hosting_.assets()) held += bytes.size();
    figures_.standInMiB = double(held) / 1048576.0;

    // Back to the workspace; the colour reaches the project file with the autosave.
    QTest::keyClick(studio, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->contentView()->screen() == ContentView::Screen::workspace; },
                                120'000));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return QString::fromStdString(ProjectStore::load(corpus_).accentColor).toUpper() == newAccent;
    }, 120'000));
}

void SecondDayBigSite::openMediaLibrary() {
    const qint64 start = clock_.nsecsElapsed();
    chooseFromMenuBar(window(), QStringLiteral("Site"), QStringLiteral("Media Library…"));
    MediaLibraryView* library = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        library = window_->contentView()->findChild<MediaLibraryView*>();
        return library && library->isVisible() && library->gridModel().rowCount() > 0;
    }, 120'000));
    library->repaint();
    figures_.mediaLibrary = since(start);
    MediaGridModel& grid = library->gridModel();
    figures_.mediaImages = grid.rowCount();
    // Every image the library lists is a file of the project, and the first ones come in as
    // thumbnails.
    for (int row = 0; row < grid.rowCount(); ++row) {
        const std::string sitePath = grid.index(row, 0).data(MediaGridModel::sitePathRole).toString().toStdString();
        // The site's "/assets/" is the project's "Assets" folder.
        ASSERT_TRUE(sitePath.starts_with("/assets/")) << sitePath;
        EXPECT_TRUE(fs::exists(corpus_ / "Assets" / sitePath.substr(8))) << sitePath;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid.thumbnailState(0) == MediaGridModel::ThumbnailState::ready; }, 120'000));
    QTest::mouseClick(named<QPushButton>(library, QStringLiteral("Done")), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window_->contentView()->findChild<MediaLibraryView*>(); }, 120'000));
}

void SecondDayBigSite::writeForAMinute() {
    activate(window());
    MarkdownTextEditor* text = editor().textEditor();
    QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    QTest::qWait(500);
    // Bursts of a sentence at about eight keys a second, then a pause of four seconds in
    // which the autosave (three seconds after the last key) and the preview run.
    const QString sentence = QStringLiteral("\nThe ferry left late and the gulls followed it out past the breakwater. ");
    std::vector<double> latencies;
    AppModel& model = window_->model();
    StallMeter meter([&model] {
        std::string what = model.isAutosaving() ? "autosaving" : "";
        if (model.isWorking()) what += (what.empty() ? "" : ", ") + model.workTitle();
        return what;
    });
    meter.start();
    QElapsedTimer typing;
    typing.start();
    while (typing.elapsed() < 60'000) {
        for (QChar character : sentence) {
            QElapsedTimer key;
            key.start();
            if (character == u'\n') QTest::keyClick(text, Qt::Key_Return);
            else QTest::keyClick(text, character.toLatin1());
            // The repaint the key asked for.
            QCoreApplication::sendPostedEvents();
            text->viewport()->repaint();
            latencies.push_back(double(key.nsecsElapsed()) / 1e6);
            meter.keyTyped();
            QTest::qWait(120);
        }
        QTest::qWait(4000);
    }
    figures_.worstStall = meter.stop();
    figures_.stalls = meter.stalls();
    figures_.typingSeconds = double(typing.elapsed()) / 1000.0;
    figures_.keys = latencies.size();
    figures_.keyMedian = percentile(latencies, 0.5);
    figures_.keyP99 = percentile(latencies, 0.99);
    figures_.keyWorst = percentile(latencies, 1.0);

    // What was typed is in the entry, and in the project file after the autosave.
    const std::string typed = text->toPlainText().toStdString();
    EXPECT_NE(typed.find("past the breakwater."), std::string::npos);
    const std::string entryID = *window_->model().selectedEntryID();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        for (const SiteEntry& entry : ProjectStore::load(corpus_).entries) {
            if (entry.id == entryID) return entry.markdown.value_or("") == typed;
        }
        return false;
    }, 120'000));
}

void SecondDayBigSite::checkDeployments() {
    const std::vector<testing::FakeCloudflarePages::Deployment> deployments = hosting_.deployments();
    ASSERT_EQ(deployments.size(), 2u);
    // Each deployment holds the whole build; only the second holds the edited sentence.
    const std::set<std::string> built = sitePaths(corpus_ / ProjectStore::buildDirectoryName);
    figures_.buildFiles = built.size();
    const std::string sentence = editedSentence.toStdString();
    const auto holdsSentence = [&](const testing::FakeCloudflarePages::Deployment& deployment) {
        return std::any_of(deployment.files.begin(), deployment.files.end(),
                           [&](const auto& file) { return file.second.find(sentence) != std::string::npos; });
    };
    for (const auto& deployment : deployments) {
        std::set<std::string> paths;
        for (const auto& [sitePath, hash] : deployment.hashes) paths.insert(sitePath);
        EXPECT_EQ(paths.size(), built.size());
        EXPECT_TRUE(std::includes(built.begin(), built.end(), paths.begin(), paths.end()));
        EXPECT_TRUE(deployment.redirectsFile.has_value() || deployment.headersFile.has_value());
    }
    EXPECT_FALSE(holdsSentence(deployments[0]));
    EXPECT_TRUE(holdsSentence(deployments[1]));
    // Only what the edit changed went up the second time.
    EXPECT_GT(figures_.editUploaded, 0u);
    EXPECT_LT(figures_.editUploaded, built.size() / 10);
}

void SecondDayBigSite::printFigures() const {
    std::printf("\n---- the big site through the window (%d entries; load average at the end: ", corpusEntries);
    std::ifstream load("/proc/loadavg");
    std::string one, five, fifteen;
    load >> one >> five >> fifteen;
    std::printf("%s %s %s)\n", one.c_str(), five.c_str(), fifteen.c_str());
    std::printf("site opened (Open to list and form)     %8.0f ms\n", figures_.opened);
    std::printf("site check (menu to its sheet)          %8.0f ms\n", figures_.siteCheck);
    std::printf("first publish (confirm to result sheet) %8.0f ms, %zu files uploaded of %zu built\n",
                figures_.firstPublish, figures_.firstUploaded, figures_.buildFiles);
    std::printf("publish after one edit (confirm to sheet)%7.0f ms, %zu files uploaded\n", figures_.publishAfterEdit,
                figures_.editUploaded);
    std::printf("accent colour to studio preview showing %8.0f ms\n", figures_.colourToPreview);
    std::printf("media library opened (menu to grid)     %8.0f ms, %d images\n", figures_.mediaLibrary,
                figures_.mediaImages);
    std::printf("memory with the studio open             resident %.0f MiB (peak %.0f MiB), of which the hosting "
                "stand-in holds %.0f MiB of uploads; engine processes %.0f MiB\n",
                figures_.residentMiB, figures_.peakMiB, figures_.standInMiB, figures_.engineMiB);
    std::printf("keystroke latency in the editor         median %.2f ms, p99 %.2f ms, worst %.2f ms (%zu keys)\n",
                figures_.keyMedian, figures_.keyP99, figures_.keyWorst, figures_.keys);
    std::printf("worst main-thread stall while writing   %8.1f ms over %.0f s\n", figures_.worstStall,
                figures_.typingSeconds);
    for (const StallMeter::Stall& stall : figures_.stalls)
        std::printf("  stall of %5.0f ms ending %4.1f s into the writing, %5.0f ms after the last key%s%s\n",
                    stall.length, stall.endedAt, stall.afterKey, stall.what.empty() ? "" : ", while ",
                    stall.what.c_str());
    for (const auto* steps : {&figures_.firstPublishSteps, &figures_.editPublishSteps}) {
        std::printf("  %s publish after the confirmation:\n", steps == &figures_.firstPublishSteps ? "first" : "edit");
        for (const auto& [at, detail] : *steps) std::printf("    %7.0f ms  %s\n", at, detail.c_str());
    }
    std::printf("----\n\n");
    std::fflush(stdout);
}

TEST_F(SecondDayBigSite, publishDesignAndWriteOnTenThousandEntries) {
    ASSERT_NO_FATAL_FAILURE(openBigSite());
    ASSERT_NO_FATAL_FAILURE(checkSite());
    ASSERT_NO_FATAL_FAILURE(
        publish(QStringLiteral("Publish this site?"), figures_.firstPublish, figures_.firstUploaded,
                figures_.firstPublishSteps));
    ASSERT_NO_FATAL_FAILURE(changeOneEntry());
    ASSERT_NO_FATAL_FAILURE(
        publish(QStringLiteral("Publish these changes?"), figures_.publishAfterEdit, figures_.editUploaded,
                figures_.editPublishSteps));
    ASSERT_NO_FATAL_FAILURE(changeAccentInStudio());
    ASSERT_NO_FATAL_FAILURE(openMediaLibrary());
    ASSERT_NO_FATAL_FAILURE(writeForAMinute());
    ASSERT_NO_FATAL_FAILURE(checkDeployments());
}

}  // namespace
}  // namespace loomwright
