/*
 * Drives the areas of the theme studio through their own widgets, with key presses and clicks, and
 * checks both what reaches the model's site and what the widgets then show. Most tests build a
 * fixture, which shapes a site, writes it to a temporary project, hands it to the model and only
 * then builds the studio on one area. An edit travels from a widget to the model and is read back
 * from the site, while a command called on the model has to travel the other way and refresh the
 * widgets. Typing needs the field focused and the events processed first, which the typing helpers
 * take care of. The later tests lean on undo history, since a field that is refilled when it
 * should not be loses its cursor and history, and one that is not refilled when it should be keeps
 * another theme's typing.
 */
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include <QApplication>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include "app/design/BrandArea.h"
#include "app/design/CodeArea.h"
#include "app/design/ColorsArea.h"
#include "app/design/FontSizeControl.h"
#include "app/design/HexColorControl.h"
#include "app/design/IdentityRow.h"
#include "app/design/PaletteCard.h"
#include "app/design/ThemeMiniature.h"
#include "app/design/ThemesArea.h"
#include "app/design/ThemeStudioView.h"
#include "app/design/ThemeTextEditor.h"
#include "app/design/TypographyArea.h"
#include "app/design/VisualSectionPicker.h"
#include "app/model/AppModel.h"
#include "app/support/DrawnContrast.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "app/widgets/BraeDisclosureStyle.h"
#include "app/widgets/ElidingLabel.h"
#include "app/widgets/QtText.h"
#include "app/widgets/Symbols.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedServices;

// A studio over a written project, shown offscreen on one area.
struct Fixture {
    // The order of these members matters: the model is built from the services, and the studio
    // holds on to the model. They are destroyed in reverse, so the studio goes first while the
    // model it listens to still exists, and the services go last.
    ScriptedServices services;
    testing::TemporaryFolder folder;
    AppModel model{services.services()};
    std::unique_ptr<ThemeStudioView> studio;

    // The shaping function changes the site before it is written and before the studio exists, so
    // the widgets meet the wanted values when they are first filled and not as a later change. It
    // may be left out, in which case the empty function is skipped.
    explicit Fixture(ThemeStudioArea area, const std::function<void(LoomwrightSite&)>& shape = {}) {
        LoomwrightSite site = testing::siteWith("Harbour Notes", {testing::entryNamed("A")});
        if (shape) shape(site);
        const fs::path project = folder.path() / "Notes.loomwright";
        // The model gets the site that writing the project returned, not the local one that was
        // shaped, so the tests start from a site that belongs to the project on disk.
        model.setSite(testing::writeProject(project, site));
        model.setProjectURL(project);
        studio = std::make_unique<ThemeStudioView>(model, [] {});
        studio->resize(1180, 760);
        studio->show();
        studio->setStudioArea(area);
    }

    // Dereferences the model's site without a check, so it is only usable once the constructor has
    // set one. The tests call it afresh after each command and do not keep the reference across
    // changes.
    const LoomwrightSite& site() const { return *model.site(); }
    ColorsArea& colors() const { return *studio->colorsArea(); }
    TypographyArea& typography() const { return *studio->typographyArea(); }
    BrandArea& brand() const { return *studio->brandArea(); }
    ThemesArea& themes() const { return *studio->themesArea(); }
    CodeArea& code() const { return *studio->codeArea(); }
    ThemeTextEditor& wording() const { return *studio->wordingArea(); }
};

// Selects the old text so that the first key replaces it. Events are processed before the
// selection, so that whatever the field does on gaining focus is over by then. An empty text types
// nothing and leaves the old text selected, ready for one Backspace to delete it.
void typeInto(QLineEdit* field, const QString& text) {
    field->setFocus();
    QApplication::processEvents();
    field->selectAll();
    QTest::keyClicks(field, text);
}

// A line edit finishes its editing when it loses focus as well as on Return, so this is the second
// way to commit what was typed.
void leave(QLineEdit* field) {
    field->clearFocus();
    QApplication::processEvents();
}

// Gives null when no card stands for the palette. The callers use the result unchecked, which
// holds because the palettes they ask for are expected to have a card each.
PaletteCard* card(ColorsArea& area, SitePalette palette) {
    for (PaletteCard* card : area.paletteCards())
        if (card->sitePalette() == palette) return card;
    return nullptr;
}

