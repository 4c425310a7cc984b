#include "app/views/WebPreview.h"

#include <unistd.h>

#include <chrono>
#include <utility>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QtQuick/QQuickWindow>

namespace loomwright {

namespace fs = std::filesystem;

namespace {

// Keeps a loaded page to the files of the folder it was given; pages from the web (fonts,
// scripts of a content network) pass.
class FileAccessLimit : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    std::optional<fs::path> folder;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        if (!url.isLocalFile() || !folder) return;
        const fs::path file = fs::path(url.toLocalFile().toStdString()).lexically_normal();
        const auto [folderEnd, fileAt] = std::mismatch(folder->begin(), folder->end(), file.begin(), file.end());
        // A trailing separator makes an empty last component; it matches any file inside.
        const bool inside = folderEnd == folder->end() || (std::next(folderEnd) == folder->end() && folderEnd->empty());
        if (!inside) info.block(true);
    }
};

// Lets the preview decide whether a clicked link may open its page now.
class LinkCheckingPage : public QWebEnginePage {
public:
    LinkCheckingPage(std::function<bool(const QUrl&)> follow, QObject* parent)
        : QWebEnginePage(parent), follow_(std::move(follow)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (type != NavigationTypeLinkClicked || !isMainFrame) return true;
        return follow_(url);
    }

private:
    std::function<bool(const QUrl&)> follow_;
};

// Defines the page's message handler the bridge script posts to, and forwards its messages
// over the web channel once the channel is up; messages posted before wait for it.
constexpr const char* messageHandlerScript = R"JS((function () {
  var pending = [], handler = null;
  window.webkit = window.webkit || {};
  window.webkit.messageHandlers = window.webkit.messageHandlers || {};
  window.webkit.messageHandlers.braeDesignSection = {
    postMessage: function (body) { if (handler) handler.postMessage(body); else pending.push(body); }
  };
  new QWebChannel(qt.webChannelTransport, function (channel) {
    handler = channel.objects.braeDesignSection;
    pending.forEach(function (body) { handler.postMessage(body); });
    pending = [];
  });
})();)JS";

QWebEngineScript documentScript(const QString& name, const QString& source) {
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

QString channelLibrary() {
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// How long after its first paint the preview starts its engine.
constexpr std::chrono::milliseconds engineStartDelay{100};

QUrl fileAddress(const fs::path& file) { return QUrl::fromLocalFile(QString::fromStdString(file.string())); }

}  // namespace

WebPreviewMessageHandler::WebPreviewMessageHandler(WebPreview& preview) : QObject(&preview), preview_(preview) {}

void WebPreviewMessageHandler::postMessage(const QVariant& body) { preview_.receiveMessage(body); }

WebPreview::WebPreview(const WebPreviewValue& value, QWidget* parent)
    : QWidget(parent), coordinator_(value), bridged_(bool(value.onDesignSectionSelected)) {
    setObjectName(QStringLiteral("webPreview"));
    prepareLinkedFile_ = value.prepareLinkedFile;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The engine starts after this view's first paint (see paintEvent): starting it takes
    // longer than everything else the window shows, and nobody waits for the preview.
}

void WebPreview::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (webView_ || engineRequested_ || !canUseBrowserEngine()) return;
    engineRequested_ = true;
    // Once the window's paint that called here has reached the screen and the events
    // that came with it are handled.
    QTimer::singleShot(engineStartDelay, this, [this] { startEngine(); });
}

QWebEngineView* WebPreview::webView() {
    if (!webView_ && canUseBrowserEngine()) startEngine();
    return webView_;
}

