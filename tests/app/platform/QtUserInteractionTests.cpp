/*
 * Opens real Qt alerts, open panels and save panels through QtUserInteraction, and checks what
 * they show, what they answer and which window they stand over. The run calls block until their
 * dialog closes, so a test first queues its work, through whenModal or, in the last test, a timer
 * of its own, and then makes the call. The queued lambda runs inside the dialog's event loop,
 * inspects or answers the dialog and leaves its findings in locals captured by reference, which
 * are checked after the call returns. Tests about keys, focus or parents also show real windows
 * and wait for the right one to be active before asking.
 */
#include "app/platform/QtUserInteraction.h"

#include "app/platform/AlertWindow.h"
#include "app/platform/UnaskedAlertKeys.h"
#include "app/support/PacedPerson.h"
#include "app/support/ScriptedServices.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QHeaderView>
#include <gtest/gtest.h>

namespace loomwright {
namespace {

// Acts on the modal dialog once it is open (called before the call that opens it). A
// dialog that `act` leaves open (a failed assertion) is closed, so that no test hangs.
void whenModal(std::function<void(QWidget*)> act) {
    // A zero timer fires only from a running event loop. Queued before the blocking call, it gets
    // its turn inside the loop that call starts. The lambda is mutable so that it can move `act`
    // on to the next try.
    QTimer::singleShot(0, [act = std::move(act)]() mutable {
        QWidget* widget = QApplication::activeModalWidget();
        if (!widget) {
            // With no modal widget up yet, the same action is queued again, so this polls once per
            // timer turn until a dialog appears.
            whenModal(std::move(act));
            return;
        }
        // The dialog may be gone by the time the timer below fires, since the run call can return
        // and free it first. The QPointer then reads null instead of dangling.
        QPointer<QDialog> dialog = qobject_cast<QDialog*>(widget);
        act(widget);
        // Checked a turn later, after `act` has had its full say. A dialog that `act` already
        // answered is hidden or gone and keeps its answer; one still visible is rejected. Several
        // tests lean on this and only look at the dialog, leaving the closing to this timer.
        QTimer::singleShot(0, [dialog] {
            if (dialog && dialog->isVisible()) dialog->done(QDialog::Rejected);
        });
    });
}

// The alert's buttons as they read, left to right.
std::vector<QAbstractButton*> buttonsLeftToRight(QMessageBox& box) {
    // The button box does not promise its list in screen order, and the layout depends on the
    // platform's style. Sorting by global x gives the order a person sees, which holds only once
    // the dialog has been laid out.
    auto buttons = box.findChild<QDialogButtonBox*>()->buttons();
    std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* left, QAbstractButton* right) {
        return left->mapToGlobal(QPoint()).x() < right->mapToGlobal(QPoint()).x();
    });
    return {buttons.begin(), buttons.end()};
}

// Global coordinates, so that widgets with different parents can be compared by height on the
// screen.
int top(QWidget* widget) {
    return widget->mapToGlobal(QPoint()).y();
}

// Goes through the encoded file name rather than a text conversion, so that the expected path is
// made of the same bytes Qt would use on disk.
std::filesystem::path pathOf(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

}  // namespace

// The buttons must read from left to right in the order of the request, and the answer is an index
// into that same order. Clicking the second button, "Keep Loomwright Version", therefore has to
// give 1.
TEST(QtUserInteraction, showsAnAlertsTextsAndButtonsInOrderWithTheFirstAsDefault) {
    QWidget window;
    QtUserInteraction interaction(&window);
    const AlertRequest request{
        .style = AlertRequest::Style::warning,
        .message = QStringLiteral("This article changed in two editors"),
        .informativeText = QStringLiteral("Choose which version Loomwright should keep."),
        .buttons = {QStringLiteral("Use External Version"), QStringLiteral("Keep Loomwright Version"),
                    QStringLiteral("Cancel")},
    };
    QStringList shown;
    QString defaultButton;
    // Starts as a value the request cannot lead to, so the check after the call fails if the
    // lambda never got as far as reading the icon.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* parent = nullptr;
    whenModal([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        // A failed ASSERT here leaves only the lambda, not the test. The box is then closed by
        // whenModal and the checks after the call still run.
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), request.message);
        EXPECT_EQ(box->informativeText(), request.informativeText);
        icon = box->icon();
        parent = box->parentWidget();
        const auto buttons = buttonsLeftToRight(*box);
        for (auto* button : buttons) shown << button->text();
        defaultButton = box->defaultButton()->text();
        // A request without a text field or checkbox must not leave empty ones in the alert.
        EXPECT_EQ(box->findChild<QLineEdit*>(), nullptr);
        EXPECT_EQ(box->checkBox(), nullptr);
        buttons[1]->click();
    });
    const auto response = interaction.runAlert(request);

    EXPECT_EQ(shown, request.buttons);
    EXPECT_EQ(defaultButton, QStringLiteral("Use External Version"));
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(parent, &window);
    EXPECT_EQ(response, (AlertResponse{.button = 1}));
}

