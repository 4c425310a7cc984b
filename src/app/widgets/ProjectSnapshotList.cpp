#include "app/widgets/ProjectSnapshotList.h"

#include <memory>

#include <QLocale>

#include <unicode/datefmt.h>
#include <unicode/unistr.h>

namespace loomwright {
namespace {

QString badgeText(std::int64_t count, const char* word) { return QString::number(count) + QString::fromUtf8(word); }

}  // namespace

void ProjectSnapshotList::setSnapshots(std::vector<ProjectSnapshot> snapshots) {
    beginResetModel();
    snapshots_ = std::move(snapshots);
    endResetModel();
}

int ProjectSnapshotList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(snapshots_.size());
}

QVariant ProjectSnapshotList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const ProjectSnapshot& item = snapshots_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case dateRole: return dateText(item.createdAt);
    case entriesRole: return badgeText(item.entryCount, " entries");
    case publishedRole: return badgeText(item.publishedCount, " published");
    case Qt::AccessibleTextRole:
        return dateText(item.createdAt) + QStringLiteral(", ") + badgeText(item.entryCount, " entries") +
               QStringLiteral(", ") + badgeText(item.publishedCount, " published");
    default: return {};
    }
}

QString ProjectSnapshotList::dateText(Date createdAt) {
    const icu::Locale locale(QLocale().bcp47Name().toUtf8().constData());
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, locale));
    if (!format) return {};
    icu::UnicodeString text;
    format->format(UDate(createdAt.time_since_epoch().count()), text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

}  // namespace loomwright
