#include "widgets/SheetHeader.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"
#include "widgets/QtText.h"

namespace loomwright {

QWidget* makeSheetHeader(QDialog* sheet, std::string_view symbol, const QString& title, const QString& subtitle) {
    auto* header = new QWidget(sheet);
    header->setObjectName(QStringLiteral("header"));
    header->setFixedHeight(64);
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::AlternateBase);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(22, 0, 22, 0);
    row->setSpacing(12);
    auto* symbolLabel = new QLabel(header);
    Symbols::apply(symbolLabel, symbol, 20);
    row->addWidget(symbolLabel);
    auto* titleLabel = new QLabel(title, header);
    titleLabel->setFont(TextStyles::scaled(17, QFont::Bold));
    row->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto* subtitleLabel = showingPlainText(new QLabel(subtitle, header));
        subtitleLabel->setFont(TextStyles::callout());
        TextStyles::setSecondary(subtitleLabel);
        row->addWidget(subtitleLabel);
    }
    row->addStretch(1);
    auto* done = new QPushButton(QStringLiteral("Done"), header);
    done->setObjectName(QStringLiteral("Done"));
    done->setDefault(true);
    QObject::connect(done, &QPushButton::clicked, sheet, &QDialog::accept);
    row->addWidget(done);
    return header;
}

}  // namespace loomwright