TEST(QtUserInteraction, showsEachStyleWithItsIcon) {
    const struct {
        AlertRequest::Style style;
        QMessageBox::Icon icon;
    } rows[] = {
        {AlertRequest::Style::informational, QMessageBox::Information},
        {AlertRequest::Style::warning, QMessageBox::Warning},
        {AlertRequest::Style::critical, QMessageBox::Critical},
    };
    QtUserInteraction interaction(nullptr);
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.style));
        // Reset for each row to an icon that no row expects, so that a value left over from the
        // row before cannot pass.
        QMessageBox::Icon shown = QMessageBox::NoIcon;
        whenModal([&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            shown = box->icon();
            // The default button answers Return.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            // Sent straight to the box and handled before the call returns, so this works without
            // the window being active.
            QApplication::sendEvent(box, &press);
        });
        const auto response = interaction.runAlert(
            {.style = row.style, .message = QStringLiteral("Could not open project"), .buttons = {QStringLiteral("OK")}});
        EXPECT_EQ(shown, row.icon);
        EXPECT_EQ(response.button, 0);
    }
}

// Escape presses a button titled Cancel; an alert with no such button among several closes
// unanswered, which proceeds with nothing.
TEST(QtUserInteraction, escapePressesTheCancelButtonOrClosesTheAlertUnanswered) {
    // An answer of -1 means closed with no button pressed. In the first row Cancel stands second,
    // so Escape gives 1; in the second row neither title is Cancel, so Escape gives -1.
    const struct {
        QStringList buttons;
        int answer;
    } rows[] = {
        {{QStringLiteral("Delete"), QStringLiteral("Cancel")}, 1},
        {{QStringLiteral("Use External Version"), QStringLiteral("Keep Loomwright Version")}, -1},
    };
    QtUserInteraction interaction(nullptr);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.buttons.join(QStringLiteral(", ")).toStdString());
        // Stays false if the window never becomes active or if Escape leaves the alert up. In both
        // cases whenModal closes the alert, and the check after the call reports the failure
        // instead of the test hanging.
        bool pressed = false;
        whenModal([&](QWidget* dialog) {
            // Keys as a person's reach the alert: through its window.
            if (!QTest::qWaitForWindowActive(dialog)) return;
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
            pressed = !dialog->isVisible();
        });
        const auto response = interaction.runAlert(
            {.style = AlertRequest::Style::critical, .message = QStringLiteral("Delete Entry?"), .buttons = row.buttons});
        EXPECT_TRUE(pressed) << "Escape left the alert open";
        EXPECT_EQ(response.button, row.answer);
    }
}

