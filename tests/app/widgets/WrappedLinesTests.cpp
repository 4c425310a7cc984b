#include <QFont>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include "app/widgets/QtText.h"

namespace loomwright {
namespace {

// A text wraps at word boundaries into at most the lines given, each within the width; a
// text that goes on past them ends its last line in "…" rather than being cut off.
TEST(WrappedLines, WrapWithinTheWidthAndElideTheLastLineThatShows) {
    const QFont font;
    const QFontMetrics metrics(font);
    const QString summary = QStringLiteral("A static interpretation of a spacious article structure, with wide "
                                           "images and quiet reading typography.");
    const int width = metrics.horizontalAdvance(QStringLiteral("A static interpretation"));
    const struct {
        const char* name;
        QString text;
        int maxLines;
        int expectedLines;
        bool elided;
    } rows[] = {
        {"fits on one line", QStringLiteral("Clear."), 2, 1, false},
        {"goes on past two lines", summary, 2, 2, true},
        {"all its lines shown", summary, 20, 0, false},
        {"no lines wanted", summary, 0, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QStringList lines = wrappedLines(row.text, font, width, row.maxLines);
        for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
        EXPECT_EQ(!lines.isEmpty() && lines.last().endsWith(QChar(0x2026)), row.elided);
        if (row.maxLines == 0) {
            EXPECT_TRUE(lines.isEmpty());
            continue;
        }
        // What shows is the text's beginning; with room for every line, all of it.
        EXPECT_TRUE(row.text.startsWith(lines.first()));
        if (row.expectedLines > 0) {
            EXPECT_EQ(lines.size(), row.expectedLines);
        } else {
            EXPECT_EQ(lines.join(u' '), row.text);
        }
    }
}

// A text given the room its width in whole pixels asks for shows whole, however its width
// rounds; a pixel less cuts it with an ellipsis. Eliding on the fractional width cut
// "Choose Topics", "Draft Preview" and a published version's address where the layout had
// made room for them.
TEST(FittedText, ShowsWholeInTheRoomItsMeasuredWidthAsksFor) {
    QFont bold;
    bold.setWeight(QFont::DemiBold);
    QFont small;
    small.setPointSizeF(small.pointSizeF() * 10.5 / 13);
    const struct {
        QFont font;
        const char* text;
    } rows[] = {
        {QFont(), "Choose Topics"},
        {bold, "Draft Preview"},
        {bold, "Scheduled Preview"},
        {small, "3f9a0c5e.the-garden-in-spring-what-came-up.pages.dev"},
        {small, "deployment-5.example.pages.dev"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const QFontMetrics metrics(row.font);
        const QString text = QString::fromUtf8(row.text);
        const int width = metrics.horizontalAdvance(text);
        EXPECT_EQ(fitted(text, metrics, width), text);
        const QString cut = fitted(text, metrics, width - 1);
        EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
        EXPECT_TRUE(fitted(text, metrics, width - 1, Qt::ElideMiddle).contains(QChar(0x2026)));
    }
}

}  // namespace
}  // namespace loomwright
