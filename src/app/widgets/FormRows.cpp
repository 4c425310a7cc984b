/*
 * Builds the controls of a form and ties each to a getter and a setter. Every builder reads the
 * starting value, connects the control's change signal to `set`, and appends a closure to `pulls_`
 * that reads `get` again. Writing back is prevented in one of two ways: the signal is one that Qt
 * sends for the person's actions only, or the control's signals are blocked while the value is put
 * in. The closures hold plain pointers to the controls, so `refresh` may run only while those
 * controls exist.
 */
#include "app/widgets/FormRows.h"

#include <algorithm>
#include <memory>
#include <optional>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include "app/widgets/FieldText.h"
#include "app/widgets/GrowingTextEdit.h"
#include "app/widgets/SwitchToggle.h"

namespace loomwright {
namespace {

// Written by `fillChoices` and read by the other picker functions; a separator carries nothing
// under it.
constexpr int valueRole = Qt::UserRole;

std::vector<FormChoice> shownChoices(const QComboBox* picker) {
    std::vector<FormChoice> shown;
    for (int index = 0; index < picker->count(); ++index) {
        const QVariant value = picker->itemData(index, valueRole);
        // An item without data under the role is a separator. A choice whose value is empty still
        // holds a valid variant, so the two are not confused.
        shown.push_back({picker->itemText(index), value.toString().toStdString(), !value.isValid()});
    }
    return shown;
}

}  // namespace

QLineEdit* FormRows::text(FormRow<std::string> row, const QString& placeholder) {
    auto* field = new QLineEdit(parent_);
    field->setObjectName(QString::fromLatin1(row.name));
    field->setPlaceholderText(placeholder);
    // `textEdited` is not sent by `setText`, so neither the first fill below nor a later pull
    // reaches `set`.
    QObject::connect(field, &QLineEdit::textEdited, field,
                     [set = row.set](const QString& typed) { set(typed.toStdString()); });
    pulls_.push_back([field, get = row.get] { showFieldText(field, get()); });
    showFieldText(field, row.get());
    return field;
}

GrowingTextEdit* FormRows::growingText(FormRow<std::string> row, int minimumLines, int maximumLines,
                                       const QString& placeholder) {
    auto* field = new GrowingTextEdit(minimumLines, maximumLines, parent_);
    field->setObjectName(QString::fromLatin1(row.name));
    field->setPlaceholderText(placeholder);
    showText(field, row.get());
    // Connected after the first fill. `textChanged` is also sent for text set by the program, so
    // later pulls rely on the blocker in `showText`.
    QObject::connect(field, &QPlainTextEdit::textChanged, field,
                     [field, set = row.set] { set(field->toPlainText().toStdString()); });
    pulls_.push_back([field, get = row.get] { showText(field, get()); });
    return field;
}

SwitchToggle* FormRows::toggle(FormRow<bool> row, const QString& label) {
    auto* toggle = new SwitchToggle(label, parent_);
    toggle->setObjectName(QString::fromLatin1(row.name));
    toggle->setChecked(row.get());
    // `clicked`, unlike `toggled`, is not sent by `setChecked`, so `set` hears the person's switch
    // and not a refresh.
    QObject::connect(toggle, &QAbstractButton::clicked, toggle, [set = row.set](bool on) { set(on); });
    pulls_.push_back([toggle, get = row.get] {
        const QSignalBlocker block(toggle);
        toggle->setChecked(get());
    });
    return toggle;
}

QComboBox* FormRows::choice(FormRow<std::string> row, std::function<std::vector<FormChoice>()> choices) {
    auto* picker = new QComboBox(parent_);
    picker->setObjectName(QString::fromLatin1(row.name));
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // `activated` comes from the person's pick alone, even a pick of the item already shown; index
    // changes made by a pull do not send it.
    QObject::connect(picker, &QComboBox::activated, picker, [picker, set = row.set](int index) {
        set(picker->itemData(index, valueRole).toString().toStdString());
    });
    // The choices last put into the picker: a list of hundreds of pages is compared with them,
    // not read back from the picker, and put in again only when it changed.
    auto pull = [picker, get = row.get, choices = std::move(choices),
                 shown = std::make_shared<std::optional<std::vector<FormChoice>>>()] {
        std::vector<FormChoice> current = choices();
        // Clearing and refilling move the current index, which would otherwise be announced to
        // whoever listens to the picker.
        const QSignalBlocker block(picker);
        // On the first run nothing is kept, and an empty optional differs from every list, so the
        // picker is filled. The shared pointer keeps the list between runs of the closure.
        if (*shown != current) {
            fillChoices(picker, current);
            *shown = std::move(current);
        }
        // Needed after a refill too, since clearing the picker loses the selection.
        showValue(picker, get());
    };
    // Run here for the first fill, before the closure is moved away on the next line.
    pull();
    pulls_.push_back(std::move(pull));
    return picker;
}

QSpinBox* FormRows::stepper(FormRow<int> row, int minimum, int maximum) {
    auto* stepper = new QSpinBox(parent_);
    stepper->setObjectName(QString::fromLatin1(row.name));
    // Set before the value: a spin box starts with the range 0 to 99, so a value of 150 would be
    // cut to 99 even where `maximum` is 200.
    stepper->setRange(minimum, maximum);
    stepper->setAlignment(Qt::AlignRight);
    // Typing 120 reports 120 once, on Enter or when the focus leaves, instead of 1, 12 and 120.
    stepper->setKeyboardTracking(false);
    stepper->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Room for "100", at least 30 points, beside the arrows.
    stepper->setMinimumWidth(std::max(30, stepper->fontMetrics().horizontalAdvance(QStringLiteral("000"))) + 36);
    // Set before connecting, as `valueChanged` is sent for program changes too. A value outside
    // the range is shown as the nearest bound, without being written back.
    stepper->setValue(row.get());
    QObject::connect(stepper, &QSpinBox::valueChanged, stepper, [set = row.set](int value) { set(value); });
    pulls_.push_back([stepper, get = row.get] {
        const QSignalBlocker block(stepper);
        stepper->setValue(get());
    });
    return stepper;
}

void FormRows::showText(QPlainTextEdit* editor, const std::string& text) {
    const QString value = qstring(text);
    // Setting the text would reset the caret and the undo history: only a change made
    // elsewhere replaces it.
    if (editor->toPlainText() == value) return;
    // Silences the editor but not its document, whose `contentsChanged` still lets a
    // `GrowingTextEdit` fit its height to the new text.
    const QSignalBlocker block(editor);
    editor->setPlainText(value);
}

// Being static, it has no list kept from the last call and compares with what it reads back from
// the picker.
void FormRows::showChoices(QComboBox* picker, const std::vector<FormChoice>& choices, const std::string& value) {
    const QSignalBlocker block(picker);
    if (shownChoices(picker) != choices) fillChoices(picker, choices);
    showValue(picker, value);
}

// Leaves the selection wherever Qt puts it while items are added, so callers follow it with
// `showValue` and hold a signal blocker around both.
void FormRows::fillChoices(QComboBox* picker, const std::vector<FormChoice>& choices) {
    picker->clear();
    for (const FormChoice& choice : choices) {
        if (choice.isSeparator) {
            picker->insertSeparator(picker->count());
            continue;
        }
        picker->addItem(choice.label);
        picker->setItemData(picker->count() - 1, qstring(choice.value), valueRole);
    }
}

void FormRows::showValue(QComboBox* picker, const std::string& value) {
    const QString wanted = qstring(value);
    // Finding the value walks every choice: the one shown already is left alone.
    const QVariant current = picker->currentData(valueRole);
    // With no item selected the data is invalid but would read as an empty string; the validity
    // test keeps that from passing for a choice whose value is empty.
    if (current.isValid() && current.toString() == wanted) return;
    // `findData` answers -1 for a value that is not among the choices, and index -1 leaves the
    // picker showing none.
    picker->setCurrentIndex(picker->findData(wanted, valueRole));
}

}  // namespace loomwright