TEST(ColorsArea, AccentFieldCommitsValidHexUpperCasedAndPutsTheStoredValueBackOtherwise) {
    Fixture fixture(ThemeStudioArea::colors, [](LoomwrightSite& site) { site.accentColor = "#1473E6"; });
    QLineEdit* field = fixture.colors().accentControl()->field();

    // Typed in lower case and committed with Return: the site and the field both end up with the
    // upper-case form, and the field keeps its focus so that editing can go on.
    typeInto(field, QStringLiteral("#a23b3b"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(fixture.site().accentColor, "#A23B3B");
    EXPECT_EQ(field->text(), QStringLiteral("#A23B3B"));
    EXPECT_TRUE(field->hasFocus());

    // Here the commit comes from losing focus, and the blanks around the value are trimmed before
    // it is judged, so "  #18794e  " is stored as "#18794E".
    typeInto(field, QStringLiteral("  #18794e  "));
    leave(field);
    EXPECT_EQ(fixture.site().accentColor, "#18794E");

    // Each text breaks one part of the rule of a hash sign and exactly six hex digits: no hash,
    // three digits, eight digits, and a G that is no hex digit. The site keeps the last valid
    // value and the field goes back to it, although Return leaves the focus where it is.
    for (const char* invalid : {"18794E", "#FFF", "#1473E6FF", "#12345G"}) {
        SCOPED_TRACE(invalid);
        typeInto(field, QString::fromLatin1(invalid));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(fixture.site().accentColor, "#18794E");
        EXPECT_EQ(field->text(), QStringLiteral("#18794E"));
    }
}

TEST(ColorsArea, LeavingTheAccentFieldAsItWasIsNoChangeOfTheSite) {
    // Stored in lower case: committing the untouched text would upper-case it.
    Fixture fixture(ThemeStudioArea::colors, [](LoomwrightSite& site) { site.accentColor = "#1473e6"; });
    QLineEdit* field = fixture.colors().accentControl()->field();
    // The spy is made after the fixture, so the changes that setting up the site causes are not
    // counted.
    QSignalSpy changes(&fixture.model, &AppModel::siteChanged);

    field->setFocus();
    QApplication::processEvents();
    QTest::keyClick(field, Qt::Key_Return);
    leave(field);
    // Trimmed and upper-cased this equals the stored "#1473e6" in upper case, so it is the same
    // colour and must not be written. The field then returns to the lower-case text the site
    // holds, not to what was typed.
    typeInto(field, QStringLiteral(" #1473E6"));
    QTest::keyClick(field, Qt::Key_Return);
    leave(field);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(fixture.site().accentColor, "#1473e6");
    EXPECT_EQ(field->text(), QStringLiteral("#1473e6"));
}

TEST(ColorsArea, AStudioWindowClosedWhileTheAccentFieldHoldsAnEditKeepsTheEditAndHearsNoMore) {
    Fixture fixture(ThemeStudioArea::colors, [](LoomwrightSite& site) { site.accentColor = "#1473E6"; });
    // No Return follows, so the edit is still pending in the field when the studio is destroyed.
    typeInto(fixture.colors().accentControl()->field(), QStringLiteral("#6750a4"));
    // The window hides as it goes and the field commits: the change reaches a model whose
    // studio is half gone, which must no longer hear of it.
    fixture.studio.reset();
    // The pending "#6750a4" was committed while the window went away, in the same upper-case form
    // an ordinary commit gives.
    EXPECT_EQ(fixture.site().accentColor, "#6750A4");
    // A second change with the studio wholly gone: a connection that outlived the view would now
    // call into destroyed widgets.
    fixture.model.applyAccentColor("#202124");
    EXPECT_EQ(fixture.site().accentColor, "#202124");
}

TEST(ColorsArea, AnOutsideChangeReachesTheAccentFieldOnlyWhileItHasNoFocus) {
    Fixture fixture(ThemeStudioArea::colors);
    QLineEdit* field = fixture.colors().accentControl()->field();
    // An unfinished value, too short to commit, stands in the field while the model changes
    // underneath it. Refreshing the field at that moment would wipe out what the user is typing.
    typeInto(field, QStringLiteral("#12"));
    fixture.model.applyAccentColor("#6750A4");
    EXPECT_EQ(field->text(), QStringLiteral("#12"));
    EXPECT_TRUE(field->hasFocus());
    // Leaving with the half-typed text puts back the value stored meanwhile.
    leave(field);
    EXPECT_EQ(field->text(), QStringLiteral("#6750A4"));
    // With the focus gone, a change made through the model shows in the field at once.
    fixture.model.applyAccentColor("#202124");
    EXPECT_EQ(field->text(), QStringLiteral("#202124"));
}

TEST(ColorsArea, TheWellStoresEachColourPickedAndCancelPutsBackTheOpeningOne) {
    Fixture fixture(ThemeStudioArea::colors, [](LoomwrightSite& site) { site.accentColor = "#1473e6"; });
    HexColorControl* control = fixture.colors().accentControl();
    control->well()->click();
    QColorDialog* dialog = control->colorDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->currentColor(), QColor(0x14, 0x73, 0xE6));
    // Changing the dialog's current colour is enough to store it, before the dialog is accepted,
    // so the site can be seen in the new colour while the dialog is open.
    dialog->setCurrentColor(QColor(0xA2, 0x3B, 0x3B));
    EXPECT_EQ(fixture.site().accentColor, "#A23B3B");
    EXPECT_EQ(control->field()->text(), QStringLiteral("#A23B3B"));
    // Cancelling has to bring back the very text stored before the dialog opened. Writing the
    // opening colour anew from its red, green and blue would give "#1473E6" and lose the lower
    // case.
    dialog->reject();
    EXPECT_EQ(fixture.site().accentColor, "#1473e6");
    EXPECT_EQ(control->field()->text(), QStringLiteral("#1473e6"));

    // A second round on the same control shows that the well opens a dialog again after a
    // cancelled one, and that accepting keeps the last colour picked.
    control->well()->click();
    ASSERT_TRUE(control->colorDialog());
    control->colorDialog()->setCurrentColor(QColor(0x18, 0x79, 0x4E));
    control->colorDialog()->accept();
    EXPECT_EQ(fixture.site().accentColor, "#18794E");
}

TEST(ColorsArea, PresetSwatchesSetTheAccentAndMarkTheOneThatMatchesUpperCased) {
    // The marked column is the index of the swatch expected to carry the mark, and -1 stands for
    // none, as no index equals it. "#1473e6" matches the first swatch once upper-cased, while
    // "1473E6" without its hash matches nothing.
    const struct {
        const char* stored;
        int marked;
    } rows[] = {{"#1473e6", 0}, {"#A23B3B", 2}, {"1473E6", -1}, {"#123456", -1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        Fixture fixture(ThemeStudioArea::colors, [&](LoomwrightSite& site) { site.accentColor = row.stored; });
        const auto& swatches = fixture.colors().accentSwatches();
        ASSERT_EQ(swatches.size(), 6u);
        for (int index = 0; index < 6; ++index) EXPECT_EQ(swatches[std::size_t(index)]->isMarked(), index == row.marked);
    }
    // A fresh fixture for the click, apart from the table above. The swatch's tooltip is the value
    // it sets, so site, mark and field can all be checked against the same text.
    Fixture fixture(ThemeStudioArea::colors);
    AccentPresetSwatch* purple = fixture.colors().accentSwatches()[1];
    EXPECT_EQ(purple->toolTip(), QStringLiteral("#6750A4"));
    purple->click();
    EXPECT_EQ(fixture.site().accentColor, "#6750A4");
    EXPECT_TRUE(purple->isMarked());
    EXPECT_EQ(fixture.colors().accentControl()->field()->text(), QStringLiteral("#6750A4"));
}

TEST(ColorsArea, PaletteCardsMarkTheResolvedPaletteAndChoosingOneDropsCustomColours) {
    Fixture fixture(ThemeStudioArea::colors, [](LoomwrightSite& site) {
        site.palette = SitePalette::paper;
        // The palette and the custom colours are both set on purpose: the card of the palette
        // stays selected although other colours are in force on top of it.
        site.customColors = SiteColors{"#111111", "#222222", "#333333", "#444444", "#555555"};
    });
    ColorsArea& area = fixture.colors();
    ASSERT_EQ(area.paletteCards().size(), 5u);
    EXPECT_TRUE(card(area, SitePalette::paper)->isSelected());
    EXPECT_EQ(card(area, SitePalette::paper)->toolTip(), QStringLiteral("Warm paper and editorial ink."));
    // The checks ask for isHidden, which tells whether the widget itself was hidden, whatever its
    // parents do. The box of custom colours and the Customize button take turns: one is hidden
    // exactly when the other is not.
    EXPECT_FALSE(area.customColorsBox()->isHidden());
    EXPECT_TRUE(area.customizeButton()->isHidden());

    // Choosing a card stores the palette and removes the custom colours in the same step. If they
    // stayed, they would go on covering the palette just chosen.
    card(area, SitePalette::midnight)->click();
    EXPECT_EQ(fixture.site().palette, SitePalette::midnight);
    EXPECT_FALSE(fixture.site().customColors);
    EXPECT_TRUE(card(area, SitePalette::midnight)->isSelected());
    EXPECT_FALSE(card(area, SitePalette::paper)->isSelected());
    EXPECT_TRUE(area.customColorsBox()->isHidden());
    EXPECT_FALSE(area.customizeButton()->isHidden());
}

TEST(ColorsArea, CustomizeCopiesThePaletteAndEachRowChangesOnlyItsOwnColour) {
    Fixture fixture(ThemeStudioArea::colors, [](LoomwrightSite& site) { site.palette = SitePalette::paper; });
    ColorsArea& area = fixture.colors();
    // Customizing starts from a copy of the palette's five colours, so the site's colours are the
    // same just after the click as before it, and each can then be changed on its own.
    area.customizeButton()->click();
    ASSERT_TRUE(fixture.site().customColors);
    EXPECT_EQ(*fixture.site().customColors, (SiteColors{"#F9F7F3", "#FFFDF8", "#171717", "#69645D", "#D8D3CA"}));
    const QStringList shown = {"#F9F7F3", "#FFFDF8", "#171717", "#69645D", "#D8D3CA"};
    for (std::size_t row = 0; row < 5; ++row) EXPECT_EQ(area.customColorControls()[row]->field()->text(), shown[int(row)]);
    EXPECT_EQ(area.customColorControls()[2]->accessibleName(), QStringLiteral("Text"));

    // Only the third of the five values may differ afterwards, "#171717" becoming "#000000". The
    // whole set is compared, so a row that writes into a neighbour's place shows up as well.
    QLineEdit* text = area.customColorControls()[2]->field();
    typeInto(text, QStringLiteral("#000000"));
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(*fixture.site().customColors, (SiteColors{"#F9F7F3", "#FFFDF8", "#000000", "#69645D", "#D8D3CA"}));

    // Dropping the copy is enough to go back, since customizing never touched the stored palette.
    area.usePaletteColorsButton()->click();
    EXPECT_FALSE(fixture.site().customColors);
    EXPECT_EQ(fixture.site().palette, SitePalette::paper);
}

TEST(ColorsArea, AStoredColourThatIsNotHexShowsItsTextBesideTheDefaultWell) {
    Fixture fixture(ThemeStudioArea::colors, [](LoomwrightSite& site) {
        site.customColors = SiteColors{"", "blue", "#333333", "#444444", "#555555"};
    });
    const auto& rows = fixture.colors().customColorControls();
    EXPECT_EQ(rows[0]->field()->text(), QString());
    EXPECT_EQ(rows[1]->field()->text(), QStringLiteral("blue"));
    // The field keeps the stored word "blue" for the user to see and correct, while the colour
    // read from the row's hex is the default #1473E6, because the word itself cannot be turned
    // into one.
    EXPECT_EQ(colorFromBraeHex(rows[1]->hex()), QColor(0x14, 0x73, 0xE6));
}

TEST(TypographyArea, RowsShowTheResolvedValuesAndSizesAreClampedByTheCommands) {
    Fixture fixture(ThemeStudioArea::typography, [](LoomwrightSite& site) {
        site.theme = SiteTheme::journal;
        // The scale of 0.5 lies below the range the row offers, so the test can tell what is shown
        // from what is stored.
        site.headingScale = 0.5;
    });
    TypographyArea& area = fixture.typography();
    FontSizeControl* title = area.sizeControl(QStringLiteral("Title size"));
    ASSERT_TRUE(title);
    // The row shows the scale as a percentage held to its lower limit, 0.75 as "75", with the
    // slider at its least value. Showing it must not write it: the site still holds 0.5
    // afterwards.
    EXPECT_EQ(title->field()->text(), QStringLiteral("75"));
    EXPECT_EQ(title->slider()->value(), title->slider()->minimum());
    // Fifteen steps of 0.05 lead from 0.75 up to 1.5, which is also where the typed 200 percent
    // ends up below.
    EXPECT_EQ(title->slider()->maximum(), 15);
    EXPECT_EQ(fixture.site().headingScale, 0.5);
    // The site title's row shows the resolved size rounded to the nearest whole number.
    EXPECT_EQ(area.sizeControl(QStringLiteral("Site title size"))->field()->text(),
              QString::number(std::lround(fixture.site().resolvedBrandFontSize())));

    // Values out of range are pulled to the nearest limit instead of being refused: 100 becomes 24
    // for the body, 5 becomes 11 for the footer and 200 percent becomes 1.5 for the title. The
    // values within range go through unchanged, 87 percent as 0.87.
    const struct {
        const char* row;
        const char* typed;
        double stored;
        const char* shown;
    } rows[] = {
        {"Body size", "100", 24, "24"},    {"Footer size", "5", 11, "11"}, {"Title size", "200", 1.5, "150"},
        {"Title size", "87", 0.87, "87"}, {"Navigation size", "15", 15, "15"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        QLineEdit* field = area.sizeControl(QString::fromLatin1(row.row))->field();
        typeInto(field, QString::fromLatin1(row.typed));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(field->text(), QString::fromLatin1(row.shown));
    }
    // The site is read once the whole table has been typed. The title size appears in it twice, so
    // its second entry, 0.87, is the one left.
    EXPECT_EQ(fixture.site().bodyFontSize, 24);
    EXPECT_EQ(fixture.site().footerFontSize, 11);
    EXPECT_DOUBLE_EQ(*fixture.site().headingScale, 0.87);
    EXPECT_EQ(fixture.site().navigationFontSize, 15);

    // The slider steps the scale by 0.05.
    title->slider()->setValue(5);
    EXPECT_DOUBLE_EQ(*fixture.site().headingScale, 1.0);
    EXPECT_EQ(title->field()->text(), QStringLiteral("100"));
}

TEST(TypographyArea, FontAndWidthPickersFollowTheThemeAndStoreAChoiceExplicitly) {
    Fixture fixture(ThemeStudioArea::typography, [](LoomwrightSite& site) {
        site.theme = SiteTheme::research;
        site.headingFont = SiteFontStyle::lora;
        site.bodyFont = SiteFontStyle::inter;
    });
    TypographyArea& area = fixture.typography();
    // The width comes from the research theme. The site title takes the font of the headings,
    // while the menu and the footer take that of the body text.
    EXPECT_EQ(area.picker(QStringLiteral("Reading width"))->currentText(), QStringLiteral("Compact"));
    EXPECT_EQ(area.picker(QStringLiteral("Site title"))->currentText(), QStringLiteral("Lora"));
    EXPECT_EQ(area.picker(QStringLiteral("Menu"))->currentText(), QStringLiteral("Inter"));
    EXPECT_EQ(area.picker(QStringLiteral("Footer"))->currentText(), QStringLiteral("Inter"));
    QComboBox* headings = area.picker(QStringLiteral("Headings"));
    EXPECT_EQ(headings->count(), 17);
    EXPECT_EQ(headings->itemText(11), QStringLiteral("Playfair Display"));

    // The combo box sends this signal for a user's choice, so sending it by hand stands for
    // picking the first entry without opening the list. It does not move the current entry by
    // itself, so the text read afterwards comes from the refresh that follows the change of the
    // site.
    emit headings->activated(0);
    EXPECT_EQ(fixture.site().headingFont, SiteFontStyle::system);
    // The site title still has no font of its own and goes on following the headings, which is why
    // its picker now reads "System" too.
    EXPECT_FALSE(fixture.site().brandFont);
    EXPECT_EQ(area.picker(QStringLiteral("Site title"))->currentText(), QStringLiteral("System"));

    QComboBox* width = area.picker(QStringLiteral("Reading width"));
    // The third entry is "Wide". Once chosen it is stored in the site and takes the place of the
    // width the theme would give.
    emit width->activated(2);
    EXPECT_EQ(fixture.site().contentWidth, SiteContentWidth::wide);
    EXPECT_EQ(width->currentText(), QStringLiteral("Wide"));
}

TEST(TypographyArea, AnyOtherThemeReadsStandardWidth) {
    Fixture fixture(ThemeStudioArea::typography, [](LoomwrightSite& site) { site.theme = SiteTheme::journal; });
    EXPECT_EQ(fixture.typography().picker(QStringLiteral("Reading width"))->currentText(), QStringLiteral("Standard"));
}

// The size rows line up, the title size with its wider percentage field among them: every
// slider starts and ends where the others do, and every field and unit ends on one line, at
// the studio's smallest and its default size.
TEST(TypographyArea, TheSizeRowsLineUp) {
    Fixture fixture(ThemeStudioArea::typography);
    TypographyArea& area = fixture.typography();
    for (const QSize size : {QSize(1180, 760), QSize(1440, 900)}) {
        fixture.studio->resize(size);
        // The new size reaches the rows only when the layout has run, so the events are processed
        // before any edge is measured.
        QApplication::processEvents();
        // Each set gathers one edge from the five rows. Equal edges fall together, so a size of
        // one means that the rows line up. The sets start empty for each window size, as edges of
        // different sizes are not meant to agree.
        std::set<int> sliderLefts, sliderRights, fieldRights, unitRights;
        for (const char* label : {"Site title size", "Title size", "Body size", "Navigation size", "Footer size"}) {
            FontSizeControl* control = area.sizeControl(QString::fromUtf8(label));
            ASSERT_NE(control, nullptr) << label;
            // Positions are taken relative to the area, because each widget's own position is
            // relative to its parent and could not be compared between rows.
            const auto inArea = [&](QWidget* widget) { return QRect(widget->mapTo(&area, QPoint()), widget->size()); };
            sliderLefts.insert(inArea(control->slider()).left());
            sliderRights.insert(inArea(control->slider()).right());
            fieldRights.insert(inArea(control->field()).right());
            unitRights.insert(inArea(control->findChild<QLabel*>(QStringLiteral("font-size-unit"))).right());
        }
        SCOPED_TRACE(std::to_string(size.width()));
        EXPECT_EQ(sliderLefts.size(), 1u);
        EXPECT_EQ(sliderRights.size(), 1u);
        EXPECT_EQ(fieldRights.size(), 1u);
        EXPECT_EQ(unitRights.size(), 1u);
    }
}

// Every titled button the studio shows in each of its areas reads at 4.5:1 or more against
// its face, in a light and a dark scheme: the chosen area in the list, the text buttons in
// the accent ("Use Palette Colors", "Restore All"), in red ("Clear") and the page region
// chosen in the picker among them.
TEST(ThemeStudioView, EveryButtonsTitleReadsInBothSchemes) {
    for (const bool dark : {false, true}) {
        // The scheme is set up before the fixture, so the studio is built under it, and it is
        // destroyed after the fixture, so the studio never outlives it within a round.
        std::unique_ptr<testing::DarkScheme> scheme = dark ? std::make_unique<testing::DarkScheme>() : nullptr;
        Fixture fixture(ThemeStudioArea::themes, [](LoomwrightSite& site) {
            // Custom colours and a head snippet are there to bring up buttons that stay hidden
            // otherwise, such as "Use Palette Colors" and "Clear".
            site.customColors = SiteColors{};
            site.customHeadCode = "<meta name=\"a\" content=\"b\">";
            site.themeTextOverrides = std::map<std::string, std::string>{{"latest", "Newest"}};
        });
        for (const ThemeStudioArea area : allStudioAreas) {
            fixture.studio->setStudioArea(area);
            QApplication::processEvents();
            for (QAbstractButton* button : fixture.studio->findChildren<QAbstractButton*>()) {
                const bool titled = qobject_cast<QPushButton*>(button) || dynamic_cast<DesignSectionTile*>(button);
                // Buttons of the areas not on show, disabled ones and those with only a symbol are
                // passed over. The areas are visited in turn, so a hidden button gets its check
                // when its own area is up.
                if (!titled || !button->isVisible() || !button->isEnabled() || button->text().isEmpty()) continue;
                SCOPED_TRACE(button->text().toStdString() + (dark ? " in the dark scheme" : " in the light scheme"));
                EXPECT_GE(testing::drawnTitleContrast(*button), 4.5);
            }
        }
    }
}

TEST(BrandArea, TheIdentityPickerReadsTheResolvedStyleAndTheHintAsksForAMissingLogo) {
    {
        Fixture fixture(ThemeStudioArea::brand, [](LoomwrightSite& site) {
            site.theme = SiteTheme::journal;
            site.logoURL = "/assets/logo.png";
        });
        BrandArea& area = fixture.brand();
        // The logo is there and the picker reads "Logo", the resolved style for this site, so
        // there is nothing to hint at.
        EXPECT_EQ(area.identityPicker()->currentText(), QStringLiteral("Logo"));
        EXPECT_TRUE(area.logoHint()->isHidden());
        EXPECT_EQ(area.logoRow()->valueLabel()->text(), QStringLiteral("/assets/logo.png"));
        EXPECT_EQ(area.iconRow()->valueLabel()->text(), QStringLiteral("Not set"));
        EXPECT_TRUE(area.iconRow()->removeButton()->isHidden());

        // Without its logo the site resolves to plain text. That needs no logo, so the hint stays
        // hidden even though the logo is now missing.
        fixture.model.removeSiteLogo();
        EXPECT_EQ(area.identityPicker()->currentText(), QStringLiteral("Text"));
        EXPECT_TRUE(area.logoHint()->isHidden());
        EXPECT_EQ(area.logoRow()->valueLabel()->text(), QStringLiteral("Not set"));

        // Choosing the third entry stores a style that does need a logo. The style is kept and not
        // turned back into text, and only now does the hint appear.
        emit area.identityPicker()->activated(2);
        EXPECT_EQ(fixture.site().brandStyle, SiteBrandStyle::logoAndText);
        EXPECT_EQ(area.identityPicker()->currentText(), QStringLiteral("Logo + Text"));
        EXPECT_FALSE(area.logoHint()->isHidden());
    }
    // The first fixture was closed with its block, so its studio is gone before this one opens.
    Fixture fixture(ThemeStudioArea::brand, [](LoomwrightSite& site) { site.iconURL = "/assets/icon.png"; });
    QToolButton* remove = fixture.brand().iconRow()->removeButton();
    EXPECT_FALSE(remove->isHidden());
    EXPECT_EQ(remove->toolTip(), QStringLiteral("Remove Browser icon"));
    remove->click();
    EXPECT_FALSE(fixture.site().iconURL);
    EXPECT_TRUE(fixture.brand().iconRow()->removeButton()->isHidden());
}

// Builds a custom theme from the parts most tests vary. Templates, assets and text overrides keep
// their defaults, and a test that needs them sets them on the result.
SiteCustomTheme customTheme(const char* id, const char* name, SiteTheme base, const char* css) {
    SiteCustomTheme theme;
    theme.id = id;
    theme.name = name;
    theme.baseTheme = base;
    theme.customCSS = css;
    return theme;
}

// Collects the marks over the whole table instead of stopping at the first, so that two marked
// cards, or none, show up as a failed comparison. The result is in the table's order.
std::vector<SiteTheme> markedThemes(ThemesArea& area) {
    std::vector<SiteTheme> marked;
    for (const auto& row : EnumTable<SiteTheme>::cases)
        if (area.themeCard(row.value)->isMarked()) marked.push_back(row.value);
    return marked;
}

TEST(ThemesArea, AnUnsetThemeMarksCollectionsAndShowsNoOwnThemes) {
    Fixture fixture(ThemeStudioArea::themes, [](LoomwrightSite& site) {
        site.theme = std::nullopt;
        site.customThemes = std::vector<SiteCustomTheme>{};
    });
    ThemesArea& area = fixture.themes();
    // A site without a theme is shown as using Collections, so exactly that card carries the mark.
    EXPECT_EQ(markedThemes(area), std::vector{SiteTheme::collections});
    EXPECT_TRUE(area.customThemesSection()->isHidden());
    EXPECT_EQ(area.presetCards().size(), 8u);
    EXPECT_EQ(area.presetCards()[7]->toolTip(), QStringLiteral("Apply Night"));
    // Eight presets are wider than the panel: the strip scrolls, and its scroll bar shows it,
    // below the cards rather than over them.
    QApplication::processEvents();
    QScrollArea* strip = area.presetStrip();
    // A maximum above zero means the cards are wider than the strip's viewport. The viewport must
    // also be at least as tall as a card, or the scroll bar would take its room from the cards.
    EXPECT_GT(strip->horizontalScrollBar()->maximum(), 0);
    EXPECT_TRUE(strip->horizontalScrollBar()->isVisibleTo(strip));
    EXPECT_GE(strip->viewport()->height(), area.presetCards()[0]->height());

    // The last preset is Night. Applying it stores the theme from the preset's settings, and the
    // mark among the theme cards has to follow.
    area.presetCards()[7]->click();
    EXPECT_EQ(fixture.site().theme, settings(SiteDesignPreset::night).theme);
    EXPECT_EQ(markedThemes(area), std::vector{settings(SiteDesignPreset::night).theme});

    area.themeCard(SiteTheme::research)->click();
    EXPECT_EQ(fixture.site().theme, SiteTheme::research);
    EXPECT_EQ(markedThemes(area), std::vector{SiteTheme::research});
}

TEST(ThemesArea, CustomThemeCardsSayTheirBaseAndCodeAndCarryTheMarkWhileActive) {
    Fixture fixture(ThemeStudioArea::themes, [](LoomwrightSite& site) {
        site.theme = SiteTheme::journal;
        site.accentColor = "#A23B3B";
        // The first stylesheet is empty and the second holds two blanks. Only the empty one counts
        // as having no CSS yet, as the text is not trimmed before the card describes it.
        site.customThemes = std::vector{customTheme("one", "Harbour <b>Bold</b>", SiteTheme::alto, ""),
                                        customTheme("two", "Quiet", SiteTheme::alto, "  ")};
        site.activeCustomThemeID = "two";
    });
    ThemesArea& area = fixture.themes();
    ASSERT_EQ(area.customThemeCards().size(), 2u);
    EXPECT_FALSE(area.customThemesSection()->isHidden());
    EXPECT_EQ(area.customThemeCards()[0]->detailLabel()->text(), QStringLiteral("Based on Alto · No custom CSS yet"));
    EXPECT_EQ(area.customThemeCards()[1]->detailLabel()->text(), QStringLiteral("Based on Alto · Custom CSS"));
    EXPECT_EQ(area.customThemeCards()[0]->findChild<QLabel*>(QStringLiteral("theme-card-name"))->textFormat(),
              Qt::PlainText);
    // The site still has Journal as its own theme, yet no built-in card is marked while a custom
    // theme is active, so the user sees a single choice.
    EXPECT_TRUE(markedThemes(area).empty());
    EXPECT_FALSE(area.customThemeCards()[0]->isMarked());
    EXPECT_TRUE(area.customThemeCards()[1]->isMarked());
    // The miniature takes the site's accent, so a custom theme's card shows the colour the site
    // would have with it.
    EXPECT_EQ(area.customThemeCards()[0]->miniature()->accent(), QColor(0xA2, 0x3B, 0x3B));

    area.customThemeCards()[0]->click();
    EXPECT_EQ(fixture.site().activeCustomThemeID, "one");
    EXPECT_TRUE(area.customThemeCards()[0]->isMarked());
    EXPECT_FALSE(area.customThemeCards()[1]->isMarked());

    // Choosing a built-in theme clears the active custom theme, and the mark moves from the custom
    // cards to the built-in one. The custom themes themselves are not removed by it.
    area.themeCard(SiteTheme::headline)->click();
    EXPECT_FALSE(fixture.site().activeCustomThemeID);
    EXPECT_EQ(markedThemes(area), std::vector{SiteTheme::headline});
    EXPECT_FALSE(area.customThemeCards()[0]->isMarked());

    // An accent changed in the model reaches the miniatures of cards already built, including
    // those of themes not in use.
    fixture.model.applyAccentColor("#18794E");
    EXPECT_EQ(area.themeCard(SiteTheme::alto)->miniature()->accent(), QColor(0x18, 0x79, 0x4E));
}

TEST(ThemeMiniature, IsDrawnFromItsTableOnAWhiteCardWithTheAccentBar) {
    const QColor accent(0xC4, 0x5A, 0x17);
    const QColor grey(222, 222, 222);
    // Allows three levels of difference in each channel, so slight blending at the edges does not
    // fail the comparison while a wrong colour still does.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
               std::abs(a.blue() - b.blue()) <= 3;
    };
    for (const auto& row : EnumTable<SiteTheme>::cases) {
        SCOPED_TRACE(row.raw);
        ThemeMiniature miniature(row.value, accent);
        QImage image(ThemeMiniature::cardWidth, ThemeMiniature::cardHeight, QImage::Format_ARGB32);
        // The image starts out black, so a pixel the miniature leaves untouched cannot pass for
        // the white card.
        image.fill(Qt::black);
        miniature.render(&image);
        const QRectF bar = ThemeMiniature::accentBar(row.value);
        // Issues is the one theme with a bar of 40, and the others have 24. The sampling point
        // past the bar is worked out from its right edge, so it fits both widths.
        EXPECT_EQ(bar.width(), row.value == SiteTheme::issues ? 40 : 24);
        EXPECT_TRUE(near(image.pixelColor(bar.center().toPoint()), accent));
        // Past the bar's end and between the rows, the card is white whatever the site's palette.
        EXPECT_TRUE(near(image.pixelColor(int(bar.right()) + 3, 10), Qt::white));
        EXPECT_TRUE(near(image.pixelColor(36, 14), Qt::white));
        for (const QRectF& block : ThemeMiniature::blocks(row.value)) {
            // Some blocks run past the lower edge of the card, so only the visible part is
            // sampled, kept two pixels clear of that edge. Journal's last block spans 35 to 59, is
            // cut to 35 to 52 and is sampled in the middle of that.
            const QRectF shown = block.intersected(QRectF(0, 0, 72, 54).adjusted(0, 0, 0, -2));
            if (shown.height() < 2) continue;
            EXPECT_TRUE(near(image.pixelColor(shown.center().toPoint()), grey)) << block.x() << "," << block.y();
        }
    }
    // Research keeps its fixed widths; everything else reaches the column's edge at 64.
    for (const QRectF& block : ThemeMiniature::blocks(SiteTheme::research)) EXPECT_LT(block.right(), 64);
    // Alto's last block ends at 58, below the card's height of 54, so the drawing is cut off on
    // purpose. Journal's last block starts at 50 and is 14 wide, which brings it to the column's
    // edge at 64.
    EXPECT_EQ(ThemeMiniature::blocks(SiteTheme::alto).back().bottom(), 58);
    EXPECT_EQ(ThemeMiniature::blocks(SiteTheme::journal).back(), QRectF(50, 35, 14, 24));
    EXPECT_EQ(ThemeMiniature::blocks(SiteTheme::collections)[0].width(), 26.5);
}

TEST(CodeArea, SnippetsWriteThroughAtEveryKeystrokeAndOnlyEmptyTextRemovesThem) {
    Fixture fixture(ThemeStudioArea::code);
    CodeArea& area = fixture.code();
    QPlainTextEdit* head = area.headEditor();
    EXPECT_EQ(head->placeholderText(), QStringLiteral("<script>…</script>"));
    EXPECT_TRUE(area.headClearButton()->isHidden());

    head->setFocus();
    QApplication::processEvents();
    // Each key is written to the site and the site's change comes back to the editor. The cursor
    // at 6, after the six characters, and the undo history show that the editor was not refilled
    // on the way, since setting its text anew would reset both.
    QTest::keyClicks(head, QStringLiteral("<meta>"));
    EXPECT_EQ(fixture.site().customHeadCode, "<meta>");
    EXPECT_TRUE(head->hasFocus());
    EXPECT_EQ(head->textCursor().position(), 6);
    EXPECT_TRUE(head->document()->isUndoAvailable());
    EXPECT_FALSE(area.headClearButton()->isHidden());

    area.headClearButton()->click();
    EXPECT_FALSE(fixture.site().customHeadCode);
    EXPECT_TRUE(head->toPlainText().isEmpty());
    EXPECT_TRUE(area.headClearButton()->isHidden());

    QPlainTextEdit* footer = area.footerEditor();
    footer->setFocus();
    // A single line break is stored as it is, because blank text is not the same as empty text
    // here. Only when Backspace has emptied the editor does the snippet go back to being absent.
    QTest::keyClick(footer, Qt::Key_Return);
    EXPECT_EQ(fixture.site().customFooterCode, "\n");
    EXPECT_FALSE(area.footerClearButton()->isHidden());
    QTest::keyClick(footer, Qt::Key_Backspace);
    EXPECT_FALSE(fixture.site().customFooterCode);

    // Another theme leaves the snippets alone.
    QTest::keyClicks(footer, QStringLiteral("x"));
    fixture.model.applyTheme(SiteTheme::research);
    EXPECT_EQ(fixture.site().customFooterCode, "x");
    EXPECT_EQ(footer->toPlainText(), QStringLiteral("x"));
}

TEST(CodeArea, TheLowerPanelIsTheActiveCustomThemesEditorOrAnInvitationToMakeOne) {
    Fixture fixture(ThemeStudioArea::code, [](LoomwrightSite& site) {
        site.customThemes = std::vector{customTheme("one", "Harbour", SiteTheme::journal, "body{}")};
    });
    CodeArea& area = fixture.code();
    // A custom theme exists but none is active, and it is the active one that decides which of the
    // two panels is shown.
    EXPECT_FALSE(area.createThemePanel()->isHidden());
    EXPECT_TRUE(area.customThemeEditor()->isHidden());

    fixture.model.activateCustomTheme("one");
    EXPECT_TRUE(area.createThemePanel()->isHidden());
    EXPECT_FALSE(area.customThemeEditor()->isHidden());
    // The label names the base theme, since the custom stylesheet comes after that theme's own.
    EXPECT_EQ(area.loadedAfterLabel()->text(), QStringLiteral("Loaded after Journal"));
    EXPECT_EQ(area.themeNameField()->text(), QStringLiteral("Harbour"));
    EXPECT_EQ(area.deleteThemeButton()->toolTip(), QStringLiteral("Delete Custom Theme"));

    QPlainTextEdit* css = area.themeCSSEditor();
    EXPECT_EQ(css->toPlainText(), QStringLiteral("body{}"));
    css->setFocus();
    css->moveCursor(QTextCursor::End);
    QTest::keyClicks(css, QStringLiteral(" a{}"));
    EXPECT_EQ(fixture.site().activeCustomTheme()->customCSS, "body{} a{}");
    // The six characters of "body{}" and the four typed put the cursor at 10. As with the
    // snippets, a refill after each key would have moved it.
    EXPECT_EQ(css->textCursor().position(), 10);

    QLineEdit* name = area.themeNameField();
    name->setFocus();
    QApplication::processEvents();
    name->end(false);
    QTest::keyClicks(name, QStringLiteral(" 2"));
    EXPECT_EQ(fixture.site().activeCustomTheme()->name, "Harbour 2");
    EXPECT_EQ(name->text(), QStringLiteral("Harbour 2"));
    // "Harbour 2" has nine characters, so the cursor is still at the end, and the undo history has
    // outlived the refresh that each key sets off.
    EXPECT_EQ(name->cursorPosition(), 9);
    EXPECT_TRUE(name->isUndoAvailable());

    // A rename made elsewhere shows while the field keeps its focus, and the next keystroke
    // builds on it rather than on the text that was there before.
    fixture.model.renameActiveCustomTheme("Estuary");
    // This differs from the accent field, which holds back outside changes while it has focus. The
    // name is written at each key, so there is no half-typed text to protect, and old text left in
    // place would overwrite the new name at the next key.
    EXPECT_TRUE(name->hasFocus());
    EXPECT_EQ(name->text(), QStringLiteral("Estuary"));
    name->end(false);
    QTest::keyClicks(name, QStringLiteral("!"));
    EXPECT_EQ(fixture.site().activeCustomTheme()->name, "Estuary!");
}

TEST(CodeArea, TemplatesCollapseToAbsentAndAssetsAreListedAndRemovedAtOnce) {
    const std::string longAsset = "harbour-evening-display-condensed-extra-bold-italic-with-small-caps.woff2";
    Fixture fixture(ThemeStudioArea::code, [&](LoomwrightSite& site) {
        SiteCustomTheme theme = customTheme("one", "Harbour", SiteTheme::issues, "");
        // Three assets, so that removing the last and the first leaves a known one in the middle.
        // Each gets a random id, and the one removed through the model is named by that id.
        theme.assets = std::vector{SiteThemeAsset{UUID::random(), "mark.svg", std::string(2048, 'x')},
                                   SiteThemeAsset{UUID::random(), "serif.woff2", "abc"},
                                   SiteThemeAsset{UUID::random(), longAsset, "abc"}};
        site.customThemes = std::vector{theme};
        site.activeCustomThemeID = "one";
    });
    CodeArea& area = fixture.code();
    EXPECT_EQ(area.loadedAfterLabel()->text(), QStringLiteral("Loaded after Issues"));
    EXPECT_FALSE(area.templatesSection()->isExpanded());
    // The section starts collapsed, and it has to be open before the template boxes inside can be
    // shown, measured and typed into.
    area.templatesSection()->setExpanded(true);
    QApplication::processEvents();

    // Four boxes in a column: each is drawn at its least height, not at a screenful.
    QPlainTextEdit* header = area.templateEditor(0);
    EXPECT_EQ(header->height(), header->minimumHeight());
    // A blank first character of the only template is not kept.
    header->setFocus();
    QApplication::processEvents();
    QTest::keyClick(header, Qt::Key_Space);
    // Templates that hold nothing but blanks count as no templates at all, unlike the head and
    // footer snippets, which keep a lone line break.
    EXPECT_FALSE(fixture.site().activeCustomTheme()->templates);
    EXPECT_TRUE(header->toPlainText().isEmpty());
    EXPECT_TRUE(area.useBuiltInButton(0)->isHidden());

    // One template with text is enough to bring the whole set into being, with the others as empty
    // strings. The button for going back to the built-in one shows only beside the box that has
    // text.
    QTest::keyClicks(header, QStringLiteral("<h1>"));
    ASSERT_TRUE(fixture.site().activeCustomTheme()->templates);
    EXPECT_EQ(fixture.site().activeCustomTheme()->templates->header, "<h1>");
    EXPECT_EQ(fixture.site().activeCustomTheme()->templates->footer, "");
    EXPECT_FALSE(area.useBuiltInButton(0)->isHidden());
    EXPECT_TRUE(area.useBuiltInButton(3)->isHidden());
    // This empties the only template that had text, so the whole set becomes absent again and does
    // not linger with four empty ones.
    area.useBuiltInButton(0)->click();
    EXPECT_FALSE(fixture.site().activeCustomTheme()->templates);
    EXPECT_TRUE(header->toPlainText().isEmpty());

    ASSERT_EQ(area.assetRows().size(), 3u);
    EXPECT_EQ(area.assetRows()[0]->findChild<QLabel*>(QStringLiteral("theme-asset-name"))->text(),
              QStringLiteral("mark.svg"));
    // A name too long for the row is cut in the middle with an ellipsis, keeping its extension.
    auto* longName = area.assetRows()[2]->findChild<ElidingLabel*>(QStringLiteral("theme-asset-name"));
    ASSERT_TRUE(longName);
    // The label still returns the full name, and only the text drawn is shortened, so the two have
    // to be checked apart.
    EXPECT_EQ(longName->text(), qstring(longAsset));
    EXPECT_TRUE(longName->shownText().contains(QChar(0x2026)));
    EXPECT_TRUE(longName->shownText().endsWith(QStringLiteral(".woff2")));
    EXPECT_LE(longName->geometry().right(), area.assetRows()[2]->findChild<QLabel*>(QStringLiteral("theme-asset-size"))->x());
    // The last asset goes through the model and the first through the button in its row. The rows
    // are fetched again in between, because the first removal changes the list they stand for.
    fixture.model.removeThemeAsset(fixture.site().activeCustomTheme()->assets->back().id);
    area.assetRows()[0]->findChild<QToolButton*>(QStringLiteral("remove-theme-asset"))->click();
    ASSERT_EQ(fixture.site().activeCustomTheme()->assets->size(), 1u);
    EXPECT_EQ(fixture.site().activeCustomTheme()->assets->front().filename, "serif.woff2");
    ASSERT_EQ(area.assetRows().size(), 1u);
}

// Names the history that is put to the test, undo or redo. The two helpers below use the same
// value, so what is prepared is also what is pressed.
enum class Key { undo, redo };

// Types "x" at the end of a field, then takes it back: with Backspace, so that undo would
// write it again, or with undo, so that redo would.
void typeAndTakeBack(QWidget* field, Key key) {
    field->setFocus();
    QApplication::processEvents();
    // The cursor moves to the end without selecting, so the "x" is added to the text and does not
    // replace it. A field that is no line edit is taken to be a plain text editor.
    if (auto* line = qobject_cast<QLineEdit*>(field)) line->end(false);
    else qobject_cast<QPlainTextEdit*>(field)->moveCursor(QTextCursor::End);
    QTest::keyClicks(field, QStringLiteral("x"));
    if (key == Key::undo) QTest::keyClick(field, Qt::Key_Backspace);
    else QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
}

// Presses Ctrl+Z for undo or Ctrl+Shift+Z for redo, the one step that would bring the "x" back if
// the field still had its old history.
void press(QWidget* field, Key key) {
    if (key == Key::undo) QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    else QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
}

// Reads either kind of field, so the checks after a switch can be the same for the name and for
// the text boxes.
QString shownText(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) return line->text();
    return qobject_cast<QPlainTextEdit*>(field)->toPlainText();
}

// Another custom theme's name, stylesheet and templates start their fields afresh, also
// where they equal the last theme's: undo and redo there never write what was typed for it.
TEST(CodeArea, TheThemesFieldsStartEachThemeWithoutTheLastOnesTyping) {
    // Each row says how to find the field, how to read its stored value from a theme and how to
    // give a theme that value, so the three fields go through the same steps.
    const struct {
        const char* field;
        QWidget* (*find)(CodeArea&);
        std::string (*stored)(const SiteCustomTheme&);
        void (*give)(SiteCustomTheme&, const std::string&);
        const char* text;
    } rows[] = {
        {"name", [](CodeArea& area) -> QWidget* { return area.themeNameField(); },
         [](const SiteCustomTheme& theme) { return theme.name; },
         [](SiteCustomTheme& theme, const std::string& text) { theme.name = text; }, "Harbour"},
        {"CSS", [](CodeArea& area) -> QWidget* { return area.themeCSSEditor(); },
         [](const SiteCustomTheme& theme) { return theme.customCSS; },
         [](SiteCustomTheme& theme, const std::string& text) { theme.customCSS = text; }, "body{}"},
        {"header template", [](CodeArea& area) -> QWidget* { return area.templateEditor(0); },
         [](const SiteCustomTheme& theme) { return theme.templates ? theme.templates->header : std::string(); },
         [](SiteCustomTheme& theme, const std::string& text) {
             // An empty text leaves the templates absent. The reader above turns an absent set
             // into an empty text, so both ends agree in the rounds with no text.
             if (!text.empty()) theme.templates = SiteThemeTemplates{.header = text};
         },
         "<h1>"},
    };
    for (const auto& row : rows) {
        for (const std::string& text : {std::string(row.text), std::string()}) {
            for (const Key key : {Key::undo, Key::redo}) {
                SCOPED_TRACE(std::string(row.field) + " '" + text + (key == Key::undo ? "', undo" : "', redo"));
                Fixture fixture(ThemeStudioArea::code, [&](LoomwrightSite& site) {
                    site.customThemes = std::vector{customTheme("one", "One", SiteTheme::journal, "a{}"),
                                                    customTheme("two", "Two", SiteTheme::journal, "b{}")};
                    // Both themes get the same text, so switching changes nothing visible in the
                    // field. This is the case in which comparing texts alone would skip the refill
                    // and keep the old history.
                    for (SiteCustomTheme& theme : *site.customThemes) row.give(theme, text);
                    site.activeCustomThemeID = "one";
                });
                fixture.code().templatesSection()->setExpanded(true);
                QWidget* field = row.find(fixture.code());
                typeAndTakeBack(field, key);
                // Confirms the starting point: the typed "x" is out of the stored value again and
                // lives on only in the field's history.
                ASSERT_EQ(row.stored(*fixture.site().activeCustomTheme()), text);

                fixture.model.activateCustomTheme("two");
                ASSERT_EQ(shownText(field), qstring(text));
                // With the first theme's history still in place, this key would turn "Harbour"
                // into "Harbourx" and write that into the second theme.
                press(field, key);
                EXPECT_EQ(shownText(field), qstring(text));
                EXPECT_EQ(fixture.site().activeCustomTheme()->id, "two");
                EXPECT_EQ(row.stored(*fixture.site().activeCustomTheme()), text);
            }
        }
    }
}

// Tells whether the row's restore button is offered, which is how the card marks wording that
// counts as customized. The key must belong to a row now listed, as the button is used unchecked.
bool restoreShown(ThemeTextEditor& card, const std::string& key) { return !card.restoreButton(key)->isHidden(); }

TEST(WordingArea, ListsTheBaseThemesFieldsInTableOrderAndFollowsTheThemeInUse) {
    // Journal comes last on purpose: the checks after the loop look at the "latest" row, which the
    // research theme just before it does not have.
    const struct {
        SiteTheme theme;
        std::vector<std::string> keys;
    } rows[] = {
        {SiteTheme::alto, {"readingTime"}},
        {SiteTheme::research, {"publication", "latestArticles"}},
        {SiteTheme::journal,
         {"latest", "moreIssues", "about", "featured", "topics", "archiveEmpty", "issue", "issues", "readingTime"}},
    };
    Fixture fixture(ThemeStudioArea::wording, [](LoomwrightSite& site) { site.theme = std::nullopt; });
    ThemeTextEditor& card = fixture.wording();
    // With no theme set the card works on Collections, the same fallback the theme cards mark.
    EXPECT_EQ(card.themeChip()->text(), QStringLiteral("Collections"));
    EXPECT_EQ(card.rowKeys().size(), 5u);
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(rawValue(row.theme)));
        fixture.model.applyTheme(row.theme);
        EXPECT_EQ(card.rowKeys(), row.keys);
        EXPECT_EQ(card.themeChip()->text(), qstring(name(row.theme)));
        EXPECT_EQ(card.footerLabel()->text(), QStringLiteral("Using the ") + qstring(name(row.theme)) +
                                                  QStringLiteral(" defaults"));
        EXPECT_FALSE(card.restoreAllButton()->isEnabled());
        EXPECT_TRUE(card.customizedDot()->isHidden());
    }
    QLineEdit* latest = card.field("latest");
    EXPECT_EQ(latest->placeholderText(), QStringLiteral("Latest"));
    // Without an override the default wording stands in the field as ordinary text, ready to be
    // edited. The placeholder with the same words comes into view only when the field is emptied.
    EXPECT_EQ(latest->text(), QStringLiteral("Latest"));
    EXPECT_EQ(card.restoreButton("latest")->toolTip(), QStringLiteral("Restore “Latest”"));
    EXPECT_EQ(card.restoreButton("latest")->accessibleName(), QStringLiteral("Restore Latest label"));
}

