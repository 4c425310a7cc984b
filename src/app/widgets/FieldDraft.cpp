#include "app/widgets/FieldDraft.h"

#include <vector>

#include <QLineEdit>
#include <QPointer>

namespace loomwright {

FieldDraft::FieldDraft(QLineEdit& field, std::function<void()> commit)
    : QObject(&field), commit_(std::move(commit)) {}

void FieldDraft::keep(QLineEdit& field, std::function<void()> commit) { new FieldDraft(field, std::move(commit)); }

void FieldDraft::commitAll(const QWidget& within) {
    // A commit changes the site, and the screen may make some of its fields anew meanwhile.
    std::vector<QPointer<FieldDraft>> drafts;
    for (FieldDraft* draft : within.findChildren<FieldDraft*>()) drafts.emplace_back(draft);
    for (const QPointer<FieldDraft>& draft : drafts) {
        if (!draft) continue;
        // Showing or committing a text sets it, which clears the field's mark of an edit.
        const auto* field = static_cast<const QLineEdit*>(draft->parent());
        if (!field->isModified() || !draft->commit_) continue;
        // A copy: the commit may make the field anew, and this keeper goes with the old one.
        const std::function<void()> commit = draft->commit_;
        commit();
    }
}

}  // namespace loomwright
