/*
 * Stacks word-wrapped caption labels, one per string of a fixed list, with no state to update once
 * the constructor has run.
 */
#include "app/publishing/CloudflareTokenHelp.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/widgets/TextStyles.h"

namespace loomwright {

CloudflareTokenHelp::CloudflareTokenHelp(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tokenHelp"));
    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(3);
    for (const char* text : {"Brae Loomwright CMS only needs:", "Account → Cloudflare Pages → Edit",
                             "Account Resources → Include → your Cloudflare account"}) {
        // The strings hold arrows outside Latin-1, so they have to be decoded as UTF-8 to come out
        // whole.
        auto* line = new QLabel(QString::fromUtf8(text), this);
        line->setObjectName(QStringLiteral("tokenHelpLine"));
        line->setTextFormat(Qt::PlainText);
        line->setFont(TextStyles::caption());
        line->setWordWrap(true);
        TextStyles::setSecondary(line);
        lines->addWidget(line);
    }
}

}  // namespace loomwright
