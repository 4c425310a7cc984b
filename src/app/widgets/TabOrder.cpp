/*
 * Works out the order in which the widgets under a root are shown and moves the keyboard along it.
 * The list comes from walking the widget tree: a shown widget is added, then its children as its
 * splitter or layout arranges them. Walk filters the application's key presses and hands those it
 * claims to move, which builds the list afresh, so widgets added, hidden or disabled since the
 * last key count at once. Stops are picked from the list afterwards, because a widget that is no
 * stop can still mark where the keyboard is.
 */
#include "app/widgets/TabOrder.h"

#include <algorithm>
#include <tuple>

#include <QApplication>
#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTextEdit>
#include <QWidget>

namespace loomwright::TabOrder {
namespace {

// The items of `layout` in the order it shows them.
std::vector<QLayoutItem*> itemsInOrder(QLayout& layout) {
    // Row, column and item. A layout that is neither grid nor form keeps the index as its row, so
    // sorting leaves its order alone.
    std::vector<std::tuple<int, int, QLayoutItem*>> placed;
    for (int index = 0; index < layout.count(); ++index) {
        int row = index, column = 0;
        if (auto* grid = qobject_cast<QGridLayout*>(&layout)) {
            int rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        } else if (auto* form = qobject_cast<QFormLayout*>(&layout)) {
            QFormLayout::ItemRole role{};
            form->getItemPosition(index, &row, &role);
            column = role == QFormLayout::FieldRole ? 1 : 0;
        }
        placed.emplace_back(row, column, layout.itemAt(index));
    }
    // Only row and column are compared, so items sharing a cell keep the layout's order. Grid
    // items added at (1,0), (0,1), (0,0) come out as (0,0), (0,1), (1,0).
    std::ranges::stable_sort(placed, {}, [](const auto& item) { return std::pair(std::get<0>(item), std::get<1>(item)); });
    std::vector<QLayoutItem*> items;
    for (const auto& item : placed) items.push_back(std::get<2>(item));
    // A box layout numbers its items the same way whatever its direction, so the two reversed
    // directions are turned round here.
    auto* box = qobject_cast<QBoxLayout*>(&layout);
    if (box && (box->direction() == QBoxLayout::RightToLeft || box->direction() == QBoxLayout::BottomToTop))
        std::ranges::reverse(items);
    return items;
}

void addLaidOut(QLayout& layout, std::vector<QWidget*>& children) {
    for (QLayoutItem* item : itemsInOrder(layout)) {
        if (QWidget* widget = item->widget()) children.push_back(widget);
        else if (QLayout* inner = item->layout()) addLaidOut(*inner, children);
    }
}

// The child widgets of `parent` in the order it shows them.
std::vector<QWidget*> childrenInOrder(QWidget& parent) {
    std::vector<QWidget*> children;
    if (auto* split = qobject_cast<QSplitter*>(&parent)) {
        for (int index = 0; index < split->count(); ++index) children.push_back(split->widget(index));
    } else if (parent.layout()) {
        addLaidOut(*parent.layout(), children);
    }
    // The search keeps a child already placed from being listed twice; windows parented here, such
    // as dialogs, stay out.
    for (QObject* child : parent.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !widget->isWindow() && std::ranges::find(children, widget) == children.end())
            children.push_back(widget);
    }
    return children;
}

// `widget` and the shown widgets under it, each before its children, in the order shown.
void addShown(QWidget& widget, std::vector<QWidget*>& shown) {
    if (!widget.isVisible()) return;
    shown.push_back(&widget);
    for (QWidget* child : childrenInOrder(widget)) {
        if (child->parentWidget() == &widget) addShown(*child, shown);
    }
}

bool isStop(const QWidget& widget) {
    return widget.isEnabled() && (widget.focusPolicy() & Qt::TabFocus) && !widget.focusProxy();
}

// Moves the keyboard from `from` to the next or previous stop of `root`, round.
bool move(QWidget& root, QWidget* from, bool forward) {
    std::vector<QWidget*> shown;
    addShown(root, shown);
    const auto count = std::ptrdiff_t(shown.size());
    if (count == 0) return false;
    // Where the keyboard is: the widget that has it, or the nearest one around it shown here.
    std::ptrdiff_t at = -1;
    for (QWidget* place = from; place && at < 0; place = place->parentWidget()) {
        const auto found = std::ranges::find(shown, place);
        if (found != shown.end()) at = found - shown.begin();
    }
    // With no place found, the first step forward wraps to index 0 and the first step back to the
    // last index.
    if (at < 0) at = forward ? count - 1 : 0;
    for (std::ptrdiff_t step = 1; step <= count; ++step) {
        // The second remainder is needed because % keeps the sign: of 5 widgets, 3 steps back from
        // index 1 give -2, then 3.
        QWidget* next = shown[std::size_t(((at + (forward ? step : -step)) % count + count) % count)];
        if (next == from || !isStop(*next)) continue;
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

// Walks the stops of its parent on the keys that move the keyboard.
class Walk final : public QObject {
public:
    explicit Walk(QWidget& root) : QObject(&root), root_(root) { qApp->installEventFilter(this); }
    ~Walk() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) return false;
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (modifiers & ~(Qt::ShiftModifier | Qt::ControlModifier)) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != root_.window() || !root_.isAncestorOf(widget)) return false;
        // Qt offers an ignored key press to the parent widgets in turn, and this filter sees each
        // offer. Only the one to the focus widget counts, so a Tab left to a text area does not
        // move the keyboard on its way up.
        if (widget != widget->window()->focusWidget()) return false;
        const bool backward = key->key() == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier);
        if (!backward && !(modifiers & Qt::ControlModifier) && keepsTab(*widget)) return false;
        // The key is consumed even when move finds no other stop, so Qt's own tab order does not
        // act on it.
        move(root_, widget, !backward);
        return true;
    }

private:
    QWidget& root_;
};

}  // namespace

std::vector<QWidget*> stops(QWidget& root) {
    std::vector<QWidget*> shown;
    addShown(root, shown);
    std::erase_if(shown, [&root](QWidget* widget) { return widget->window() != root.window() || !isStop(*widget); });
    return shown;
}

bool keepsTab(const QWidget& widget) {
    if (auto* text = qobject_cast<const QPlainTextEdit*>(&widget)) return !text->isReadOnly() && !text->tabChangesFocus();
    if (auto* text = qobject_cast<const QTextEdit*>(&widget)) return !text->isReadOnly() && !text->tabChangesFocus();
    return false;
}

void walkInOrder(QWidget& root) { new Walk(root); }

}  // namespace loomwright::TabOrder
