/*
 * Builds a sheet's header bar as one row: symbol, title, optional second line, optional button,
 * Done. The short overload only wraps its subtitle in options and calls the full one. The widgets
 * are children of the header, which is itself a child of the sheet, so they go when the sheet
 * goes.
 */
#include "app/widgets/SheetHeader.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/widgets/QtText.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {

QWidget* makeSheetHeader(QDialog* sheet, std::string_view symbol, const QString& title, const QString& subtitle) {
    return makeSheetHeader(sheet, symbol, title, SheetHeaderOptions{.subtitle = subtitle});
}

QWidget* makeSheetHeader(QDialog* sheet, std::string_view symbol, const QString& title,
                         const SheetHeaderOptions& options) {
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
    const bool named = !options.subtitleName.isEmpty();
    if (named || !options.subtitle.isEmpty()) {
        auto* subtitleLabel = showingPlainText(new QLabel(options.subtitle, header));
        subtitleLabel->setObjectName(options.subtitleName);
        subtitleLabel->setFont(TextStyles::callout());
        TextStyles::setSecondary(subtitleLabel);
        // Just one thing takes the spare width and pushes the buttons to the right: a named line
        // by its stretch factor, otherwise the stretch added below.
        row->addWidget(subtitleLabel, named ? 1 : 0);
    }
    if (!named) row->addStretch(1);
    if (options.trailingButton) {
        // The header takes the button over, and with it its deletion.
        options.trailingButton->setParent(header);
        row->addWidget(options.trailingButton);
    }
    auto* done = new QPushButton(QStringLiteral("Done"), header);
    done->setObjectName(QStringLiteral("Done"));
    if (options.doneIsDefault) {
        done->setDefault(true);
        QObject::connect(done, &QPushButton::clicked, sheet, &QDialog::accept);
    } else {
        // Push buttons in a dialog are auto-default, so without this Return could still press
        // Done.
        done->setAutoDefault(false);
        QObject::connect(done, &QPushButton::clicked, sheet, &QDialog::reject);
    }
    row->addWidget(done);
    return header;
}

}  // namespace loomwright