TEST(WordingArea, WithoutACustomThemeAnOverrideCountsWhateverItSaysAndRestoreAllKeepsOtherThemes) {
    Fixture fixture(ThemeStudioArea::wording, [](LoomwrightSite& site) {
        site.theme = SiteTheme::journal;
        // The site's own overrides are stored under the theme's name and the field's key, so
        // wording for several themes can lie side by side in one map.
        site.themeTextOverrides = std::map<std::string, std::string>{{"journal.latest", "Latest"},
                                                                     {"alto.readingTime", "minutes"}};
    });
    ThemeTextEditor& card = fixture.wording();
    // Stored equal to its default, it still counts until it is restored.
    EXPECT_TRUE(restoreShown(card, "latest"));
    EXPECT_FALSE(restoreShown(card, "about"));
    // Only the Journal entry counts, as the Alto one belongs to a theme not in use.
    EXPECT_EQ(card.footerLabel()->text(), QStringLiteral("1 customized"));
    EXPECT_FALSE(card.customizedDot()->isHidden());
    EXPECT_TRUE(card.restoreAllButton()->isEnabled());

    // Emptying a field stores empty wording, shown as the default's placeholder.
    QLineEdit* about = card.field("about");
    // This only selects the old text, since there is nothing to type, and the Backspace that
    // follows deletes it.
    typeInto(about, QString());
    QTest::keyClick(about, Qt::Key_Backspace);
    EXPECT_EQ(fixture.site().themeTextOverrides->at("journal.about"), "");
    EXPECT_TRUE(about->text().isEmpty());
    EXPECT_EQ(about->placeholderText(), QStringLiteral("About"));
    EXPECT_TRUE(restoreShown(card, "about"));
    EXPECT_EQ(card.footerLabel()->text(), QStringLiteral("2 customized"));

    // Restoring removes the entry altogether, unlike emptying the field, which stores an empty
    // text. With the entry gone the default fills the field again.
    card.restoreButton("about")->click();
    EXPECT_FALSE(fixture.site().themeTextOverrides->contains("journal.about"));
    EXPECT_EQ(about->text(), QStringLiteral("About"));
    EXPECT_FALSE(restoreShown(card, "about"));

    card.restoreAllButton()->click();
    // Only the entries of the theme in use are removed. The map stays in place as long as another
    // theme still has wording in it.
    EXPECT_EQ(*fixture.site().themeTextOverrides, (std::map<std::string, std::string>{{"alto.readingTime", "minutes"}}));
    EXPECT_EQ(card.footerLabel()->text(), QStringLiteral("Using the Journal defaults"));
    EXPECT_FALSE(card.restoreAllButton()->isEnabled());

    // The other theme's wording comes back with that theme.
    fixture.model.applyTheme(SiteTheme::alto);
    EXPECT_EQ(card.field("readingTime")->text(), QStringLiteral("minutes"));
    EXPECT_TRUE(restoreShown(card, "readingTime"));
}

