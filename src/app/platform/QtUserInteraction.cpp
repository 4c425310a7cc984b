#include "app/platform/QtUserInteraction.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/platform/AlertText.h"
#include "app/platform/AlertWindow.h"
#include "app/platform/KeyboardPlace.h"
#include "app/platform/LocalPath.h"
#include "app/platform/NestedLoopMark.h"
#include "app/platform/UnaskedAlertKeys.h"
#include "app/platform/WorkingWindow.h"

namespace {

QMessageBox::Icon icon(loomwright::AlertRequest::Style style) {
    switch (style) {
    case loomwright::AlertRequest::Style::informational: return QMessageBox::Information;
    case loomwright::AlertRequest::Style::warning: return QMessageBox::Warning;
    case loomwright::AlertRequest::Style::critical: return QMessageBox::Critical;
    }
    return QMessageBox::Information;
}

// Puts `widget` into the grid at `row`, moving everything from that row on one row down.
void insertRow(QGridLayout& grid, int row, QWidget* widget, int column, int columnSpan) {
    struct Placed {
        QLayoutItem* item;
        int row, column, rowSpan, columnSpan;
    };
    std::vector<Placed> moved;
    for (int index = grid.count() - 1; index >= 0; --index) {
        Placed placed{};
        grid.getItemPosition(index, &placed.row, &placed.column, &placed.rowSpan, &placed.columnSpan);
        if (placed.row < row) continue;
        placed.item = grid.takeAt(index);
        moved.push_back(placed);
    }
    for (const auto& placed : moved)
        grid.addItem(placed.item, placed.row + 1, placed.column, placed.rowSpan, placed.columnSpan);
    grid.addWidget(widget, row, column, 1, columnSpan);
}

// The field goes under the texts, above the checkbox and the buttons. QMessageBox builds
// its grid anew whenever its texts, icon or checkbox change, so this comes last.
void addTextField(QMessageBox& box, QWidget* field) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* message = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    QLabel* lastText = informative && !informative->text().isEmpty() ? informative : message;
    const int index = grid && lastText ? grid->indexOf(lastText) : -1;
    if (index < 0) {
        // An unknown layout: the field still shows, at the bottom.
        box.layout()->addWidget(field);
        return;
    }
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    insertRow(*grid, row + rowSpan, field, column, columnSpan);
}

// Shows the panel's message above everything else in it.
void addMessage(QFileDialog& dialog, const QString& message) {
    if (message.isEmpty()) return;
    auto* label = new QLabel(message, &dialog);
    label->setObjectName(QString::fromLatin1(loomwright::QtUserInteraction::panelMessageName));
    label->setWordWrap(true);
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid) {
        dialog.setWindowTitle(dialog.windowTitle().isEmpty() ? message : dialog.windowTitle() + QStringLiteral(" – ") + message);
        return;
    }
    insertRow(*grid, 0, label, 0, std::max(1, grid->columnCount()));
}

// Qt's own panel opens so small, its list's columns so narrow, that it elides the kinds
// and dates of the files: a larger panel, whose list gives the name what the other
// columns leave.
constexpr QSize panelSize{820, 520};

void fitList(QFileDialog& dialog) {
    dialog.resize(dialog.sizeHint().expandedTo(panelSize));
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!list) return;
    QHeaderView* header = list->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

QLineEdit* makeField(const loomwright::AlertRequest::TextField& request, const char* objectName, QWidget* parent) {
    auto* field = new QLineEdit(request.text, parent);
    field->setObjectName(QString::fromLatin1(objectName));
    field->setPlaceholderText(request.placeholder);
    if (request.width > 0) field->setMinimumWidth(request.width);
    if (request.secure) field->setEchoMode(QLineEdit::Password);
    return field;
}

// Said when a chosen name cannot be told from another (see LocalPath::fromShown), rather
// than opening or replacing the other one.
loomwright::AlertRequest unclearNameAlert(const QString& path) {
    return {.style = loomwright::AlertRequest::Style::warning,
            .message = QStringLiteral("\u201C%1\u201D cannot be used.").arg(QFileInfo(QDir::cleanPath(path)).fileName()),
            .informativeText = QStringLiteral("Its name holds characters that cannot be read, and another item in the "
                                              "same folder reads the same. Rename it in the file manager, then choose "
                                              "it again.")};
}

