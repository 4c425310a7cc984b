/*
 * Turns a vector of deployments into list rows and paints them by hand. The model answers each
 * role with finished text or a flag, and the delegate works from those roles alone, without
 * touching the deployment records. One layout function serves painting, row height and link
 * hit-testing, and one static function places the button, so what is drawn and what answers a
 * click stay aligned. Clicks leave the delegate as signals carrying a row number, which the
 * receiver turns back into a record through the model.
 */
#include "app/publishing/DeploymentHistoryList.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QUrl>

#include "app/widgets/ProjectSnapshotList.h"
#include "app/widgets/QtText.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

constexpr int horizontalInset = 16;
constexpr int verticalPadding = 7;
constexpr int iconWidth = 24;
constexpr int spacing = 14;
constexpr int lineSpacing = 4;
constexpr int badgeSpacing = 7;
// The height also sets the smallest row: 28 plus 7 above and 7 below makes 42 in sizeHint().
constexpr QSize buttonSize{96, 28};

const QString restoreText = QStringLiteral("Restore…");

QFont badgeFont() { return TextStyles::scaled(10, QFont::Medium); }

// Where each part of a row goes: the lines stack from the top, the button sits at the right.
struct RowLayout {
    QRect icon;
    QRect title;
    QRect badge;
    QRect date;
    QRect link;
};

// Places the parts from the texts the roles return. A part whose text is empty takes no vertical
// space and keeps a null rectangle, which paint() skips and which contains no point for a click to
// hit.
RowLayout layOut(const QRect& row, const QModelIndex& index) {
    RowLayout layout;
    const int left = row.left() + horizontalInset;
    const int textLeft = left + iconWidth + spacing;
    // The text column stops short of the button even on the current row, which draws none. In a
    // row 600 wide starting at 0 the button begins at 488, so text runs from 54 to 474.
    const int textRight = DeploymentRowDelegate::restoreButtonRect(row).left() - spacing;
    int top = row.top() + verticalPadding;
    const QFontMetrics headline(TextStyles::headline());
    const QFontMetrics caption(TextStyles::caption());

    const QString title = index.data(DeploymentHistoryList::titleRole).toString();
    layout.title = QRect(textLeft, top, headline.horizontalAdvance(title), headline.height());
    const QString environment = index.data(DeploymentHistoryList::environmentRole).toString();
    if (!environment.isEmpty()) {
        const QFontMetrics badge(badgeFont());
        // The pill is 12 wider and 6 taller than its text, which leaves 6 at each side and 3 above
        // and below once the text is centred.
        const int width = badge.horizontalAdvance(environment) + 12;
        const int height = badge.height() + 6;
        // QRect::right() is the last pixel inside the rectangle, so 1 is added to reach the
        // title's true edge before the gap. The badge is centred on the headline's height and does
        // not push the next line down.
        layout.badge = QRect(layout.title.right() + 1 + badgeSpacing, top + (headline.height() - height) / 2, width,
                             height);
    }
    top += headline.height();
    if (!index.data(DeploymentHistoryList::dateRole).toString().isEmpty()) {
        top += lineSpacing;
        layout.date = QRect(textLeft, top, textRight - textLeft, caption.height());
        top += caption.height();
    }
    const QString link = index.data(DeploymentHistoryList::linkRole).toString();
    if (!link.isEmpty()) {
        top += lineSpacing;
        // The rectangle is no wider than the link's text, so a click in the blank space beside it
        // is not taken for a click on the link.
        layout.link = QRect(textLeft, top, std::min(caption.horizontalAdvance(link), textRight - textLeft),
                            caption.height());
        top += caption.height();
    }
    const int bottom = top + verticalPadding;
    // The icon's rectangle spans the whole text stack, paddings included. sizeHint() relies on
    // this and reads its height as the height of the content.
    layout.icon = QRect(left, row.top(), iconWidth, bottom - row.top());
    return layout;
}

}  // namespace