TEST(WordingArea, ACustomThemeKeepsItsOwnWordingAndTheDefaultTextCountsAsUnchanged) {
    Fixture fixture(ThemeStudioArea::wording, [](LoomwrightSite& site) {
        site.theme = SiteTheme::alto;
        site.customThemes = std::vector{customTheme("one", "Harbour", SiteTheme::journal, "")};
        site.activeCustomThemeID = "one";
    });
    ThemeTextEditor& card = fixture.wording();
    // The rows follow the base theme of the active custom theme, Journal, and not the site's own
    // theme, which is Alto.
    EXPECT_EQ(card.themeChip()->text(), QStringLiteral("Journal"));
    ASSERT_EQ(card.rowKeys().size(), 9u);

    QLineEdit* latest = card.field("latest");
    typeInto(latest, QStringLiteral("Newest"));
    // A custom theme stores its wording in itself under the bare key, with no theme name in front,
    // and the site's own overrides stay absent.
    EXPECT_EQ(fixture.site().activeCustomTheme()->textOverrides.at("latest"), "Newest");
    EXPECT_FALSE(fixture.site().themeTextOverrides);
    EXPECT_TRUE(latest->hasFocus());
    // "Newest" has six characters, so the cursor is where typing left it, and the undo history is
    // intact: the refresh after each key did not refill the field.
    EXPECT_EQ(latest->cursorPosition(), 6);
    EXPECT_TRUE(latest->isUndoAvailable());
    EXPECT_TRUE(restoreShown(card, "latest"));
    EXPECT_EQ(card.footerLabel()->text(), QStringLiteral("1 customized"));

    // Typed back to the default, the field no longer counts.
    typeInto(latest, QStringLiteral("Latest"));
    EXPECT_FALSE(restoreShown(card, "latest"));
    EXPECT_FALSE(card.restoreAllButton()->isEnabled());

    typeInto(card.field("topics"), QStringLiteral("Themes"));
    typeInto(card.field("issue"), QStringLiteral("number"));
    EXPECT_EQ(card.footerLabel()->text(), QStringLiteral("2 customized"));
    card.restoreAllButton()->click();
    // Restoring everything in a custom theme writes the default text for each of the nine rows
    // instead of removing the entries. They do not show as customized, because a custom theme
    // compares its wording with the defaults.
    EXPECT_EQ(fixture.site().activeCustomTheme()->textOverrides.size(), 9u);
    EXPECT_EQ(fixture.site().activeCustomTheme()->textOverrides.at("topics"), "Topics");
    EXPECT_EQ(card.field("topics")->text(), QStringLiteral("Topics"));
    EXPECT_EQ(card.footerLabel()->text(), QStringLiteral("Using the Journal defaults"));

    // Leaving the custom theme lists the site's own theme again.
    fixture.model.applyTheme(SiteTheme::research);
    EXPECT_EQ(card.themeChip()->text(), QStringLiteral("Research"));
    EXPECT_EQ(card.rowKeys(), (std::vector<std::string>{"publication", "latestArticles"}));
}

