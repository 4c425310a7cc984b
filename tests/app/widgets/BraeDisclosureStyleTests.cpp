/*
 * Clicks through a collapsible section built from real widgets: a BraeDisclosureGroup that shows
 * or hides its content, and the BraeDisclosureHeader that takes the click and holds the expanded
 * state. The tooltip and accessible texts are checked together with that state, as they have to
 * change with it.
 */
#include "app/widgets/BraeDisclosureStyle.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace loomwright {
namespace {

TEST(BraeDisclosureStyle, theWholeHeaderTogglesTheSection) {
    BraeDisclosureGroup group(QStringLiteral("Publishing"), new QLabel(QStringLiteral("Content")));
    group.resize(400, 200);
    // isVisible() is true only for a widget whose ancestors are shown, so without this the
    // expanded content would still count as hidden.
    group.show();
    BraeDisclosureHeader* header = group.header();
    EXPECT_FALSE(group.isExpanded());
    EXPECT_FALSE(group.content()->isVisible());
    EXPECT_EQ(header->toolTip(), QStringLiteral("Expand section"));
    EXPECT_EQ(header->accessibleDescription(), QStringLiteral("Expand this section"));
    EXPECT_EQ(header->property("accessibleValue").toString(), QStringLiteral("Collapsed"));

    // Empty space far right of the label takes the click as well.
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(header->width() - 5, header->height() / 2));
    EXPECT_TRUE(group.isExpanded());
    EXPECT_TRUE(group.content()->isVisible());
    EXPECT_GE(group.content()->y() - (header->y() + header->height()), 8);
    EXPECT_EQ(header->toolTip(), QStringLiteral("Collapse section"));
    EXPECT_EQ(header->property("accessibleValue").toString(), QStringLiteral("Expanded"));
    // The state flips with the click but the chevron may still be turning, so its final angle is
    // waited for, up to two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return header->chevronAngle() == 90.0; }, 2000));

    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(12, header->height() / 2));
    EXPECT_FALSE(group.isExpanded());
    EXPECT_FALSE(group.content()->isVisible());
}

TEST(BraeDisclosureStyle, headersStayTallAndOpenIndependently) {
    QWidget parent;
    auto* first = new BraeDisclosureHeader(QStringLiteral("Search and sharing"), &parent);
    // A title of 200 characters checks that a very long text does not push the height below the
    // minimum.
    auto* second = new BraeDisclosureHeader(QString(200, QLatin1Char('x')), &parent);
    EXPECT_GE(first->sizeHint().height(), BraeDisclosureHeader::minimumHeight);
    EXPECT_GE(second->sizeHint().height(), BraeDisclosureHeader::minimumHeight);
    first->click();
    EXPECT_TRUE(first->isExpanded());
    EXPECT_FALSE(second->isExpanded());
}

}  // namespace
}  // namespace loomwright
