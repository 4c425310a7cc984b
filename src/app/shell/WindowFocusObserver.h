#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QVariant>

class QWidget;

namespace loomwright {

class SettingsStore;

// Watches one project window: reports each time it becomes the active window, and
// remembers its frame in the user defaults, so that a new project window opens where the
// last one was moved, resized or closed. One frame is shared by all project windows.
class WindowFocusObserver : public QObject {
    Q_OBJECT

public:
    static constexpr const char* frameKey = "BraeLoomwrightCMS.MainWindowFrame";

    WindowFocusObserver(std::shared_ptr<SettingsStore> settings, std::function<void()> becameKey,
                        QObject* parent = nullptr);
    ~WindowFocusObserver() override;

    // Observes `window` from now on (none: stops observing). The stored frame is applied
    // to it on a later turn of the event loop; a window already active is reported at once.
    void attach(QWidget* window);
    // Saves the observed window's frame and stops observing it.
    void detach();

    void saveFrame(const QWidget& window);
    // Applies the stored frame when it is at least the window's minimum size and meets
    // the visible area of one of `screens`; otherwise leaves the window where it is.
    void restoreFrame(QWidget& window, const QList<QRect>& screens);
    // The same for a frame text read earlier; none does nothing.
    static void applyFrame(QWidget& window, const QVariant& stored, const QList<QRect>& screens);

    // The frame's text, "{{x, y}, {w, h}}", in the desktop's top-left coordinates.
    static QString frameText(const QRect& frame);
    // The rectangle a frame text describes; an empty one for text that describes none.
    static QRect rectFromString(const QString& text);
    // The visible areas of the connected screens.
    static QList<QRect> visibleScreenFrames();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::shared_ptr<SettingsStore> settings_;
    std::function<void()> becameKey_;
    QPointer<QWidget> window_;
};

}  // namespace loomwright