// Qt's open dialog chooses either files or folders. Where both are allowed it chooses
// files, and a folder selected when Open is pressed is chosen instead of entered.
class OpenDialog final : public QFileDialog {
public:
    OpenDialog(QWidget* parent, const QString& title, bool filesAndFolders)
        : QFileDialog(parent, title), filesAndFolders_(filesAndFolders) {}

    void accept() override {
        const QStringList chosen = selectedFiles();
        // Qt looks a name up by its text, which for a name that is not UTF-8 finds nothing
        // (or another item); such names are looked up by their bytes, and one that cannot
        // be told apart is taken, to be refused with a reason once the panel is closed.
        if (std::any_of(chosen.begin(), chosen.end(), [](const QString& path) { return path.contains(QChar(0xFFFD)); })) {
            if (std::all_of(chosen.begin(), chosen.end(), [this](const QString& path) { return isChoosable(path); })) {
                QDialog::accept();
                return;
            }
        }
        const bool allFolders = filesAndFolders_ && !chosen.isEmpty() && std::all_of(chosen.begin(), chosen.end(), [](const QString& path) {
            return QFileInfo(path).isDir();
        });
        if (!allFolders) {
            QFileDialog::accept();
            return;
        }
        // selectedFiles() answers the same after the dialog is closed this way.
        QDialog::accept();
    }

private:
    // Whether the item exists, and is of a kind this panel chooses; an item whose name
    // cannot be told apart from another's counts, so that the refusal can say why.
    bool isChoosable(const QString& path) const {
        const std::optional<std::filesystem::path> file = loomwright::LocalPath::fromShown(path);
        if (!file) return true;
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(*file, error);
        if (std::filesystem::is_directory(status)) return filesAndFolders_ || fileMode() == QFileDialog::Directory;
        return std::filesystem::exists(status) && fileMode() != QFileDialog::Directory;
    }

    bool filesAndFolders_;
};

// Where the keyboard goes back to once what stands over `over` closes: where it was in that
// window, not in the one Qt takes for active, which lags behind the desktop. Without a
// window, the active one's.
loomwright::KeyboardPlace keyboardBefore(QWidget* over) {
    return over ? loomwright::KeyboardPlace::of(over) : loomwright::KeyboardPlace::ofActiveWindow();
}

// Ends a panel: it goes (unless the sheet it stood over took it along as it closed), and the
// keyboard goes back where it was when the panel opened, not to the window a sheet blocks.
void closePanel(QFileDialog* dialog, const loomwright::KeyboardPlace& keyboard) {
    delete dialog;
    keyboard.restore();
}

}  // namespace

loomwright::QtUserInteraction::QtUserInteraction(QWidget* parent) : parent_(parent) {
    // Alerts asked for one after another stand where the person works, however the desktop
    // hands the keyboard on between them.
    if (parent) WorkingWindow::follow(*parent);
}