// Another custom theme's wording, or the site's own after a custom theme's, starts the
// fields afresh where the texts are equal: undo and redo never write what was typed for the
// last theme.
TEST(WordingArea, AnotherThemesWordingStartsTheFieldsWithoutTheLastOnesTyping) {
    // The two ways a switch can go: to a second custom theme, or back to the site's own wording
    // for the same base theme. They store their text in different places, but the row on show is
    // the same.
    enum class Next { customTheme, sitesOwn };
    for (const Next next : {Next::customTheme, Next::sitesOwn}) {
        for (const std::string text : {"Latest", ""}) {
            for (const Key key : {Key::undo, Key::redo}) {
                SCOPED_TRACE(std::string(next == Next::customTheme ? "another custom theme" : "the site's own") +
                             " '" + text + (key == Key::undo ? "', undo" : "', redo"));
                Fixture fixture(ThemeStudioArea::wording, [&](LoomwrightSite& site) {
                    site.customThemes = std::vector{customTheme("one", "One", SiteTheme::journal, ""),
                                                    customTheme("two", "Two", SiteTheme::journal, "")};
                    // The same text goes into both custom themes and into the site's own Journal
                    // entry, so the field reads the same before and after either switch.
                    for (SiteCustomTheme& theme : *site.customThemes) theme.textOverrides = {{"latest", text}};
                    site.themeTextOverrides = std::map<std::string, std::string>{{"journal.latest", text}};
                    site.activeCustomThemeID = "one";
                });
                ThemeTextEditor& card = fixture.wording();
                QLineEdit* latest = card.field("latest");
                typeAndTakeBack(latest, key);
                // The resolved wording is back to where it began, also where it is empty: an empty
                // override counts as wording and is not replaced by the default.
                ASSERT_EQ(fixture.site().themeText("latest"), text);

                if (next == Next::customTheme) fixture.model.activateCustomTheme("two");
                else fixture.model.applyTheme(SiteTheme::journal);
                ASSERT_EQ(card.field("latest"), latest);  // the same row, not one made again
                ASSERT_EQ(latest->text(), qstring(text));
                press(latest, key);
                // The field, the resolved wording and the stored entry of the new theme are all
                // checked, as an old "x" could come back in the field and be written from there.
                EXPECT_EQ(latest->text(), qstring(text));
                EXPECT_EQ(fixture.site().themeText("latest"), text);
                if (next == Next::customTheme)
                    EXPECT_EQ(fixture.site().customThemes->at(1).textOverrides.at("latest"), text);
                else EXPECT_EQ(fixture.site().themeTextOverrides->at("journal.latest"), text);
            }
        }
    }
}