void DeploymentHistoryList::setDeployments(std::vector<CloudflareDeployment> deployments,
                                           std::optional<std::string> currentURL, bool busy) {
    // Rows count as the same when the identifiers match in the same order. The sizes are compared
    // first because this form of std::equal reads as many elements from the second range as the
    // first one has.
    const bool sameRows =
        deployments.size() == deployments_.size() &&
        std::equal(deployments.begin(), deployments.end(), deployments_.begin(),
                   [](const CloudflareDeployment& a, const CloudflareDeployment& b) { return a.id == b.id; });
    if (!sameRows) {
        // The fields must change between the begin and end calls, since attached views drop what
        // they know of the old rows there.
        beginResetModel();
        deployments_ = std::move(deployments);
        currentURL_ = std::move(currentURL);
        busy_ = busy;
        endResetModel();
        return;
    }
    // Equal identifiers say nothing about the other fields, and the current address or the busy
    // flag may have changed too. Everything is therefore stored again and all rows are announced
    // as changed, which repaints their titles and buttons.
    deployments_ = std::move(deployments);
    currentURL_ = std::move(currentURL);
    busy_ = busy;
    // An empty list has no last row, and index(-1) would be invalid, so nothing is announced.
    if (!deployments_.empty()) emit dataChanged(index(0), index(int(deployments_.size()) - 1));
}

// The list is flat, so a valid parent, meaning a row, reports no children.
int DeploymentHistoryList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(deployments_.size());
}

bool DeploymentHistoryList::isCurrent(const CloudflareDeployment& deployment) const {
    // The comparison is by exact text, so a difference as small as a trailing slash makes a row
    // not current. Without a current address no row matches, and each one offers the button.
    return currentURL_ && deployment.url == *currentURL_;
}

QVariant DeploymentHistoryList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(deployments_.size())) return {};
    const CloudflareDeployment& deployment = deployments_[std::size_t(index.row())];
    const bool current = isCurrent(deployment);
    switch (role) {
    case titleRole: return current ? QStringLiteral("Current version") : QStringLiteral("Published version");
    case environmentRole: return environmentBadge(deployment.environment);
    case dateRole: return deployment.createdAt ? ProjectSnapshotList::dateText(*deployment.createdAt) : QString();
    case linkRole: return linkLabel(deployment.url).value_or(QString());
    case isCurrentRole: return current;
    // Depends on the busy flag as well as the row, so setDeployments() has to be called again when
    // a request starts or ends.
    case canRestoreRole: return !current && !busy_;
    // Joins the texts of the other roles for screen readers and leaves out empty ones, so a
    // production row with no date or link reads "Published version, Production".
    case Qt::AccessibleTextRole: {
        QStringList parts{data(index, titleRole).toString()};
        for (const Role part : {environmentRole, dateRole, linkRole}) {
            const QString text = data(index, part).toString();
            if (!text.isEmpty()) parts << text;
        }
        return parts.join(QStringLiteral(", "));
    }
    default: return {};
    }
}

QString DeploymentHistoryList::environmentBadge(const std::string& environment) {
    // Lowering everything first makes the result independent of the input's case: "PREVIEW branch"
    // becomes "Preview Branch". Only white space starts a new word, so "pre-release" becomes
    // "Pre-release".
    QString badge = qstring(environment).toLower();
    bool wordStart = true;
    for (QChar& character : badge) {
        if (wordStart && character.isLetter()) character = character.toUpper();
        wordStart = character.isSpace();
    }
    return badge;
}

std::optional<QString> DeploymentHistoryList::linkLabel(const std::string& url) {
    // Strict mode rejects malformed text instead of repairing it. A scheme is required as well,
    // because a bare word would otherwise pass as a valid relative address.
    const QUrl address(qstring(url), QUrl::StrictMode);
    if (url.empty() || !address.isValid() || address.scheme().isEmpty()) return std::nullopt;
    return address.host().isEmpty() ? qstring(url) : address.host();
}

QRect DeploymentRowDelegate::restoreButtonRect(const QRect& row) {
    // Anchored to the right edge and centred vertically. In a row of the minimum height, 42, the
    // button gets 7 above and 7 below.
    return QRect(row.right() + 1 - horizontalInset - buttonSize.width(),
                 row.top() + (row.height() - buttonSize.height()) / 2, buttonSize.width(), buttonSize.height());
}

QRect DeploymentRowDelegate::linkRect(const QRect& row, const QModelIndex& index) { return layOut(row, index).link; }

QSize DeploymentRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Only the height of this trial layout is used, and it depends on the fonts and on which texts
    // are present, not on the rectangle. The floor of 400 keeps the text column's width positive
    // while the view has no real width yet.
    const RowLayout layout = layOut(QRect(0, 0, std::max(option.rect.width(), 400), 1000), index);
    return {option.rect.width(), std::max(layout.icon.height(), buttonSize.height() + 2 * verticalPadding)};
}

void DeploymentRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    // The view paints its other rows with the same painter, so pen, brush, font and render hints
    // are put back at the end.
    painter->save();
    const RowLayout layout = layOut(option.rect, index);
    const bool current = index.data(DeploymentHistoryList::isCurrentRole).toBool();
    const QColor secondary = TextStyles::secondary(option.palette);

    const int iconSize = 22;
    // Asking for the painter's pixel ratio keeps the symbol sharp: at a ratio of 2 the 22 by 22
    // icon is backed by 44 by 44 pixels.
    const QPixmap icon = Symbols::drawn(current ? "checkmark.circle.fill" : "clock.arrow.circlepath")
                             .pixmap(QSize(iconSize, iconSize), painter->device()->devicePixelRatioF());
    {
        // The symbol is drawn in the text colour, then tinted.
        QPixmap tinted(icon.size());
        // The copy is created at the pixel size and needs the same ratio. Without it, a 44 by 44
        // copy would count as that many logical units and the symbol would fill only a quarter of
        // it.
        tinted.setDevicePixelRatio(icon.devicePixelRatio());
        tinted.fill(Qt::transparent);
        QPainter tint(&tinted);
        tint.drawPixmap(0, 0, icon);
        // SourceIn keeps the fill only where the symbol already has opacity, so its shape and soft
        // edges survive in the new colour.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted.rect(), current ? TextStyles::green() : secondary);
        // Painting on the pixmap has to finish before the pixmap itself is drawn into the row.
        tint.end();
        const QRect area = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, QSize(iconSize, iconSize), layout.icon);
        painter->drawPixmap(area, tinted);
    }

    painter->setFont(TextStyles::headline());
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(layout.title, Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(DeploymentHistoryList::titleRole).toString());
    if (!layout.badge.isNull()) {
        QColor fill = option.palette.color(QPalette::Text);
        fill.setAlphaF(0.08f);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(layout.badge, layout.badge.height() / 2.0, layout.badge.height() / 2.0);
        painter->setFont(badgeFont());
        painter->setPen(secondary);
        painter->drawText(layout.badge, Qt::AlignCenter, index.data(DeploymentHistoryList::environmentRole).toString());
    }
    painter->setFont(TextStyles::caption());
    if (!layout.date.isNull()) {
        painter->setPen(secondary);
        painter->drawText(layout.date, Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(DeploymentHistoryList::dateRole).toString());
    }
    if (!layout.link.isNull()) {
        painter->setPen(option.palette.color(QPalette::Link));
        const QString link = index.data(DeploymentHistoryList::linkRole).toString();
        // The layout caps the link at the text column, so the host is fitted to the rectangle's
        // width with the font it is drawn in.
        painter->drawText(layout.link, Qt::AlignLeft | Qt::AlignVCenter,
                          fitted(link, QFontMetrics(painter->font()), layout.link.width()));
    }

    if (!current) {
        QStyleOptionButton button;
        // The button is only painted, not a child widget. initFrom() also copies the view's own
        // state flags, so the state is set afresh below and the view's focus or hover does not
        // show on the button.
        button.initFrom(option.widget);
        button.rect = restoreButtonRect(option.rect);
        button.text = restoreText;
        button.state = QStyle::State_Raised;
        if (index.data(DeploymentHistoryList::canRestoreRole).toBool()) button.state |= QStyle::State_Enabled;
        else button.palette.setCurrentColorGroup(QPalette::Disabled);
        // The option may carry no widget, in which case the application's style draws the button.
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
    }
    painter->restore();
}

// Acts on the release of the left button and returns true when the click was for the button or the
// link. Other events return false and are left to the view.
bool DeploymentRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const QPoint at = mouse->position().toPoint();
    // The current row draws no button, so that area is not tested there. Where a disabled button
    // is hit, the click is swallowed without a signal.
    if (!index.data(DeploymentHistoryList::isCurrentRole).toBool() && restoreButtonRect(option.rect).contains(at)) {
        if (index.data(DeploymentHistoryList::canRestoreRole).toBool()) emit restoreRequested(index.row());
        return true;
    }
    if (linkRect(option.rect, index).contains(at)) {
        emit linkActivated(index.row());
        return true;
    }
    return false;
}

}  // namespace loomwright