void WebPreview::startEngine() {
    if (webView_) return;
    webView_ = new QWebEngineView(this);
    webView_->setObjectName(QStringLiteral("webView"));
    auto* page = new LinkCheckingPage([this](const QUrl& url) { return followLink(url); }, webView_);
    page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    page->setUrlRequestInterceptor(new FileAccessLimit(page));
    // Whether region clicks can reach the application is fixed here, once.
    if (bridged_) {
        channel_ = new QWebChannel(page);
        channel_->registerObject(QString::fromLatin1(WebPreviewCoordinator::messageHandlerName.data(),
                                                     qsizetype(WebPreviewCoordinator::messageHandlerName.size())),
                                 new WebPreviewMessageHandler(*this));
        page->setWebChannel(channel_);
        page->scripts().insert(documentScript(QStringLiteral("qwebchannel"), channelLibrary()));
        page->scripts().insert(documentScript(QStringLiteral("braeMessageHandler"), QString::fromUtf8(messageHandlerScript)));
    }
    webView_->setPage(page);
    connect(page, &QWebEnginePage::loadFinished, this, &WebPreview::pageLoadFinished);
    layout()->addWidget(webView_);
    // What was decided before the engine ran: the page to show, or the placeholder.
    const std::optional<WebPreviewCoordinator::Step> decided = std::exchange(stepBeforeEngine_, std::nullopt);
    shownURL_.reset();
    if (decided) perform(*decided);
}

WebPreview::~WebPreview() = default;

bool WebPreview::canUseBrowserEngine() {
    const QString platform = QGuiApplication::platformName();
    return platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal");
}

void WebPreview::prepareBrowserEngine() {
    // The engine's sandbox refuses to run as root; the preview shows only the site's own files.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Without a graphics device (a server, a virtual display) the engine emulates one in
    // software: under load its GPU side loses its command buffers and can take the whole
    // process down. The preview's pages need no acceleration, so it is left to computers
    // that have a device; flags the person set themselves are kept as they are.
    if (!hasGraphicsDevice()) {
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("gpu")) {
            flags += flags.isEmpty() ? "" : " ";
            flags += "--disable-gpu --disable-gpu-compositing";
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
        }
        // Nor does the window load OpenGL for the view that shows the engine's frames, which
        // are drawn in software then: the software driver alone takes longer to load and set
        // up than the rest of the program takes to start. Settings the person made stay.
        if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) QQuickWindow::setSceneGraphBackend(QStringLiteral("software"));
        if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) {
            qputenv("QT_XCB_GL_INTEGRATION", "none");
            // Read while the application object is made; gone by the time the person can
            // open other programs from this one.
            qAddPreRoutine([] {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [] { qunsetenv("QT_XCB_GL_INTEGRATION"); }, Qt::QueuedConnection);
            });
        }
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

bool WebPreview::hasGraphicsDevice(const fs::path& deviceFolder) {
    std::error_code error;
    for (const auto& device : fs::directory_iterator(deviceFolder, error)) {
        const std::string name = device.path().filename().string();
        if (name.starts_with("renderD") || name.starts_with("card")) return true;
    }
    return false;
}

std::optional<fs::path> WebPreview::currentURL() const {
    if (loadingURL_) return loadingURL_;
    if (!webView_) return shownURL_;
    const QUrl url = webView_->url();
    if (!url.isLocalFile()) return std::nullopt;
    return fs::path(url.toLocalFile().toStdString()).lexically_normal();
}

bool WebPreview::followLink(const QUrl& url) {
    waitingLink_.reset();
    if (!url.isLocalFile() || !prepareLinkedFile_) return true;
    const fs::path file = fs::path(url.toLocalFile().toStdString()).lexically_normal();
    if (prepareLinkedFile_(file)) return true;
    waitingLink_ = file;
    return false;
}

