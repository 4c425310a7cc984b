/*
 * Shows the import record held by the open site as a read-only sheet, or a placeholder when there
 * is none. The constructor builds the fixed frame and a stack of two pages; refresh() reads the
 * record from the model, compares it with the one last shown and picks the page. Only a changed
 * record goes to makeReport(), which builds a fresh widget tree, using symbolLabel() and
 * importCount() for the repeated parts. No label is updated in place.
 */
#include "app/importing/ImportReportView.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/widgets/ContentUnavailableView.h"
#include "app/widgets/Divider.h"
#include "app/widgets/ProjectSnapshotList.h"
#include "app/widgets/QtText.h"
#include "app/widgets/RoundedPanel.h"
#include "app/widgets/SheetHeader.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

// A symbol beside a text that wraps, as one row.
QWidget* symbolLabel(const char* objectName, std::string_view symbol, const QString& text, QWidget* parent) {
    // The text label made here has the inner name "text", which makeReport() relies on to restyle
    // one of these rows. The name passed in belongs to the row itself and may repeat, as it does
    // for the review notes.
    auto* row = new QWidget(parent);
    row->setObjectName(QString::fromLatin1(objectName));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* icon = new QLabel(row);
    Symbols::apply(icon, symbol, 16);
    icon->setAlignment(Qt::AlignTop);
    auto* label = showingPlainText(new QLabel(text, row));
    label->setObjectName(QStringLiteral("text"));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Top alignment keeps the symbol beside the first line when the text wraps onto several.
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    return row;
}

// The number over its title, on a rounded card that shares the row equally with the others.
QWidget* importCount(const QString& title, std::int64_t value, QWidget* parent) {
    auto* card = new RoundedPanel({.radius = 10, .fill = RoundedPanel::role(QPalette::Base)}, parent);
    // The visible title doubles as the object name, so rewording it also changes the name the card
    // is found by.
    card->setObjectName(title);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(4);
    auto* number = new QLabel(QString::number(value), card);
    number->setObjectName(QStringLiteral("count"));
    number->setFont(TextStyles::scaled(17, QFont::Bold));
    number->setAlignment(Qt::AlignHCenter);
    auto* caption = new QLabel(title, card);
    caption->setFont(TextStyles::caption());
    TextStyles::setSecondary(caption);
    caption->setAlignment(Qt::AlignHCenter);
    column->addWidget(number);
    column->addWidget(caption);
    // The fixed height keeps the cards from stretching downwards when the row has room to spare.
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return card;
}

}  // namespace

ImportReportView::ImportReportView(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("importReportSheet"));
    setWindowTitle(QStringLiteral("Import Summary"));
    setMinimumSize(720, 500);
    resize(780, 600);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeSheetHeader(this, "doc.text.magnifyingglass", QStringLiteral("Import Summary")));
    column->addWidget(Divider::horizontal(this));

    body_ = new QStackedWidget(this);
    // This page has to be added first, because refresh() reaches it by index 0.
    body_->addWidget(makeContentUnavailableView("noImportSummary", "doc.text.magnifyingglass",
                                                QStringLiteral("No Import Summary"),
                                                QStringLiteral("This site was not created from a Ghost or WordPress "
                                                               "import."),
                                                body_));
    scroll_ = new QScrollArea(body_);
    scroll_->setObjectName(QStringLiteral("report"));
    // The report takes the width of the viewport, so long texts wrap and the horizontal bar can
    // stay off.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body_->addWidget(scroll_);
    column->addWidget(body_, 1);

    connect(&model_, &AppModel::siteChanged, this, [this] {
        if (!model_.isBodyOnlyChange()) refresh();
    });
    refresh();
}

// shown_ has two levels. The outer one is empty until the first call, so that call goes through
// even when the site has no record; afterwards the inner one tells whether the placeholder or a
// report is up. With a single level, a first call without a record would look like no change.
void ImportReportView::refresh() {
    std::optional<SiteImportReport> report;
    // Having no site open counts as having no record.
    if (model_.site()) report = model_.site()->importReport;
    if (shown_ && *shown_ == report) return;
    shown_ = report;
    if (!report) {
        // A report built earlier stays in the scroll area, out of sight, until a later record
        // replaces it.
        body_->setCurrentIndex(0);
        return;
    }
    // setWidget() takes ownership of the new content and deletes the old, so no pointer into an
    // earlier report may be kept.
    scroll_->setWidget(makeReport(*report));
    body_->setCurrentWidget(scroll_);
}

