#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include <QWidget>

#include "app/views/WebPreviewCoordinator.h"

class QUrl;
class QVariant;
class QWebChannel;
class QWebEngineView;

namespace loomwright {

class WebPreview;

// The object the page's messages reach over the web channel, registered under the message
// handler's name.
class WebPreviewMessageHandler : public QObject {
    Q_OBJECT

public:
    explicit WebPreviewMessageHandler(WebPreview& preview);

public slots:
    void postMessage(const QVariant& body);

private:
    WebPreview& preview_;
};

// One page of the generated site, read from disk, in a browser engine view: the preview
// pane's and Theme Studio's preview. The owner hands in a new value on every refresh; the
// decisions about it are the coordinator's. When the value at creation has a region
// callback, the page-region bridge runs: after each load a script marks the page's
// regions, and a click on one comes back over the web channel to the callback, on a later
// turn of the event loop.
//
// The engine starts after the view's first paint, or when its view is asked for: until then,
// and where no browser engine can draw (the offscreen platform of widget tests), the view
// only keeps the coordinator's decisions.
class WebPreview : public QWidget {
    Q_OBJECT

public:
    explicit WebPreview(const WebPreviewValue& value, QWidget* parent = nullptr);
    ~WebPreview() override;

    // The update step: brings the page in line with `value`.
    void apply(const WebPreviewValue& value);

    const WebPreviewCoordinator& coordinator() const { return coordinator_; }
    const WebPreviewCoordinator::Step& lastStep() const { return lastStep_; }
    // The engine's view, started now if it has not started yet; null where no browser
    // engine can draw.
    QWebEngineView* webView();

    // Whether this platform can show a browser engine's pages.
    static bool canUseBrowserEngine();
    // The browser engine of the program: called before the application object is made.
    static void prepareBrowserEngine();
    // Whether the computer has a graphics device the engine can accelerate with.
    static bool hasGraphicsDevice(const std::filesystem::path& deviceFolder = "/dev/dri");

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void startEngine();
    // Does what the coordinator decided on the engine's view.
    // `waiting`: a linked page that waited for this step's token.
    void perform(const WebPreviewCoordinator::Step& step, std::optional<std::filesystem::path> waiting = {});
    void pageLoadFinished(bool ok);
    void receiveMessage(const QVariant& body);
    std::optional<std::filesystem::path> currentURL() const;

    WebPreviewCoordinator coordinator_;
    WebPreviewCoordinator::Step lastStep_;
    QWebEngineView* webView_ = nullptr;
    QWebChannel* channel_ = nullptr;
    // Whether the page-region bridge runs; fixed at creation.
    bool bridged_ = false;
    bool engineRequested_ = false;
    // The page or placeholder decided while the engine had not started yet.
    std::optional<WebPreviewCoordinator::Step> stepBeforeEngine_;
    // The page being loaded, until the engine reports the load finished: the engine shows
    // the old address until then, and an update meanwhile must not load it again.
    std::optional<std::filesystem::path> loadingURL_;
    // Without an engine: the page an engine would show.
    std::optional<std::filesystem::path> shownURL_;
    // The owner's check of a linked file, and the linked page waiting for the next token.
    std::function<bool(const std::filesystem::path&)> prepareLinkedFile_;
    std::optional<std::filesystem::path> waitingLink_;
    bool followLink(const QUrl& url);

    friend class WebPreviewMessageHandler;
};

}  // namespace loomwright
