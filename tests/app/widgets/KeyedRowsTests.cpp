/*
 * Tests two helpers that keep widgets in step with data. KeyedRows matches the rows of a layout to
 * a list of keys, reusing the widget of a key that stays; FormRows ties a field to a getter and a
 * setter.
 */
#include "app/widgets/KeyedRows.h"

#include <map>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/widgets/FormRows.h"

namespace loomwright {
namespace {

// Records how often each key's row is made and the last place it was told. The layout and both
// maps are declared before the rows, which use them.
struct Fixture {
    QWidget list;
    QVBoxLayout* layout = new QVBoxLayout(&list);
    std::map<QString, int> made;
    std::map<QString, std::pair<int, int>> places;
    // The 1 is the layout index where the rows begin, leaving index 0 to the header.
    KeyedRows rows{layout, 1, [this](const QString& key) {
                       ++made[key];
                       auto* row = new QLabel(key, &list);
                       return KeyedRows::Row{row, [this, key](int index, int count) { places[key] = {index, count}; }};
                   }};

    Fixture() { layout->addWidget(new QLabel(QStringLiteral("header"), &list)); }

    QStringList order() const {
        QStringList keys;
        for (int index = 1; index < layout->count(); ++index)
            keys << static_cast<QLabel*>(layout->itemAt(index)->widget())->text();
        return keys;
    }
};

TEST(KeyedRows, keepsMovesMakesAndRemovesRowsByKey) {
    Fixture fixture;
    fixture.rows.show({"a", "b", "c"});
    QPointer<QWidget> b = fixture.rows.widget("b");
    QPointer<QWidget> c = fixture.rows.widget("c");
    // Drops a, makes d, and moves b from index 1 to index 2 of 3, which its callback is told. The
    // widgets of b and c must be the same objects as before.
    fixture.rows.show({"c", "d", "b"});
    EXPECT_EQ(fixture.order(), (QStringList{"c", "d", "b"}));
    EXPECT_EQ(fixture.rows.widget("b"), b.data());
    EXPECT_EQ(fixture.rows.widget("c"), c.data());
    EXPECT_EQ(fixture.rows.widget("a"), nullptr);
    EXPECT_EQ(fixture.made["b"], 1);
    EXPECT_EQ(fixture.made["d"], 1);
    EXPECT_EQ(fixture.places["b"], (std::pair<int, int>{2, 3}));
    fixture.rows.show({});
    // The pointer clears itself when its widget is deleted, so this shows the row is gone and not
    // just hidden.
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(fixture.order(), QStringList{});
}

TEST(FormRows, showsTheModelsValueWithoutEchoingItAndWritesTheTypedOne) {
    QWidget form;
    FormRows rows(&form);
    std::string stored = "start";
    int writes = 0;
    QLineEdit* field = rows.text({"field", [&] { return stored; }, [&](const std::string& text) {
                                      stored = text;
                                      ++writes;
                                  }});
    EXPECT_EQ(field->text(), QStringLiteral("start"));
    stored = "from elsewhere";
    rows.refresh();
    EXPECT_EQ(field->text(), QStringLiteral("from elsewhere"));
    EXPECT_EQ(writes, 0);
    // Position 4 is just after "from", so the typed X gives "fromX elsewhere" and exactly one
    // write.
    field->setCursorPosition(4);
    QTest::keyClicks(field, QStringLiteral("X"));
    EXPECT_EQ(stored, "fromX elsewhere");
    EXPECT_EQ(writes, 1);
}

}  // namespace
}  // namespace loomwright
