/*
 * Serves a list of snapshots to Qt views, one row each, with its date text and counts.
 * setSnapshots() works out all date texts once, because whether a row needs seconds depends on the
 * other rows; data() then only looks them up. The two vectors therefore have to stay the same
 * length and order.
 */
#include "app/widgets/ProjectSnapshotList.h"

#include <map>
#include <memory>

#include <QLocale>

#include <unicode/datefmt.h>
#include <unicode/unistr.h>

namespace loomwright {
namespace {

QString badgeText(std::int64_t count, const char* word) { return QString::number(count) + QString::fromUtf8(word); }

// The dates of the rows: versions saved within one minute would read alike, so those are
// written to the second.
std::vector<QString> dateTexts(const std::vector<ProjectSnapshot>& snapshots) {
    std::vector<QString> texts;
    std::map<QString, int> uses;
    for (const ProjectSnapshot& snapshot : snapshots) {
        texts.push_back(ProjectSnapshotList::dateText(snapshot.createdAt));
        ++uses[texts.back()];
    }
    // The counts are keyed by the texts of the first pass, so rewriting one row leaves its twins'
    // count as it was and they are rewritten too.
    for (std::size_t row = 0; row < texts.size(); ++row)
        if (uses[texts[row]] > 1)
            texts[row] = ProjectSnapshotList::dateText(snapshots[row].createdAt, ProjectSnapshotList::TimeDetail::seconds);
    return texts;
}

}  // namespace

void ProjectSnapshotList::setSnapshots(std::vector<ProjectSnapshot> snapshots) {
    beginResetModel();
    snapshots_ = std::move(snapshots);
    // Done between the reset calls, so no view reads new snapshots against old dates.
    dateTexts_ = dateTexts(snapshots_);
    endResetModel();
}

int ProjectSnapshotList::row(const std::string& id) const {
    for (std::size_t row = 0; row < snapshots_.size(); ++row)
        if (snapshots_[row].id() == id) return int(row);
    return -1;
}

int ProjectSnapshotList::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(snapshots_.size());
}

QVariant ProjectSnapshotList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const ProjectSnapshot& item = snapshots_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case dateRole: return dateTexts_[std::size_t(index.row())];
    case entriesRole: return badgeText(item.entryCount, " entries");
    case publishedRole: return badgeText(item.publishedCount, " published");
    case Qt::AccessibleTextRole:
        return dateTexts_[std::size_t(index.row())] + QStringLiteral(", ") + badgeText(item.entryCount, " entries") +
               QStringLiteral(", ") + badgeText(item.publishedCount, " published");
    default: return {};
    }
}

QString ProjectSnapshotList::dateText(Date createdAt, TimeDetail detail) {
    const icu::Locale locale(QLocale().bcp47Name().toUtf8().constData());
    const auto timeStyle = detail == TimeDetail::seconds ? icu::DateFormat::kMedium : icu::DateFormat::kShort;
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, timeStyle, locale));
    if (!format) return {};
    icu::UnicodeString text;
    // UDate counts milliseconds since 1970 and the ticks are passed unconverted, so Date has to
    // tick in milliseconds.
    format->format(UDate(createdAt.time_since_epoch().count()), text);
    // Both sides hold UTF-16; the length is passed because ICU's buffer need not end in a zero.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

}  // namespace loomwright