// Returns a widget without a parent, which the caller must hand to an owner; refresh() gives it to
// the scroll area. The counts and the review box appear for every record, the two reminders only
// when their count is at least 1.
QWidget* ImportReportView::makeReport(const SiteImportReport& report) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(18);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    // Every source but WordPress is titled Ghost, so a third kind would need its own case here.
    auto* title = new QLabel(QStringLiteral("Imported from ") + (report.source == SiteImportSource::wordpress
                                                                       ? QStringLiteral("WordPress")
                                                                       : QStringLiteral("Ghost")),
                             content);
    title->setObjectName(QStringLiteral("source"));
    title->setFont(TextStyles::scaled(15, QFont::Bold));
    auto* origin = showingPlainText(new QLabel(QString::fromStdString(report.sourceFilename) + QStringLiteral(" · ") +
                                                   ProjectSnapshotList::dateText(report.importedAt),
                                               content));
    origin->setObjectName(QStringLiteral("origin"));
    origin->setFont(TextStyles::callout());
    TextStyles::setSecondary(origin);
    origin->setTextInteractionFlags(Qt::TextSelectableByMouse);
    heading->addWidget(title);
    heading->addWidget(origin);
    column->addLayout(heading);

    auto* counts = new QHBoxLayout;
    counts->setSpacing(12);
    // The braces form one initializer list, so the five counts must all have the same type.
    for (const auto& [name, value] : {std::pair{"Posts", report.posts}, std::pair{"Pages", report.pages},
                                      std::pair{"Drafts", report.drafts}, std::pair{"Scheduled", report.scheduled},
                                      std::pair{"Restricted", report.restricted}})
        counts->addWidget(importCount(QString::fromLatin1(name), value, content), 1);
    column->addLayout(counts);

    if (report.restricted >= 1) {
        // The fill ignores the palette it is given, so the tint stays the same in light and dark
        // themes.
        auto* banner = new RoundedPanel({.radius = 11, .fill = [](const QPalette&) {
                                             return QColor::fromRgbF(0.69f, 0.32f, 0.87f, 0.08f);
                                         }},
                                        content);
        banner->setObjectName(QStringLiteral("restrictedBanner"));
        auto* layout = new QHBoxLayout(banner);
        layout->setContentsMargins(14, 14, 14, 14);
        layout->addWidget(symbolLabel("restrictedNote", "lock.shield.fill",
                                      QStringLiteral("Restricted or members-only content remains restricted and is "
                                                     "excluded from Build and Publish."),
                                      banner));
        column->addWidget(banner);
    }

    auto* review = new QGroupBox(QStringLiteral("Review after import"), content);
    review->setObjectName(QStringLiteral("reviewNotes"));
    auto* notes = new QVBoxLayout(review);
    notes->setContentsMargins(8, 8, 8, 8);
    notes->setSpacing(10);
    // The box appears even without notes, holding this one line; the loop below then adds nothing.
    if (report.notes.empty()) {
        auto* none = new QLabel(QStringLiteral("No additional import notes."), review);
        none->setObjectName(QStringLiteral("noNotes"));
        TextStyles::setSecondary(none);
        notes->addWidget(none);
    }
    for (const std::string& note : report.notes)
        notes->addWidget(symbolLabel("note", "checklist", QString::fromStdString(note), review));
    column->addWidget(review);

    if (report.remoteImages >= 1) {
        QWidget* web = symbolLabel("webImagesNote", "network",
                                   QString::number(report.remoteImages) +
                                       QStringLiteral(" images still use web addresses. Media Housekeeping can copy "
                                                      "them into the project."),
                                   content);
        // The symbol is a QLabel too, so the search has to go by the name that symbolLabel() gives
        // the text.
        TextStyles::setSecondary(web->findChild<QLabel*>(QStringLiteral("text")));
        column->addWidget(web);
    }
    // The scroll area stretches the content to fill a tall sheet; this takes up the extra height,
    // so the sections stay together at the top.
    column->addStretch(1);
    return content;
}

}  // namespace loomwright
