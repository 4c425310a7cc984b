/*
 * Builds the bar that offers a redirect after an address change, and keeps it in step with the
 * model. The constructor lays out a title, an explanatory text and three answer buttons once;
 * refresh() then asks the model for the selected entry's offer and shows or hides the whole bar. A
 * click only passes its answer to the model: the bar changes when one of the model's signals leads
 * back to refresh().
 */
#include "app/editor/SlugChangeOfferBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/widgets/QtText.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"
#include "app/widgets/WrappingLine.h"
#include "app/widgets/WrappingRowLayout.h"

namespace loomwright {

SlugChangeOfferBar::SlugChangeOfferBar(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("slug-change-offer"));
    // A plain QWidget subclass paints no style sheet background without this attribute, so the
    // tint set below would not show.
    setAttribute(Qt::WA_StyledBackground, true);
    // Selecting by object name keeps the tint and the rounded corners off the child widgets.
    setStyleSheet(QStringLiteral("#slug-change-offer { background: rgba(255, 149, 0, 25); border-radius: 10px; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 12);
    column->setSpacing(6);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    auto* icon = new QLabel(this);
    Symbols::apply(icon, "exclamationmark.triangle.fill", 14);
    heading->addWidget(icon, 0, Qt::AlignTop);
    auto* title = new WrappingLine(qstring(AppModel::slugChangeTitle), this);
    title->setObjectName(QStringLiteral("slug-change-title"));
    title->setFont(TextStyles::headline());
    heading->addWidget(title, 1);
    column->addLayout(heading);

    informative_ = new WrappingLine(this);
    informative_->setObjectName(QStringLiteral("slug-change-text"));
    informative_->setFont(TextStyles::caption());
    TextStyles::setSecondary(informative_);
    column->addWidget(informative_);

    auto* buttons = new QWidget(this);
    auto* row = new WrappingRowLayout(buttons);
    row->setContentsMargins(0, 4, 0, 0);
    using Answer = AppModel::SlugChangeAnswer;
    const struct {
        const char* name;
        QString title;
        Answer answer;
    } answers[] = {
        {"add-redirect", tr("Add Redirect"), Answer::addRedirect},
        {"change-without-redirect", tr("Change Without Redirect"), Answer::changeWithoutRedirect},
        {"cancel-change", tr("Cancel Change"), Answer::cancelChange},
    };
    for (const auto& [name, text, answer] : answers) {
        auto* button = new QPushButton(text, buttons);
        button->setObjectName(QString::fromLatin1(name));
        // A click answers and leaves the keyboard where it was; only Tab brings it here.
        button->setFocusPolicy(Qt::TabFocus);
        // Inside a dialog a push button is auto-default unless told otherwise, and Return could
        // then give an answer.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, answer] { model_.answerSlugChange(answer); });
        row->addWidget(button);
    }
    column->addWidget(buttons);

    connect(&model_, &AppModel::slugChangeOffersChanged, this, &SlugChangeOfferBar::refresh);
    connect(&model_, &AppModel::selectedEntryIDChanged, this, &SlugChangeOfferBar::refresh);
    // An offer applies while its entry holds the new address: any other slug hides it.
    connect(&model_, &AppModel::siteChanged, this, [this] {
        if (!model_.isBodyOnlyChange()) refresh();
    });
    refresh();
}

// Hiding leaves the old text in the label; it is overwritten before the bar next shows. The offer
// pointer is used only within this call and is not kept.
void SlugChangeOfferBar::refresh() {
    const AppModel::SlugChangeOffer* offer = model_.selectedSlugChangeOffer();
    if (offer) informative_->setText(qstring(AppModel::slugChangeInformativeText(*offer)));
    setVisible(offer != nullptr);
}

}  // namespace loomwright
