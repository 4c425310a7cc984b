/*
 * Keeps a pane's width across windows by filtering the pane's events. A resize goes through a
 * delayed save that each later resize replaces, while a hide writes the width at once; both end in
 * the same settings key. Reading back is separate and static, so a new window can get its starting
 * widths before any recorder exists.
 */
#include "app/shell/PaneWidthRecorder.h"

#include <cmath>

#include <QEvent>
#include <QResizeEvent>
#include <QWidget>

#include "app/model/SettingsStore.h"

namespace loomwright {
namespace {

bool isStorable(double width) { return std::isfinite(width) && width > 0; }

double storedWidth(const SettingsStore& settings, const char* key, double fallback, double minimum, double maximum) {
    const QVariant value = settings.value(QString::fromLatin1(key));
    bool ok = false;
    const double width = value.toDouble(&ok);
    // Absent, non-numeric, infinite, zero or negative values give the default; other numbers are
    // clamped, so a stored sidebar width of 900 comes back as 340 and 100 as 250.
    if (!value.isValid() || !ok || !isStorable(width)) return fallback;
    return std::clamp(width, minimum, maximum);
}

}  // namespace

PaneWidthRecorder::PaneWidthRecorder(QWidget* pane, QString defaultsKey, std::shared_ptr<SettingsStore> settings,
                                     std::shared_ptr<Scheduler> scheduler)
    : QObject(pane),
      pane_(pane),
      defaultsKey_(std::move(defaultsKey)),
      settings_(std::move(settings)),
      scheduler_(std::move(scheduler)) {
    pane->installEventFilter(this);
}

PaneWidthRecorder::~PaneWidthRecorder() {
    if (pendingSave_) scheduler_->cancel(*pendingSave_);
}

const char* PaneWidthRecorder::defaultsKey(ContentView::Pane pane) {
    switch (pane) {
    case ContentView::Pane::contentSidebar: return contentSidebarWidthKey;
    case ContentView::Pane::editor: return editorWidthKey;
    case ContentView::Pane::inspector: return inspectorWidthKey;
    }
    return contentSidebarWidthKey;
}

ContentView::PaneWidths PaneWidthRecorder::storedWidths(const SettingsStore& settings) {
    constexpr double unlimited = 1e5;
    return {storedWidth(settings, contentSidebarWidthKey, 280, 250, 340),
            storedWidth(settings, editorWidthKey, 600, 430, unlimited),
            storedWidth(settings, inspectorWidthKey, 600, 360, unlimited)};
}

void PaneWidthRecorder::scheduleStore(double width) {
    if (!isStorable(width)) return;
    // Dropping the earlier save restarts the delay, so a drag through many widths writes just the
    // last one.
    if (pendingSave_) scheduler_->cancel(*pendingSave_);
    pendingSave_ = scheduler_->schedule(storeDelay, [recorder = QPointer<PaneWidthRecorder>(this), width] {
        if (!recorder) return;
        // The handle is spent once the callback runs; clearing it keeps a later resize or the
        // destructor from cancelling it.
        recorder->pendingSave_.reset();
        recorder->store(width);
    });
}

void PaneWidthRecorder::store(double width) {
    if (!isStorable(width)) return;
    settings_->setValue(defaultsKey_, width);
}

bool PaneWidthRecorder::eventFilter(QObject* watched, QEvent* event) {
    if (watched != pane_) return false;
    if (event->type() == QEvent::Resize) {
        // A change of height alone also arrives here and restarts the delay with the same width.
        scheduleStore(static_cast<QResizeEvent*>(event)->size().width());
    }
    // The pane leaves its window: the window closes, or the workspace gives way.
    if (event->type() == QEvent::Hide) {
        store(pane_->width());
    }
    // False lets the pane handle the event itself.
    return false;
}

}  // namespace loomwright