// An alert that comes up unasked, from work that ended in the background, takes none of the
// keys the person types: each goes on into the text they were typing in, Space and Return
// too, however long they type and after whatever pause. It takes the keyboard once they turn
// to it: by a click, or by Return, Escape or Tab when they have stopped typing; then Space
// presses its button, and a letter sends them back to their text. An alert that answers the
// person's own action takes keys at once.
TEST(QtUserInteraction, anUnaskedAlertLeavesTheKeysToTheTextUntilThePersonTurnsToIt) {
    using std::chrono::milliseconds;
    // Lies 150 ms past the pause that counts as having stopped typing, so that a script pausing
    // this long is clearly over the limit even with some jitter in the timers.
    const milliseconds stopped = UnaskedAlertKeys::typingPause + milliseconds(150);
    // Each row gives the keys or clicks, the button index they must lead to and the text that must
    // have landed in the editor. The text shows which keys the alert let through, the index which
    // ones it took. In the row with Tab and then Space, both keys are the alert's, so the editor
    // stays empty and the second button is pressed.
    const struct {
        const char* name;
        std::function<void(testing::PacedPerson&)> script;
        int answer;
        QString typed;
    } rows[] = {
        {"typed through, then Return once stopped",
         [&](testing::PacedPerson& person) {
             // The Return inside "\nand that" comes in the stream of typing and becomes a line
             // break in the text. The last one comes after the pause, so it belongs to the alert
             // and presses the default button, index 0.
             person.type("Why this ").type("\nand that").pause(stopped).press(Qt::Key_Return);
         },
         0, QStringLiteral("Why this \nand that")},
        {"Space and a letter after pauses, then Escape once stopped",
         [&](testing::PacedPerson& person) {
             // A pause alone does not hand over the keyboard: the space that begins " more" and
             // the later "x" both follow a long pause and still reach the text. Only the final
             // Escape turns to the alert, and as neither button is titled Cancel, the answer is
             // -1.
             person.pause(stopped).type(" more").pause(stopped).type("x").pause(stopped).press(Qt::Key_Escape);
         },
         -1, QStringLiteral(" morex")},
        {"Escape and Tab in the stream",
         [&](testing::PacedPerson& person) {
             // Here Escape and Tab follow the "a" without a pause, so neither turns to the alert.
             // Escape leaves no trace in the text and Tab puts in a tab character, which gives
             // "a\tb".
             person.type("a").press(Qt::Key_Escape).press(Qt::Key_Tab).type("b").pause(stopped).press(Qt::Key_Return);
         },
         0, QStringLiteral("a\tb")},
        {"Tab once stopped, then Space",
         [&](testing::PacedPerson& person) { person.pause(stopped).press(Qt::Key_Tab).press(Qt::Key_Space); },
         1, QString()},
        {"turned to, then a letter",
         [&](testing::PacedPerson& person) {
             // Tab turns to the alert, but the "z" sends the keyboard back to the text. The space
             // in "z y" must then go to the text as well instead of pressing a button, and it
             // takes another pause before Escape reaches the alert again.
             person.pause(stopped).press(Qt::Key_Tab).type("z y").pause(stopped).press(Qt::Key_Escape);
         },
         -1, QStringLiteral("z y")},
        {"a click at once",
         [&](testing::PacedPerson& person) { person.type("ab").click(QStringLiteral("Keep Loomwright Version")); },
         1, QStringLiteral("ab")},
    };
    QWidget window;
    auto* text = new QPlainTextEdit(&window);
    window.resize(600, 400);
    window.show();
    window.activateWindow();
    // The editor can hold the keyboard only in an active window, and the rows are about keys that
    // go on to it while the alert is up.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QtUserInteraction interaction(&window);
    const AlertRequest unasked{.style = AlertRequest::Style::warning,
                               .message = QStringLiteral("This article changed in two editors"),
                               .buttons = {QStringLiteral("Use External Version"),
                                           QStringLiteral("Keep Loomwright Version")},
                               .arrivesUnasked = true};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // One window and editor serve all rows, so the text is emptied and given the focus again
        // before each alert.
        text->clear();
        text->setFocus();
        testing::PacedPerson person;
        // The script is laid down before the alert opens and set going by start() only once the
        // alert's window is active, so that its first keys already meet the alert.
        row.script(person);
        whenModal([&](QWidget* dialog) {
            if (!QTest::qWaitForWindowActive(dialog)) return;
            person.start();
            // Waits for either end, so that an alert answered too early does not cost the whole
            // timeout. The check on done() then tells the two apart.
            EXPECT_TRUE(testing::waitUntil([&] { return person.done() || !dialog->isVisible(); }));
            // Whatever is left of the script is typed where the keyboard went back to.
            EXPECT_TRUE(person.done()) << "answered before the script's end";
        });
        EXPECT_EQ(interaction.runAlert(unasked).button, row.answer);
        EXPECT_EQ(text->toPlainText(), row.typed);
        // The window becomes active again some time after the alert has closed, so the focus is
        // waited for rather than read at once.
        EXPECT_TRUE(testing::waitUntil([&] { return text->hasFocus(); })) << "the keyboard did not go back to the text";
    }

    // The same alert with only the flag cleared takes a Return with no pause before it and answers
    // 0, which shows that the holding back depends on that flag alone.
    AlertRequest asked = unasked;
    asked.arrivesUnasked = false;
    whenModal([&](QWidget* dialog) {
        if (QTest::qWaitForWindowActive(dialog)) QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
    });
    EXPECT_EQ(interaction.runAlert(asked).button, 0);
}

// Asks for a field and a checkbox together, changes both as a person would, and expects the answer
// to carry their state at closing and not the values they were opened with.
TEST(QtUserInteraction, promptsWithATextFieldAndACheckbox) {
    QtUserInteraction interaction(nullptr);
    const AlertRequest request{
        .style = AlertRequest::Style::informational,
        .message = QStringLiteral("New Folder"),
        .informativeText = QStringLiteral("Name the folder."),
        .buttons = {QStringLiteral("Create"), QStringLiteral("Cancel")},
        .textField = AlertRequest::TextField{.placeholder = QStringLiteral("Folder name"),
                                             .text = QStringLiteral("Drafts"),
                                             .width = 320,
                                             .secure = true},
        .checkbox = AlertRequest::Checkbox{.title = QStringLiteral("Move the selected entries"), .checked = false},
    };
    whenModal([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        auto* field = box->findChild<QLineEdit*>(QString::fromLatin1(QtUserInteraction::alertTextFieldName));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), QStringLiteral("Drafts"));
        EXPECT_EQ(field->placeholderText(), QStringLiteral("Folder name"));
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        // The requested width is a lower bound, as the layout may stretch the field to the width
        // of the alert.
        EXPECT_GE(field->width(), 320);
        EXPECT_TRUE(field->isVisible());
        EXPECT_EQ(box->focusWidget(), field);  // typing goes to the field
        ASSERT_NE(box->checkBox(), nullptr);
        EXPECT_EQ(box->checkBox()->text(), QStringLiteral("Move the selected entries"));
        // Under the texts, above the checkbox and the buttons.
        auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        EXPECT_GT(top(field), top(informative));
        EXPECT_LT(top(field), top(box->checkBox()));
        EXPECT_LT(top(box->checkBox()), top(box->findChild<QDialogButtonBox*>()));

        field->setText(QStringLiteral("Essays"));
        box->checkBox()->setChecked(true);
        // Return is sent to the field, where the focus is, and must still press the default
        // button, so "Create" answers with index 0.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(field, &press);
    });
    const auto response = interaction.runAlert(request);
    EXPECT_EQ(response, (AlertResponse{.button = 0, .text = QStringLiteral("Essays"), .checkboxChecked = true}));
}

