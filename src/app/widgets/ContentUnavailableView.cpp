#include "widgets/ContentUnavailableView.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"
#include "widgets/QtText.h"

namespace loomwright {

QWidget* makeContentUnavailableView(const char* objectName, std::string_view symbol, const QString& title,
                                    const QString& description, QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setObjectName(QString::fromLatin1(objectName));
    auto* column = new QVBoxLayout(view);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(8);
    auto* symbolLabel = new QLabel(view);
    Symbols::apply(symbolLabel, symbol, 40);
    auto* titleLabel = showingPlainText(new QLabel(title, view));
    titleLabel->setFont(TextStyles::scaled(17, QFont::Bold));
    QList<QLabel*> labels{symbolLabel, titleLabel};
    if (!description.isEmpty()) {
        auto* descriptionLabel = showingPlainText(new QLabel(description, view));
        descriptionLabel->setWordWrap(true);
        TextStyles::setSecondary(descriptionLabel);
        labels.append(descriptionLabel);
    }
    for (QLabel* label : labels) {
        label->setAlignment(Qt::AlignHCenter);
        column->addWidget(label);
    }
    return view;
}

}  // namespace loomwright
