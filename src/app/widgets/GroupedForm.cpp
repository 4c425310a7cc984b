/*
 * Lays out a scrolling column of titled cards. `addSection` makes a heading and a card and keeps
 * the card and its form layout as the current section, which the row, widget and note calls then
 * fill. Those calls use the section without checking it, so `addSection` must come first.
 */
#include "app/widgets/GroupedForm.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/widgets/RoundedPanel.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {

GroupedForm::GroupedForm(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // With the resizable content above, the column follows the width of the view and only vertical
    // scrolling is left.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("formContent"));
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(20, 16, 20, 20);
    column_->setSpacing(6);
    // This stretch stays the last item and takes the spare height, so short forms keep their cards
    // at the top.
    column_->addStretch(1);
    setWidget(content_);
}

QWidget* GroupedForm::addSection(const QString& title, const char* objectName) {
    auto* heading = new QLabel(title, content_);
    heading->setFont(TextStyles::headline());
    // `section_` is still null for the first heading, which gets no gap above; later ones get 14
    // pixels.
    heading->setContentsMargins(4, section_ ? 14 : 0, 0, 2);
    auto* card = new RoundedPanel({.radius = 10,
                                   .fill = RoundedPanel::role(QPalette::AlternateBase),
                                   .outline = RoundedPanel::role(QPalette::Mid, 0.5)},
                                  content_);
    card->setObjectName(QString::fromLatin1(objectName));
    sectionLayout_ = new QFormLayout(card);
    sectionLayout_->setContentsMargins(14, 12, 14, 12);
    sectionLayout_->setSpacing(10);
    sectionLayout_->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sectionLayout_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    sectionLayout_->setRowWrapPolicy(QFormLayout::DontWrapRows);
    // Before the closing stretch, so sections stack from the top.
    column_->insertWidget(column_->count() - 1, heading);
    // The count has grown by the heading: in an empty form the heading goes in at 0, the card at
    // 1, and the stretch ends at 2.
    column_->insertWidget(column_->count() - 1, card);
    section_ = card;
    return card;
}

QLabel* GroupedForm::addRow(const QString& title, QWidget* control) {
    // A control made under another parent, such as the one given to `FormRows`, moves into the
    // card, which then owns it.
    control->setParent(section_);
    auto* label = new QLabel(title, section_);
    sectionLayout_->addRow(label, control);
    return label;
}

void GroupedForm::addWidget(QWidget* widget) {
    widget->setParent(section_);
    sectionLayout_->addRow(widget);
}

QLabel* GroupedForm::addNote(const QString& text) {
    QLabel* note = makeNote(text, section_);
    sectionLayout_->addRow(note);
    return note;
}

// Needs no section, so a note can also be made for a place outside the form.
QLabel* GroupedForm::makeNote(const QString& text, QWidget* parent) {
    auto* note = new QLabel(text, parent);
    note->setWordWrap(true);
    note->setFont(TextStyles::caption());
    TextStyles::setSecondary(note);
    return note;
}

}  // namespace loomwright
