#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>

#include "app/model/Scheduler.h"
#include "app/window/ContentView.h"

class QWidget;

namespace loomwright {

class SettingsStore;

// Remembers the width of one pane of the content workspace under its own key: 0.4 s after
// the pane's width last changed, and at once when the pane leaves its window. Widths pass
// from window to window only through the user defaults.
class PaneWidthRecorder : public QObject {
    Q_OBJECT

public:
    static constexpr double storeDelay = 0.4;
    static constexpr const char* contentSidebarWidthKey = "Loomwright.ContentSidebarWidth";
    static constexpr const char* editorWidthKey = "Loomwright.EditorWidth";
    static constexpr const char* inspectorWidthKey = "Loomwright.InspectorWidth";

    // Watches `pane` and is destroyed with it.
    PaneWidthRecorder(QWidget* pane, QString defaultsKey, std::shared_ptr<SettingsStore> settings,
                      std::shared_ptr<Scheduler> scheduler);
    ~PaneWidthRecorder() override;

    static const char* defaultsKey(ContentView::Pane pane);
    // The widths a new window starts with: each stored width that is a number greater
    // than 0 (held within its pane's limits), else the pane's default.
    static ContentView::PaneWidths storedWidths(const SettingsStore& settings);

    void scheduleStore(double width);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void store(double width);

    QPointer<QWidget> pane_;
    QString defaultsKey_;
    std::shared_ptr<SettingsStore> settings_;
    std::shared_ptr<Scheduler> scheduler_;
    std::optional<Scheduler::Handle> pendingSave_;
};

}  // namespace loomwright
