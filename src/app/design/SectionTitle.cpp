/*
 * Builds a heading widget from a title and a caption; the labels belong to the returned box, which
 * belongs to the given parent, and the caller places it in a layout.
 */
#include "app/design/SectionTitle.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/widgets/TextStyles.h"

namespace loomwright {

QWidget* sectionTitle(const QString& title, const QString& detail, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("section-title"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* titleLabel = new QLabel(title, box);
    QFont font = TextStyles::title3();
    font.setBold(true);
    titleLabel->setFont(font);
    auto* detailLabel = new QLabel(detail, box);
    detailLabel->setFont(TextStyles::caption());
    // Lets a long caption run over several lines instead of forcing the box wider.
    detailLabel->setWordWrap(true);
    TextStyles::setSecondary(detailLabel);
    column->addWidget(titleLabel);
    column->addWidget(detailLabel);
    return box;
}

}  // namespace loomwright
