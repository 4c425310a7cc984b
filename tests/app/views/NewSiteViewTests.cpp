/*
 * Drives the new-site sheet through its named child widgets and checks what a person would see:
 * the starting language and theme, the theme card, when the create button is enabled, and what
 * survives a creation that is called off. The tests build their own fixture, so typed text and
 * scripted answers do not pass from one to the next. Input goes in through the widgets, and
 * results are read back from the widgets or from the sheet's theme, visibility and result.
 */
#include "app/views/NewSiteView.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ScriptedServices.h"
#include "app/widgets/Symbols.h"

namespace loomwright {
namespace {

// Members are built in the order declared and destroyed in reverse, so the sheet goes before the
// model it was given, and the model before the services. The sheet is shown at once because the
// tests check isVisible, which is false for a widget that was never shown.
struct Fixture {
    testing::ScriptedServices services;
    AppModel model{services.services()};
    NewSiteView sheet{model};
    Fixture() { sheet.show(); }
    // Gives null when the sheet has no child of type T with this object name, so the names passed
    // here must match those the view sets, spaces and capitals included.
    template <typename T>
    T* find(const char* name) const {
        return sheet.findChild<T*>(QString::fromUtf8(name));
    }
};

TEST(NewSiteView, startsWithCollectionsInEnglish) {
    Fixture fixture;
    EXPECT_EQ(fixture.sheet.size(), QSize(600, 580));
    EXPECT_EQ(fixture.find<QLineEdit>("Language")->text(), QStringLiteral("en"));
    EXPECT_EQ(fixture.sheet.theme(), SiteTheme::collections);
    EXPECT_EQ(fixture.find<QLabel>("themeLabel")->text(), QStringLiteral("Collections"));
    EXPECT_EQ(fixture.find<QLabel>("themeSymbol")->property(Symbols::propertyName).toString(),
              QStringLiteral("rectangle.grid.1x2"));
    EXPECT_FALSE(fixture.find<QPushButton>("Create Site")->isEnabled());

    QStringList themes;
    for (int index = 0; index < fixture.find<QComboBox>("Theme")->count(); ++index) {
        themes << fixture.find<QComboBox>("Theme")->itemText(index);
    }
    EXPECT_EQ(themes, (QStringList{"Alto", "Collections", "Headline", "Issues", "Journal", "Research"}));
}

TEST(NewSiteView, theCardFollowsTheChosenTheme) {
    Fixture fixture;
    // Index 5 is the last of the six names listed in the test above, counting from Alto at 0.
    fixture.find<QComboBox>("Theme")->setCurrentIndex(5);
    EXPECT_EQ(fixture.sheet.theme(), SiteTheme::research);
    EXPECT_EQ(fixture.find<QLabel>("themeLabel")->text(), QStringLiteral("Research"));
    EXPECT_EQ(fixture.find<QLabel>("themeSymbol")->property(Symbols::propertyName).toString(),
              QStringLiteral("doc.text.magnifyingglass"));
    EXPECT_EQ(fixture.find<QLabel>("themeDescription")->text(),
              QStringLiteral("A quiet, serif-led reading list for evidence, essays and long-form articles."));
}

TEST(NewSiteView, createSiteNeedsANameBeyondWhiteSpace) {
    // The third row mixes a no-break space, a tab and a plain space, so a check for the plain
    // space alone would wrongly enable the button.
    const struct {
        const char16_t* name;
        bool enabled;
    } rows[] = {{u"", false}, {u"   ", false}, {u"\u00a0\t ", false}, {u"  Field Notes ", true}};
    Fixture fixture;
    for (const auto& row : rows) {
        SCOPED_TRACE(QString::fromUtf16(row.name).toStdString());
        fixture.find<QLineEdit>("Site name")->setText(QString::fromUtf16(row.name));
        EXPECT_EQ(fixture.find<QPushButton>("Create Site")->isEnabled(), row.enabled);
    }
    // The loop ends on a valid name, so a blank one is put back before Return is pressed. The
    // sheet staying open shows that the key does not get round the disabled button.
    fixture.find<QLineEdit>("Site name")->setText(QStringLiteral("   "));
    QTest::keyClick(fixture.find<QLineEdit>("Site name"), Qt::Key_Return);
    EXPECT_TRUE(fixture.sheet.isVisible());
}

TEST(NewSiteView, aCreationThatDoesNotHappenKeepsEverythingTyped) {
    Fixture fixture;
    // The person cancels the choice of the project's place, if they are asked for it.
    fixture.services.interaction->savePanelAnswers.push_back(std::nullopt);
    // The outer spaces are deliberate: if the trimmed name were written back to the field, the
    // comparison after the click would fail.
    fixture.find<QLineEdit>("Site name")->setText(QStringLiteral(" Field Notes "));
    fixture.find<QPlainTextEdit>("Description")->setPlainText(QStringLiteral("Notes from the field"));
    fixture.find<QLineEdit>("Public address")->setText(QStringLiteral("https://notes.example"));
    // Alto differs from the starting theme, Collections, so a sheet that reset itself would be
    // noticed.
    fixture.find<QComboBox>("Theme")->setCurrentIndex(0);
    fixture.find<QPushButton>("Create Site")->click();
    EXPECT_TRUE(fixture.sheet.isVisible());
    // An accepted dialog would report 1 here.
    EXPECT_EQ(fixture.sheet.result(), 0);
    EXPECT_EQ(fixture.find<QLineEdit>("Site name")->text(), QStringLiteral(" Field Notes "));
    EXPECT_EQ(fixture.find<QPlainTextEdit>("Description")->toPlainText(), QStringLiteral("Notes from the field"));
    EXPECT_EQ(fixture.find<QLineEdit>("Public address")->text(), QStringLiteral("https://notes.example"));
    EXPECT_EQ(fixture.sheet.theme(), SiteTheme::alto);

    fixture.find<QPushButton>("Cancel")->click();
    EXPECT_FALSE(fixture.sheet.isVisible());
}

}  // namespace
}  // namespace loomwright