void WebPreview::apply(const WebPreviewValue& value) {
    if (value.prepareLinkedFile) prepareLinkedFile_ = value.prepareLinkedFile;
    WebPreviewValue normal = value;
    if (normal.url) normal.url = normal.url->lexically_normal();
    // A page not written yet (the first render of a project still to come) shows the
    // placeholder rather than the engine's error page; the render's new token loads it.
    std::error_code error;
    if (normal.url && !fs::is_regular_file(*normal.url, error)) normal.url.reset();
    const WebPreviewCoordinator::Step step = coordinator_.update(normal, currentURL());
    using Kind = WebPreviewCoordinator::Step::Kind;
    lastStep_ = step;
    if (step.kind == Kind::showPlaceholder) loadingURL_.reset();
    // A link waiting for its page opens with the next token; another page drops it.
    std::optional<fs::path> waiting;
    if (step.kind != Kind::none && step.kind != Kind::updateSelection) waiting = std::exchange(waitingLink_, {});
    if (!webView_) {
        // Without an engine the page that would show is remembered for the next update,
        // and for the engine when it starts.
        if (step.kind == Kind::showPlaceholder) shownURL_.reset();
        if (step.kind == Kind::load) shownURL_ = step.url;
        if (step.kind == Kind::showPlaceholder || step.kind == Kind::load) stepBeforeEngine_ = step;
        return;
    }
    perform(step, std::move(waiting));
}

void WebPreview::perform(const WebPreviewCoordinator::Step& step, std::optional<fs::path> waiting) {
    using Kind = WebPreviewCoordinator::Step::Kind;
    switch (step.kind) {
    case Kind::showPlaceholder:
        webView_->setHtml(QString::fromUtf8(WebPreviewCoordinator::placeholderPage.data(),
                                            qsizetype(WebPreviewCoordinator::placeholderPage.size())));
        return;
    case Kind::load:
        // The owner's page is written now if it was still to come.
        if (prepareLinkedFile_) prepareLinkedFile_(step.url);
        static_cast<FileAccessLimit*>(webView_->page()->findChild<QWebEngineUrlRequestInterceptor*>())->folder =
            step.readAccessFolder;
        loadingURL_ = step.url;
        webView_->load(fileAddress(step.url));
        return;
    case Kind::reloadFromOrigin:
    case Kind::reloadStylesheets:
        if (waiting && !loadingURL_) {
            loadingURL_ = waiting;
            return webView_->load(fileAddress(*waiting));
        }
        // A page reached by a link that is still to be rendered again keeps its previous
        // look until the next token rather than mix its old markup with new files.
        if (!loadingURL_ && prepareLinkedFile_ && webView_->url().isLocalFile()) {
            const fs::path shown = fs::path(webView_->url().toLocalFile().toStdString()).lexically_normal();
            if (!prepareLinkedFile_(shown)) {
                waitingLink_ = shown;
                return;
            }
        }
        // A reload reads the page shown, which is still the previous one while the new
        // page loads: that page is loaded anew instead.
        if (loadingURL_) return webView_->load(fileAddress(*loadingURL_));
        if (step.kind == Kind::reloadStylesheets)
            return webView_->page()->runJavaScript(QString::fromStdString(coordinator_.stylesheetScript()));
        webView_->triggerPageAction(QWebEnginePage::ReloadAndBypassCache);
        return;
    case Kind::updateSelection:
        webView_->page()->runJavaScript(QString::fromStdString(coordinator_.selectionScript()));
        return;
    case Kind::none:
        return;
    }
}

void WebPreview::pageLoadFinished(bool) {
    loadingURL_.reset();
    if (const std::optional<std::string> script = coordinator_.scriptAfterLoad())
        webView_->page()->runJavaScript(QString::fromStdString(*script));
}

void WebPreview::receiveMessage(const QVariant& body) {
    std::optional<std::string> text;
    if (body.typeId() == QMetaType::QString) text = body.toString().toStdString();
    const std::optional<WebPreviewDesignSection> section =
        coordinator_.receive(WebPreviewCoordinator::messageHandlerName, text);
    if (!section) return;
    // The owner changes its state outside the engine's call.
    QMetaObject::invokeMethod(
        this,
        [preview = QPointer<WebPreview>(this), picked = *section] {
            if (!preview || !preview->coordinator_.onDesignSectionSelected()) return;
            preview->coordinator_.onDesignSectionSelected()(picked);
        },
        Qt::QueuedConnection);
}

}  // namespace loomwright
