#include "app/widgets/ContentUnavailableView.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "app/widgets/QtText.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {

namespace {

// A wrapped description at a comfortable reading width: a word-wrapped label on its own
// asks for a narrow column, which breaks even a short sentence over several lines.
class DescriptionLabel : public QLabel {
public:
    static constexpr int readingWidth = 400;

    using QLabel::QLabel;

    QSize sizeHint() const override {
        const QMargins margins = contentsMargins();
        const int extra = margins.left() + margins.right() + 2 * margin();
        // One more pixel than the text's advance, so a line that fits is not wrapped by rounding.
        const int width = std::min(fontMetrics().horizontalAdvance(text()) + 1, readingWidth) + extra;
        return {width, heightForWidth(width)};
    }
};

}  // namespace

QWidget* makeContentUnavailableView(const char* objectName, std::string_view symbol, const QString& title,
                                    const QString& description, QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setObjectName(QString::fromLatin1(objectName));
    auto* column = new QVBoxLayout(view);
    // Stretches above and below centre the stack; the labels centre their own text.
    column->addStretch(1);
    column->setSpacing(8);
    auto* symbolLabel = new QLabel(view);
    Symbols::apply(symbolLabel, symbol, 40);
    auto* titleLabel = showingPlainText(new QLabel(title, view));
    titleLabel->setFont(TextStyles::scaled(17, QFont::Bold));
    for (QLabel* label : {symbolLabel, titleLabel}) {
        label->setAlignment(Qt::AlignHCenter);
        column->addWidget(label);
    }
    if (!description.isEmpty()) {
        auto* descriptionLabel = showingPlainText(new DescriptionLabel(description, view));
        descriptionLabel->setWordWrap(true);
        descriptionLabel->setAlignment(Qt::AlignHCenter);
        TextStyles::setSecondary(descriptionLabel);
        // Between two stretches the description takes its reading width where the pane has
        // room for it and the pane's width where not, and is as tall as its lines at that width.
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(descriptionLabel);
        row->addStretch(1);
        column->addLayout(row);
    }
    column->addStretch(1);
    return view;
}

}  // namespace loomwright
