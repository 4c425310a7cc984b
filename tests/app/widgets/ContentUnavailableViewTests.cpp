#include "app/widgets/ContentUnavailableView.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace loomwright {
namespace {

// The description reads as a centred column about 400 wide: a short sentence keeps to one
// line, a long one wraps within that width, and in a pane narrower than that it wraps
// within the pane rather than running out of it.
TEST(ContentUnavailableView, theDescriptionWrapsAtAReadingWidthAndStaysCentred) {
    const QString shortText = QStringLiteral("Open a site project to edit its settings.");
    const QString longText = QStringLiteral(
        "Import a Ghost, WordPress or Blogger export to see what came across: posts, pages, drafts, scheduled "
        "entries and the images that are still on the old host.");
    const struct {
        const char* name;
        QString text;
        int paneWidth;
        int minWidth, maxWidth;
        bool oneLine;
    } rows[] = {
        {"short, wide pane", shortText, 900, 0, 420, true},
        {"long, wide pane", longText, 900, 360, 420, false},
        {"long, narrow pane", longText, 300, 0, 300, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget* view = makeContentUnavailableView("placeholder", "folder", QStringLiteral("No Import Summary"),
                                                   row.text, nullptr);
        view->resize(row.paneWidth, 500);
        view->show();
        QApplication::processEvents();
        QLabel* description = nullptr;
        for (QLabel* label : view->findChildren<QLabel*>())
            if (label->text() == row.text) description = label;
        ASSERT_NE(description, nullptr);
        const QRect frame = description->geometry();
        EXPECT_GE(frame.width(), row.minWidth);
        EXPECT_LE(frame.width(), row.maxWidth);
        EXPECT_GE(frame.left(), 0);
        EXPECT_LE(frame.right(), view->width() - 1);
        EXPECT_NEAR(frame.center().x(), view->width() / 2, 2);
        // Every wrapped line shows: the label is as tall as its text at its width.
        EXPECT_GE(frame.height(), description->heightForWidth(frame.width()));
        EXPECT_EQ(frame.height() < 2 * description->fontMetrics().lineSpacing(), row.oneLine);
        delete view;
    }
}

}  // namespace
}  // namespace loomwright