TEST(QtUserInteraction, promptsWithTwoStackedSecureFieldsTheFirstFocused) {
    QtUserInteraction interaction(nullptr);
    // Both fields are made from this one value. The request holds its own copies, so changing the
    // second placeholder below leaves the first field's as it is.
    const AlertRequest::TextField password{.placeholder = QStringLiteral("Password"), .width = 360, .secure = true};
    AlertRequest request{.message = QStringLiteral("Protect the Portable Copy"),
                         .informativeText = QStringLiteral("Choose a password."),
                         .buttons = {QStringLiteral("Continue"), QStringLiteral("Cancel")},
                         .textField = password,
                         .secondTextField = password};
    request.secondTextField->placeholder = QStringLiteral("Confirm password");
    whenModal([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        auto* first = box->findChild<QLineEdit*>(QString::fromLatin1(QtUserInteraction::alertTextFieldName));
        auto* second = box->findChild<QLineEdit*>(QString::fromLatin1(QtUserInteraction::alertSecondTextFieldName));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->placeholderText(), QStringLiteral("Confirm password"));
        for (QLineEdit* field : {first, second}) {
            EXPECT_EQ(field->echoMode(), QLineEdit::Password);
            EXPECT_GE(field->width(), 360);
            EXPECT_TRUE(field->isVisible());
        }
        // The gap from the bottom of the first field to the top of the second is exactly 8 pixels:
        // a first field at y 100 and 24 high puts the second at 132.
        EXPECT_EQ(top(second) - (top(first) + first->height()), 8);
        auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        EXPECT_GT(top(first), top(informative));
        EXPECT_LT(top(second), top(box->findChild<QDialogButtonBox*>()));
        EXPECT_EQ(box->focusWidget(), first);

        // The two texts differ on purpose. Fields that were swapped would show in the answer, and
        // the alert is expected to hand back both as typed, leaving any comparison to the caller.
        first->setText(QStringLiteral("correct horse"));
        second->setText(QStringLiteral("correct horse!"));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(second, &press);
    });
    EXPECT_EQ(interaction.runAlert(request), (AlertResponse{.button = 0,
                                                            .text = QStringLiteral("correct horse"),
                                                            .secondText = QStringLiteral("correct horse!")}));
}

// Gives each panel test a fresh temporary folder with two empty files and one subfolder. Tests
// that wait for the panel's list count on these three entries, so adding one here means changing
// those counts too.
class QtUserInteractionPanels : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests can take the folder
    // and its entries as given.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        for (const char* name : {"export.json", "notes.txt"}) {
            QFile file(folder.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Blog.loomwright")));
    }

    // Gives the full path of a name in the temporary folder. A trailing slash in the name is kept,
    // which the folder rows rely on.
    QString path(const QString& name) const { return folder.filePath(name); }

    QTemporaryDir folder;
    QtUserInteraction interaction{nullptr};
};

TEST_F(QtUserInteractionPanels, openPanelShowsItsTitleMessageAndFilters) {
    const OpenPanelRequest request{.title = QStringLiteral("Import Ghost Export"),
                                   .message = QStringLiteral("Choose a Ghost JSON export."),
                                   .nameFilters = {QStringLiteral("JSON files (*.json)")}};
    whenModal([&](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), request.title);
        EXPECT_EQ(dialog->nameFilters(), request.nameFilters);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        auto* message = dialog->findChild<QLabel*>(QString::fromLatin1(QtUserInteraction::panelMessageName));
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->text(), request.message);
        EXPECT_TRUE(message->isVisible());
        // Above everything else in the panel.
        for (auto* child : dialog->findChildren<QWidget*>()) {
            // Looks only at the direct children that are visible: widgets deeper down lie within
            // one of these, and the position of a hidden widget means nothing.
            if (child != message && child->isVisible() && child->parentWidget() == dialog) {
                EXPECT_LE(top(message), top(child)) << child->objectName().toStdString();
            }
        }
        dialog->selectFile(path(QStringLiteral("export.json")));
        // QFileDialog::accept is protected, so it is invoked by name through the meta-object
        // system.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_EQ(interaction.runOpenPanel(request),
              std::vector<std::filesystem::path>{pathOf(path(QStringLiteral("export.json")))});
}