loomwright::AlertResponse loomwright::QtUserInteraction::runAlert(const AlertRequest& request) {
    QWidget* over = alertWindow(parent_);
    const KeyboardPlace keyboard = keyboardBefore(over);
    // On the heap: the sheet it stands over may close, and take it along, while it is open.
    const QPointer<QMessageBox> alert = new QMessageBox(over);
    const auto closed = qScopeGuard([&] { delete alert.data(); });
    QMessageBox& box = *alert;
    box.setIcon(icon(request.style));
    box.setText(request.message);
    box.setInformativeText(request.informativeText);
    // The model's alerts quote names of the site and files.
    loomwright::showPlainText(box);
    loomwright::giveAlertReadingWidth(box);

    std::vector<QPushButton*> buttons;
    for (const QString& title : request.buttons) buttons.push_back(box.addButton(title, QMessageBox::ActionRole));
    // Left to itself the box adds its standard OK, which carries an icon no other button has.
    if (buttons.empty()) box.setEscapeButton(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
    if (!buttons.empty()) box.setDefaultButton(buttons.front());
    // Escape presses a button titled Cancel, the usual way out of an alert.
    for (auto* button : buttons) {
        if (button->text() == QStringLiteral("Cancel")) box.setEscapeButton(button);
    }
    // Without one, among several buttons, Escape closes the alert unanswered: no button
    // is pressed, and only the first proceeds.
    if (!box.escapeButton() && buttons.size() > 1) {
        auto* escape = new QShortcut(QKeySequence::Cancel, &box);
        QObject::connect(escape, &QShortcut::activated, &box, &QDialog::reject);
    }

    QCheckBox* checkbox = nullptr;
    if (request.checkbox) {
        checkbox = new QCheckBox(request.checkbox->title, &box);
        checkbox->setChecked(request.checkbox->checked);
        box.setCheckBox(checkbox);
    }

    QLineEdit* field = nullptr;
    QLineEdit* secondField = nullptr;
    if (request.textField) {
        field = makeField(*request.textField, alertTextFieldName, &box);
        if (request.secondTextField) {
            // The two fields as one stack, so that they keep together under the texts.
            auto* stack = new QWidget(&box);
            stack->setObjectName(QString::fromLatin1(alertFieldStackName));
            auto* column = new QVBoxLayout(stack);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(8);
            secondField = makeField(*request.secondTextField, alertSecondTextFieldName, stack);
            field->setParent(stack);
            column->addWidget(field);
            column->addWidget(secondField);
            addTextField(box, stack);
        } else {
            addTextField(box, field);
        }
        field->setFocus();
    }

    if (request.arrivesUnasked) UnaskedAlertKeys::attach(box, keyboard);
    const NestedLoopMark waiting;
    box.exec();
    keyboard.restore();

    AlertResponse response;
    if (!alert) {
        // Closed with the window it stood over: answered as its Cancel, with nothing typed.
        response.button = int(request.buttons.indexOf(QStringLiteral("Cancel")));
        return response;
    }
    const auto clicked = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    if (clicked != buttons.end()) response.button = static_cast<int>(clicked - buttons.begin());
    if (field) response.text = field->text();
    if (secondField) response.secondText = secondField->text();
    if (checkbox) response.checkboxChecked = checkbox->isChecked();
    return response;
}

std::vector<std::filesystem::path> loomwright::QtUserInteraction::runOpenPanel(const OpenPanelRequest& request) {
    QWidget* over = alertWindow(parent_);
    const KeyboardPlace keyboard = keyboardBefore(over);
    const QPointer<OpenDialog> dialog =
        new OpenDialog(over, request.title, request.chooseFiles && request.chooseFolders);
    const auto closed = qScopeGuard([&] { closePanel(dialog, keyboard); });
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (request.chooseFolders && !request.chooseFiles) {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog->setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    if (request.multiple) {
        // Qt's folder mode takes one folder unless its views let more be selected.
        for (auto* view : dialog->findChildren<QAbstractItemView*>())
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    if (!request.nameFilters.isEmpty()) dialog->setNameFilters(request.nameFilters);
    // A file's kind does not hang on the case of its extension: "*.jpg" lists "photo.JPG".
    dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
    addMessage(*dialog, request.message);
    fitList(*dialog);

    const NestedLoopMark waiting;
    if (dialog->exec() != QDialog::Accepted || !dialog) return {};
    std::vector<std::filesystem::path> chosen;
    for (const QString& path : dialog->selectedFiles()) {
        std::optional<std::filesystem::path> file = LocalPath::fromShown(path);
        if (!file) {
            runAlert(unclearNameAlert(path));
            return {};
        }
        std::error_code error;
        const bool isFolder = std::filesystem::is_directory(*file, error);
        if (!request.chooseFolders && isFolder) continue;
        if (isFolder && file->has_filename()) *file += "/";
        chosen.push_back(std::move(*file));
    }
    return chosen;
}

std::optional<std::filesystem::path> loomwright::QtUserInteraction::runSavePanel(const SavePanelRequest& request) {
    QWidget* over = alertWindow(parent_);
    const KeyboardPlace keyboard = keyboardBefore(over);
    const QPointer<QFileDialog> dialog = new QFileDialog(over, request.title);
    const auto closed = qScopeGuard([&] { closePanel(dialog, keyboard); });
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (!request.nameFilters.isEmpty()) dialog->setNameFilters(request.nameFilters);
    if (!request.proposedName.isEmpty()) dialog->selectFile(request.proposedName);
    // Set here too, so that the dialog asks before replacing the file the suffix names.
    if (!request.defaultSuffix.isEmpty()) dialog->setDefaultSuffix(request.defaultSuffix);
    addMessage(*dialog, request.message);
    fitList(*dialog);

    const NestedLoopMark waiting;
    if (dialog->exec() != QDialog::Accepted || !dialog) return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    const std::optional<std::filesystem::path> file = LocalPath::fromShown(chosen.first());
    if (!file) runAlert(unclearNameAlert(chosen.first()));
    return file;
}