TEST(WordingArea, IsNotShownWithoutASite) {
    ScriptedServices services;
    // The model is never given a site here, so the fixture cannot be used, as it always sets one.
    AppModel model(services.services());
    ThemeStudioView studio(model, [] {});
    studio.resize(1180, 760);
    studio.setStudioArea(ThemeStudioArea::wording);
    studio.show();
    ASSERT_TRUE(studio.wordingArea());
    // Visibility is asked for here, and not only the hidden flag, because the studio itself is
    // shown and the area may be kept out of sight by a parent.
    EXPECT_FALSE(studio.wordingArea()->isVisible());
}

// Every symbol the studio's areas show is one the program draws, so none shows as a blank.
TEST(StudioAreas, EverySymbolTheAreasShowIsDrawn) {
    Fixture fixture(ThemeStudioArea::code, [](LoomwrightSite& site) {
        SiteCustomTheme theme = customTheme("one", "Harbour", SiteTheme::journal, "");
        theme.assets = std::vector{SiteThemeAsset{UUID::random(), "mark.svg", "x"}};
        site.customThemes = std::vector{theme};
        site.logoURL = "/assets/logo.png";
    });
    std::set<QString> seen;
    // Goes through the studio's objects and looks at those that carry a symbol name as a property.
    // Objects without it give an empty text and are skipped, and the names found are kept for the
    // check at the end.
    const auto walk = [&] {
        for (QObject* object : fixture.studio->findChildren<QObject*>()) {
            const QString symbol = object->property(Symbols::propertyName).toString();
            if (symbol.isEmpty()) continue;
            SCOPED_TRACE(symbol.toStdString());
            EXPECT_FALSE(Symbols::drawn(symbol.toStdString()).isNull());
            // Tiles and cards paint their own symbol; buttons drawn by the style show it as the icon.
            if (object->inherits("QToolButton") || object->inherits("QPushButton")) {
                EXPECT_FALSE(qobject_cast<QAbstractButton*>(object)->icon().isNull());
            }
            seen.insert(symbol);
        }
    };
    for (const ThemeStudioArea area : allStudioAreas) {
        fixture.studio->setStudioArea(area);
        walk();
    }
    // The first round ran with no custom theme active. Activating one swaps the lower panel of the
    // code area for the theme's editor, with its asset row, so that area is walked a second time.
    fixture.model.activateCustomTheme("one");
    fixture.studio->setStudioArea(ThemeStudioArea::code);
    walk();
    // Makes sure the walk really met symbols from different areas. If the property were no longer
    // set anywhere, the checks inside the walk would pass without having looked at anything.
    for (const char* symbol : {"exclamationmark.shield", "curlybraces", "minus.circle", "slider.horizontal.3",
                               "text.quote", "plus.square.on.square", "trash", "doc"}) {
        EXPECT_TRUE(seen.count(QString::fromLatin1(symbol))) << symbol;
    }
}

TEST(StudioAreas, NamesFromTheSiteAreShownAsPlainText) {
    Fixture fixture(ThemeStudioArea::code, [](LoomwrightSite& site) {
        // The title, the theme's name and the asset's file name all hold markup, which a label
        // left to detect its format could take for rich text and render.
        site.title = "<b>Harbour</b> Notes";
        SiteCustomTheme theme = customTheme("one", "<i>Evening</i>", SiteTheme::journal, "");
        theme.assets = std::vector{SiteThemeAsset{UUID::random(), "<u>mark</u>.svg", "x"}};
        site.customThemes = std::vector{theme};
        site.activeCustomThemeID = "one";
    });
    for (const char* name : {"studio-site-title", "theme-asset-name"}) {
        SCOPED_TRACE(name);
        auto* label = fixture.studio->findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_TRUE(label);
        // The format is checked rather than the text, because a label returns the text it was
        // given whichever way it draws it.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    // A line edit has no rich text, so it is enough that the name arrives with its angle brackets
    // unchanged.
    EXPECT_EQ(fixture.code().themeNameField()->text(), QStringLiteral("<i>Evening</i>"));
}

}  // namespace
}  // namespace loomwright
