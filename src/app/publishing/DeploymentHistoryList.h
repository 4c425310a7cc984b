#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include "core/publishing/CloudflareRecords.h"

namespace loomwright {

// The rows of the Published Versions list: Cloudflare's deployments in the order it gave
// them. A deployment is the current one when its address is exactly the site's last
// deployment address; every other row offers "Restore…", disabled while a request runs.
class DeploymentHistoryList : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        titleRole = Qt::DisplayRole,  // "Current version" or "Published version"
        environmentRole = Qt::UserRole,  // the badge: "Production"; empty for none
        dateRole,                        // the creation time as the locale writes it; empty for none
        linkRole,                        // the address's host (or the whole address); empty for none
        isCurrentRole,
        canRestoreRole,                  // false for the current row and while busy
    };

    using QAbstractListModel::QAbstractListModel;

    // Rows change in place while the identifiers stay, so a refreshed list keeps its scroll.
    void setDeployments(std::vector<CloudflareDeployment> deployments, std::optional<std::string> currentURL,
                        bool busy);
    const CloudflareDeployment& deployment(int row) const { return deployments_.at(std::size_t(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // "production" shows as "Production", "preview branch" as "Preview Branch".
    static QString environmentBadge(const std::string& environment);
    // The link's label: the host of an address that reads as one, else the whole text;
    // none for a text that is no address.
    static std::optional<QString> linkLabel(const std::string& url);

private:
    bool isCurrent(const CloudflareDeployment& deployment) const;

    std::vector<CloudflareDeployment> deployments_;
    std::optional<std::string> currentURL_;
    bool busy_ = false;
};

// Paints a deployment: its symbol (a green check for the current one), its title with the
// environment badge, its time and its link, and "Restore…" at the right. A press on the
// button or the link is handed on through the signals.
class DeploymentRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the row's button and link are drawn, within the row's rectangle.
    static QRect restoreButtonRect(const QRect& row);
    static QRect linkRect(const QRect& row, const QModelIndex& index);

signals:
    void restoreRequested(int row);
    void linkActivated(int row);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

}  // namespace loomwright