TEST_F(QtUserInteractionPanels, openPanelChoosesFilesFoldersOrBoth) {
    // A chosen folder comes back with a trailing slash and a file without one, so the caller can
    // tell them apart by the path alone. Where files and folders may both be chosen, the type of
    // the item named decides, as the last two rows show. Several names are typed in quotes,
    // separated by a space.
    const struct {
        const char* name;
        OpenPanelRequest request;
        QString typed;
        std::vector<QString> expected;
    } rows[] = {
        {"several files",
         {.multiple = true},
         QStringLiteral("\"export.json\" \"notes.txt\""),
         {QStringLiteral("export.json"), QStringLiteral("notes.txt")}},
        {"a folder", {.chooseFiles = false, .chooseFolders = true}, QStringLiteral("Blog.loomwright"),
         {QStringLiteral("Blog.loomwright/")}},
        {"a folder where files go too", {.chooseFiles = true, .chooseFolders = true}, QStringLiteral("Blog.loomwright"),
         {QStringLiteral("Blog.loomwright/")}},
        {"a file where folders go too", {.chooseFiles = true, .chooseFolders = true}, QStringLiteral("notes.txt"),
         {QStringLiteral("notes.txt")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        whenModal([&](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            // The typed names are relative, so the panel has to stand in the temporary folder
            // before it accepts them.
            dialog->setDirectory(folder.path());
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(row.typed);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        std::vector<std::filesystem::path> expected;
        // The comparison is strict about the slash: std::filesystem::path treats
        // "Blog.loomwright/" and "Blog.loomwright" as different paths.
        for (const auto& name : row.expected) expected.push_back(pathOf(path(name)));
        EXPECT_EQ(interaction.runOpenPanel(row.request), expected);
    }
}

// The two panels say "nothing chosen" differently: the open panel with an empty list, the save
// panel with no value.
TEST_F(QtUserInteractionPanels, cancelledPanelsChooseNothing) {
    whenModal([](QWidget* widget) { qobject_cast<QDialog*>(widget)->reject(); });
    EXPECT_TRUE(interaction.runOpenPanel({}).empty());
    whenModal([](QWidget* widget) { qobject_cast<QDialog*>(widget)->reject(); });
    EXPECT_EQ(interaction.runSavePanel({}), std::nullopt);
}

// A chosen folder whose name is not UTF-8 is handed on as its bytes, as a folder; once
// another name in the folder reads the same, the choice is refused with the reason, and
// neither folder is handed on.
TEST_F(QtUserInteractionPanels, openPanelChoosesANameThatIsNotUTF8ByItsBytes) {
    // The byte E9 is "é" in Latin-1 but not valid UTF-8 when a full stop follows it, so Qt cannot
    // turn this name into text and back without loss.
    const std::filesystem::path latin1 = pathOf(folder.path()) / "caf\xE9.loomwright";
    std::filesystem::create_directory(latin1);
    // Decoding puts U+FFFD in place of the bad byte. This is the text the panel shows and the text
    // typed into its name field below.
    const QString shownName = QFile::decodeName("caf\xE9.loomwright");
    const OpenPanelRequest request{.chooseFiles = true, .chooseFolders = true};
    // Chooses the folder by its shown name. With a null `alert` no refusal is expected; otherwise
    // the refusal's texts are stored through the pointer.
    const auto choose = [&](QString* alert) {
        whenModal([&, alert](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            dialog->setDirectory(folder.path());
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(shownName);
            if (alert) {
                // Queued before accept, so that it is already waiting when the refusal comes up.
                // It only reads the alert; whenModal then closes it, and the panel too if that is
                // still open.
                whenModal([alert](QWidget* shown) {
                    auto* box = qobject_cast<QMessageBox*>(shown);
                    ASSERT_NE(box, nullptr);
                    *alert = box->text() + u'\n' + box->informativeText();
                });
            }
            QMetaObject::invokeMethod(dialog, "accept");
        });
        return interaction.runOpenPanel(request);
    };
    // Appending an empty component adds the trailing slash that marks a folder.
    EXPECT_EQ(choose(nullptr), std::vector<std::filesystem::path>{latin1 / ""});

    // The bytes EF BF BD are U+FFFD written in UTF-8. This name is valid, yet it decodes to the
    // same text as the first folder's, so the shown name no longer says which of the two is meant.
    std::filesystem::create_directory(pathOf(folder.path()) / "caf\xEF\xBF\xBD.loomwright");
    QString alert;
    EXPECT_TRUE(choose(&alert).empty());
    EXPECT_EQ(alert, QStringLiteral("\u201Ccaf\uFFFD.loomwright\u201D cannot be used.\nIts name holds characters that "
                                    "cannot be read, and another item in the same folder reads the same. Rename it "
                                    "in the file manager, then choose it again."));
}

TEST_F(QtUserInteractionPanels, savePanelProposesTheName) {
    const SavePanelRequest request{.title = QStringLiteral("Export Design"),
                                   .message = QStringLiteral("Save the design package."),
                                   .nameFilters = {QStringLiteral("Design packages (*.loomwrightdesign)")},
                                   .proposedName = QStringLiteral("Alto Design.loomwrightdesign")};
    whenModal([&](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        EXPECT_EQ(dialog->windowTitle(), request.title);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->nameFilters(), request.nameFilters);
        EXPECT_EQ(dialog->findChild<QLabel*>(QString::fromLatin1(QtUserInteraction::panelMessageName))->text(),
                  request.message);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        EXPECT_EQ(name->text(), request.proposedName);
        // The proposed name is accepted as it stands, relative to this folder. No file of that
        // name exists there, so no question about overwriting gets in the way.
        dialog->setDirectory(folder.path());
        QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_EQ(interaction.runSavePanel(request), pathOf(path(QStringLiteral("Alto Design.loomwrightdesign"))));
}

// Both panels open large, and their list gives each file's size, kind and date the width
// they need, where Qt's own columns elided them.
TEST_F(QtUserInteractionPanels, panelsShowEachFilesSizeKindAndDateWhole) {
    for (const bool saving : {false, true}) {
        SCOPED_TRACE(saving ? "save panel" : "open panel");
        whenModal([&](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            EXPECT_GE(dialog->width(), 800);
            EXPECT_GE(dialog->height(), 500);
            dialog->setDirectory(folder.path());
            // The columns for size, kind and date exist only in the detail view, whose list is the
            // tree view looked up next.
            dialog->setViewMode(QFileDialog::Detail);
            auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_NE(list, nullptr);
            // The folder is read in the background, so the rows arrive late. The three are the two
            // files and the subfolder made in SetUp.
            ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 3; }, 10'000));
            // Lets whatever the new rows set off settle before the column widths are read.
            QTest::qWait(50);
            for (int row = 0; row < 3; ++row) {
                // Starts at 1 to leave out the name column; the columns after it must fit their
                // texts.
                for (int column = 1; column < list->header()->count(); ++column) {
                    const QString text = list->model()->index(row, column, list->rootIndex()).data().toString();
                    // Compares the column's width in pixels with that of the text in the list's
                    // own font. A narrower column would cut the text short.
                    EXPECT_GE(list->header()->sectionSize(column), list->fontMetrics().horizontalAdvance(text))
                        << text.toStdString();
                }
            }
            dialog->reject();
        });
        if (saving) {
            interaction.runSavePanel({});
        } else {
            interaction.runOpenPanel({});
        }
    }
}

// A filter's patterns take a file whatever the case of its extension.
TEST_F(QtUserInteractionPanels, openPanelFiltersListNamesWithoutRegardToCase) {
    // With these the folder holds six entries. The filter must drop export.json and notes.txt and
    // keep the three images, while the subfolder stays listed because name filters do not apply to
    // folders here.
    for (const char* name : {"photo.Jpg", "x.JPEG", "plain.png"}) {
        QFile file(path(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QStringList listed;
    whenModal([&](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->filter() & QDir::CaseSensitive);
        dialog->setDirectory(folder.path());
        auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(list, nullptr);
        // The folder is read in the background: its one folder and the images that pass.
        EXPECT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) >= 4; }, 10'000));
        // The wait above ends as soon as four rows are there. The extra time lets a row that
        // should have been filtered out turn up and spoil the comparison below.
        QTest::qWait(50);
        for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
            listed << list->model()->index(row, 0, list->rootIndex()).data().toString();
        dialog->reject();
    });
    interaction.runOpenPanel({.nameFilters = {QStringLiteral("Images (*.png *.jpg *.jpeg)")}});
    // The order in the panel is not at issue, so the names are sorted by character code, which
    // puts the capital B first.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"Blog.loomwright", "photo.Jpg", "plain.png", "x.JPEG"}));
}

// A label left on automatic format would take this text for rich text and render the bold tag and
// the image instead of showing them. Both labels must therefore be set to plain text.
TEST(QtUserInteraction, showsTheTextsOfAnAlertAsWritten) {
    QWidget window;
    QtUserInteraction interaction(&window);
    const QString markup = QStringLiteral("Delete “<b>x</b><img src=\"y\">”?");
    // Starts as the format that must not be found, so the checks also fail if the lambda never
    // reads the labels.
    Qt::TextFormat message = Qt::AutoText;
    Qt::TextFormat informative = Qt::AutoText;
    whenModal([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        message = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->textFormat();
        informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))->textFormat();
    });
    interaction.runAlert({.message = markup, .informativeText = markup, .buttons = {QStringLiteral("OK")}});
    EXPECT_EQ(message, Qt::PlainText);
    EXPECT_EQ(informative, Qt::PlainText);
}

// While the person works in a window that acts for the project window (the settings), the
// project's alerts and panels show over that window, not over the project window behind.
TEST(QtUserInteraction, alertsAndPanelsShowOverTheWindowActingForTheirsWhileItIsActive) {
    QWidget window;
    QWidget settings;
    window.resize(900, 700);
    settings.resize(400, 300);
    window.show();
    settings.show();
    QtUserInteraction interaction(&window);
    // Asks, notes the parent and leaves the closing to whenModal. The parent is read while the
    // alert is up, since the dialog may not outlive the call.
    const auto parentOfAlert = [&] {
        QWidget* parent = nullptr;
        whenModal([&](QWidget* dialog) { parent = dialog->parentWidget(); });
        interaction.runAlert({.message = QStringLiteral("Couldn’t check for updates"), .buttons = {QStringLiteral("OK")}});
        return parent;
    };
    const auto parentOfPanel = [&] {
        QWidget* parent = nullptr;
        whenModal([&](QWidget* dialog) { parent = dialog->parentWidget(); });
        interaction.runOpenPanel({});
        return parent;
    };
    // Becoming active takes a round trip through the window system. The settings or project window
    // is activated anew before each question, because closing a dialog can leave another window
    // active.
    const auto activate = [](QWidget& target) {
        target.activateWindow();
        return QTest::qWaitForWindowActive(&target);
    };

    setActsForWindow(settings, &window);
    ASSERT_TRUE(activate(settings));
    EXPECT_EQ(parentOfAlert(), &settings);
    ASSERT_TRUE(activate(settings));
    EXPECT_EQ(parentOfPanel(), &settings);

    // The project window itself active: over it, as always.
    ASSERT_TRUE(activate(window));
    EXPECT_EQ(parentOfAlert(), &window);

    // A window that acts for no project, or for another one, takes none of its alerts.
    setActsForWindow(settings, nullptr);
    // The settings window is active just as in the first case and only its link to the project
    // window is gone. Being active is thus not enough to draw the project's alerts.
    ASSERT_TRUE(activate(settings));
    EXPECT_EQ(parentOfAlert(), &window);
}

// Alerts and panels asked for one after another, each just after the one before closes,
// stand over the window the person works in, whatever window Qt takes for active while the
// desktop hands the keyboard on; the last gives that window its keyboard back. A click in
// another window, or a window the program brings to the front once the desktop has settled,
// is where the next one goes.
TEST(QtUserInteraction, alertsOneAfterAnotherStandWhereThePersonWorksWhileTheDesktopLags) {
    QWidget window;
    QWidget settings;
    window.resize(900, 700);
    settings.resize(400, 300);
    auto* field = new QLineEdit(&settings);
    window.show();
    settings.show();
    QtUserInteraction interaction(&window);
    setActsForWindow(settings, &window);
    settings.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    // A real click rather than setFocus, so that the settings count as the window the person works
    // in and the field has a keyboard focus that can be given back later.
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_TRUE(field->hasFocus());

    // Asks, and answers once it is up; as it closes, Qt hears of `lagging` as active.
    const auto parentOf = [&](const std::function<void()>& ask, const std::function<QWidget*(QWidget*)>& lagging) {
        QWidget* parent = nullptr;
        whenModal([&](QWidget* dialog) {
            parent = dialog->parentWidget();
            // Makes Qt report a wrong active window at the moment the dialog finishes, which is
            // the state the next question then starts from. With the dialog as context, the
            // connection ends when the dialog does.
            QObject::connect(qobject_cast<QDialog*>(dialog), &QDialog::finished, dialog,
                             [dialog, lagging] { QApplication::setActiveWindow(lagging(dialog)); });
        });
        // Blocks until whenModal has closed the dialog, so `parent` is set by the time it is
        // returned.
        ask();
        return parent;
    };
    const auto alert = [&] { interaction.runAlert({.message = QStringLiteral("Use a longer password")}); };
    const auto panel = [&] { interaction.runSavePanel({.proposedName = QStringLiteral("Copy.loomwright")}); };
    // Three states Qt may report just after a dialog closes. None of them names the settings
    // window, so a parent picked from the active window alone would be wrong in each row.
    const struct {
        const char* name;
        std::function<QWidget*(QWidget*)> lagging;
    } lags[] = {
        {"no window active", [](QWidget*) -> QWidget* { return nullptr; }},
        {"the closed one still active", [](QWidget* closed) { return closed; }},
        {"the project window active", [&](QWidget*) { return &window; }},
    };
    for (const auto& lag : lags) {
        SCOPED_TRACE(lag.name);
        // Four questions follow each other with no wait for activation between them, so each after
        // the first meets the state left by the one before. The panel in the third place shows
        // that alerts and panels share the same memory of where the person works.
        EXPECT_EQ(parentOf(alert, lag.lagging), &settings);
        EXPECT_EQ(parentOf(alert, lag.lagging), &settings);
        EXPECT_EQ(parentOf(panel, lag.lagging), &settings);
        EXPECT_EQ(parentOf(alert, lag.lagging), &settings);
        // The desktop gives the keyboard to the window the last one stood over (where none
        // is active, the program does): the field that had it has it again.
        settings.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
        // The test does not set the focus again: it has to come back to the field clicked at the
        // start, after every row.
        EXPECT_EQ(QApplication::focusWidget(), field);
    }

    // The person clicks into the project window: its alerts stand over it again.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::mouseClick(&window, Qt::LeftButton);
    // Leaves no window active as the dialog closes, just like the first of the rows above.
    const auto noLag = [](QWidget*) -> QWidget* { return nullptr; };
    EXPECT_EQ(parentOf(alert, noLag), &window);
    // The program brings the settings to the front (as its shortcut does).
    settings.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    // No click this time: activation alone, once it has settled, is enough to move the next alert
    // back to the settings.
    EXPECT_EQ(parentOf(alert, noLag), &settings);
}

// A sheet may close while an alert or panel of the project stands over it: the window's
// sheets close themselves when their flag drops, and a view deleted with its window takes its
// sheet along. The alert or panel goes with the sheet, answered as its Cancel, and nothing
// is freed twice.
TEST(QtUserInteraction, aSheetClosedUnderItsAlertOrPanelTakesItAlongAnsweredAsCancel) {
    // Each entry asks its question, which blocks, and checks the answer once the sheet has gone. A
    // default AlertResponse stands for an alert closed with no button pressed.
    const struct {
        const char* kind;
        std::function<void(QtUserInteraction&)> askAndCheck;
    } kinds[] = {
        {"plain alert",
         [](QtUserInteraction& interaction) {
             EXPECT_EQ(interaction.runAlert({.message = QStringLiteral("Could not save site")}), AlertResponse{});
         }},
        {"alert with buttons",
         [](QtUserInteraction& interaction) {
             const AlertResponse answer =
                 interaction.runAlert({.message = QStringLiteral("This article changed in two editors"),
                                       .buttons = {QStringLiteral("Use External Version"),
                                                   QStringLiteral("Keep Loomwright Version")},
                                       .arrivesUnasked = true});
             // Neither title is Cancel, so there is no button to answer with, even though there
             // are two to choose from.
             EXPECT_EQ(answer, AlertResponse{});
         }},
        {"alert with a Cancel button",
         [](QtUserInteraction& interaction) {
             const AlertResponse answer = interaction.runAlert(
                 {.message = QStringLiteral("Delete Entry?"), .buttons = {QStringLiteral("Delete"), QStringLiteral("Cancel")}});
             // Cancel stands second, so its index 1 is the answer, the same as if it had been
             // pressed.
             EXPECT_EQ(answer, AlertResponse{.button = 1});
         }},
        {"alert with a text field",
         [](QtUserInteraction& interaction) {
             const AlertResponse answer = interaction.runAlert(
                 {.message = QStringLiteral("New Folder"),
                  .buttons = {QStringLiteral("Create"), QStringLiteral("Cancel")},
                  .textField = AlertRequest::TextField{.text = QStringLiteral("Drafts")},
                  .secondTextField = AlertRequest::TextField{.secure = true}});
             // Only the button is set in the expected answer: the prefilled "Drafts" must not be
             // handed on from an alert that was cancelled.
             EXPECT_EQ(answer, AlertResponse{.button = 1});
         }},
        {"alert with a checkbox",
         [](QtUserInteraction& interaction) {
             const AlertResponse answer = interaction.runAlert(
                 {.message = QStringLiteral("Import keys?"),
                  .buttons = {QStringLiteral("Import")},
                  .checkbox = AlertRequest::Checkbox{.title = QStringLiteral("Don’t ask again"), .checked = true}});
             // The box starts out checked, but an alert closed this way must not report it as the
             // person's choice.
             EXPECT_EQ(answer, AlertResponse{});
         }},
        {"open panel", [](QtUserInteraction& interaction) { EXPECT_TRUE(interaction.runOpenPanel({}).empty()); }},
        {"save panel",
         [](QtUserInteraction& interaction) {
             EXPECT_EQ(interaction.runSavePanel({.proposedName = QStringLiteral("Notes.loomwright")}), std::nullopt);
         }},
    };
    // The first way closes the sheet as usual and leaves its deletion to the event loop. The
    // second destroys it on the spot, together with its child widgets, and the alert or panel
    // standing over it is one of them, while the run call is still waiting.
    const struct {
        const char* way;
        std::function<void(QDialog&)> close;
    } ways[] = {
        {"closed as its flag drops", [](QDialog& sheet) { sheet.done(QDialog::Rejected); }},
        {"deleted with its view", [](QDialog& sheet) { delete &sheet; }},
    };
    QWidget window;
    window.resize(900, 700);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QtUserInteraction interaction(&window);
    // Seven kinds by two ways make fourteen rounds, each with a new sheet over the same window.
    for (const auto& kind : kinds) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(kind.kind) + ", " + way.way);
            // The QPointer turns null when the sheet is deleted, whichever way that happens, so it
            // can be tested later without touching freed memory.
            QPointer<QDialog> sheet = new QDialog(&window);
            sheet->setWindowModality(Qt::WindowModal);
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            // Shows the sheet without blocking, so the test can go on and ask its question while
            // the sheet is up.
            sheet->open();
            // The person works in the sheet.
            sheet->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
            bool overTheSheet = false;
            bool closed = false;
            // Once the alert or panel stands over the sheet, the sheet closes.
            std::function<void()> closeUnderIt = [&] {
                QWidget* front = QApplication::activeModalWidget();
                // The sheet is modal itself, so it may be the active modal widget before the alert
                // opens. For this reason whenModal will not do here: it would take the sheet for
                // the dialog it waits for. The check is repeated until something else is in front.
                if (!front || front == sheet) {
                    QTimer::singleShot(0, closeUnderIt);
                    return;
                }
                // Read before the sheet closes, as closing it may free both the sheet and the
                // dialog in front.
                overTheSheet = front->parentWidget() == sheet.data();
                closed = true;
                const QPointer<QDialog> shown = qobject_cast<QDialog*>(front);
                if (sheet) way.close(*sheet);
                // Standing over another window, it stays: closed here, so that the test goes on.
                if (shown && !overTheSheet) shown->reject();
            };
            // The timer copies the function, but its captures refer to locals of this round. They
            // stay alive because the next call blocks until the dialog is gone.
            QTimer::singleShot(0, closeUnderIt);
            kind.askAndCheck(interaction);
            ASSERT_TRUE(closed);
            EXPECT_TRUE(overTheSheet) << "stood over another window than the sheet";
            // The test body runs outside an event loop, so a deletion put off with deleteLater
            // would otherwise still be pending. Sending it now lets the next check see the sheet
            // gone in both ways.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(sheet);
            // A modal widget left behind would block input to the window and be taken for the
            // dialog of the next round.
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        }
    }
}

}  // namespace loomwright
