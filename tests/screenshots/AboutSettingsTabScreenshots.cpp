/*
 * Puts the About tab in a bare window over one model and photographs it as the model's update
 * offer and updating flag change. Two window sizes times three states give six PNG files in the
 * screenshot folder. The window is resized once per size, while the states are walked through
 * again at each size.
 */
#include <filesystem>

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ScriptedServices.h"
#include "screenshots/ScreenshotSupport.h"
#include "app/settings/AboutSettingsTab.h"

// The About tab of the settings window on its own, in a plain window of the settings
// window's size with and without a site, in its three states.
namespace loomwright {
namespace {

TEST(Screenshots, aboutSettingsTab) {
    testing::ScriptedServices services;
    AppModel model(services.services(), "https://127.0.0.1:9/latest.json");
    // Declared after the model, so the window and the tab it owns are destroyed while the model
    // still exists.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AboutSettingsTab(model, &window));
    window.show();

    const std::filesystem::path out(LOOMWRIGHT_SCREENSHOTS);
    std::filesystem::create_directories(out);
    const UpdateInfo offered{.version = "0.5.89", .downloadURL = "https://example.com/a.zip"};
    const struct {
        const char* name;
        std::optional<UpdateInfo> update;
        bool updating;
    } states[] = {{"up-to-date", std::nullopt, false}, {"update-available", offered, false},
                  {"installing", offered, true}};
    for (const QSize size : {QSize(680, 590), QSize(680, 360)}) {
        window.resize(size);
        for (const auto& state : states) {
            // Both values are set on each pass because the model is reused: the second size would
            // otherwise begin with the offer and the flag left by "installing".
            model.setAvailableUpdate(state.update);
            model.setIsUpdating(state.updating);
            // Runs the event loop, so pending layout and repainting are done before the grab.
            QTest::qWait(100);
            const QString name = QStringLiteral("about-tab-%1-%2x%3.png")
                                     .arg(QString::fromLatin1(state.name))
                                     .arg(size.width())
                                     .arg(size.height());
            EXPECT_TRUE(window.grab().save(QString::fromStdString((out / name.toStdString()).string()))) << name.toStdString();
        }
    }
}

}  // namespace
}  // namespace loomwright
