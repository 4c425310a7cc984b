#include "app/model/AppModel.h"

#include <algorithm>
#include <exception>
#include <system_error>

#include <QPointer>
#include <QUrl>

#include "app/model/UserInteraction.h"
#include "app/model/Workspace.h"
#include "core/support/AtomicFile.h"
#include "core/support/UnicodeText.h"

namespace loomwright {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view openFailureTitle = "Could not open Markdown editor";
constexpr std::string_view readFailureTitle = "Could not read Markdown editor changes";
// A Markdown file larger than this is not an entry someone is writing.
constexpr std::uintmax_t largestExternalFile = 64 * 1024 * 1024;

const std::string& bodyText(const SiteEntry& entry) {
    return entry.markdown ? *entry.markdown : entry.html;
}

}  // namespace

std::string AppModel::externalEditingFileName(const SiteEntry& entry) {
    std::string name;
    for (const char character : entry.slug) {
        const bool safe = (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') ||
                          (character >= '0' && character <= '9') || character == '.' || character == '_' ||
                          character == '-';
        // One hyphen per character, not per byte: the bytes after a lead byte are skipped.
        if ((static_cast<unsigned char>(character) & 0xC0) == 0x80) continue;
        name.push_back(safe ? character : '-');
    }
    if (name.empty()) name = "entry";
    return name + "-" + entry.id.substr(0, 8) + ".md";
}

void AppModel::openSelectedEntryInExternalEditor(bool preferPenrill) {
    if (!projectURL_) return;
    const SiteEntry* entry = selectedEntry();
    if (!entry || selectedContentLooksLikeHTML()) return;

    const fs::path file = *projectURL_ / externalEditingFolderName / externalEditingFileName(*entry);
    const std::string text = bodyText(*entry);
    try {
        std::error_code error;
        fs::create_directories(file.parent_path(), error);
        if (error) throw FileSystemError(FileSystemErrorCase::cannotCreateFolder, file.parent_path(), error.message());
        AtomicFile::write(file, text);
    } catch (const std::exception& failure) {
        setAlertTitle(std::string(openFailureTitle));
        setAlertMessage(failure.what());
        setShowingAlert(true);
        return;
    }

    externalEditingSession_ = ExternalEditingSession{entry->id, file, text, std::nullopt};
    startExternalEditingMonitor();

    // Whether the editor started is not observed: the file is there either way.
    if (preferPenrill) {
        if (const auto application = services_.workspace->applicationForDesktopID(std::string(penrillDesktopID))) {
            services_.workspace->openFiles({file}, *application);
            return;
        }
    }
    services_.workspace->openURL(QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded).toStdString());
}

void AppModel::startExternalEditingMonitor() {
    cancel(externalEditingTask_);
    externalEditingTask_ = TaskHandle{};
    const std::stop_token stop = externalEditingTask_->stop.get_token();
    importExternalEditingChange();
    // The exchange may have ended the session, or a nested loop of its alert started another.
    if (stop.stop_requested() || !externalEditingTask_) return;
    armExternalEditingPoll();
}

void AppModel::armExternalEditingPoll() {
    if (!externalEditingTask_) return;
    const std::stop_token stop = externalEditingTask_->stop.get_token();
    externalEditingTask_->delay = services_.scheduler->schedule(
        externalEditingPollInterval, [model = QPointer<AppModel>(this), stop] {
            if (!model || stop.stop_requested()) return;
            model->importExternalEditingChange();
            // Armed again only now: a conflict alert still open holds the next round back
            // instead of stacking a second alert on it.
            if (model && !stop.stop_requested()) model->armExternalEditingPoll();
        });
}

std::optional<std::string> AppModel::readExternalEditingFile(const fs::path& file) const {
    try {
        return AtomicFile::readLimited(file, largestExternalFile);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void AppModel::importExternalEditingChange() {
    if (!externalEditingSession_) return;
    const ExternalEditingSession session = *externalEditingSession_;

    const std::optional<std::string> fileText = readExternalEditingFile(session.fileURL);
    if (!fileText) {
        // The file was deleted or can no longer be read: the hand-over is over.
        externalEditingSession_.reset();
        cancel(externalEditingTask_);
        return;
    }
    if (*fileText == session.lastSynchronizedContent) return;
    // Bytes that are not UTF-8 would make every later save of the project fail: they are
    // refused, and reported once per save of the other editor.
    if (!UnicodeText::isValidUTF8(*fileText)) {
        if (session.refusedContent == *fileText) return;
        externalEditingSession_->refusedContent = *fileText;
        // Found by the poll while the person may be typing.
        showUnaskedAlert(std::string(readFailureTitle),
                         "The file “" + session.fileURL.filename().string() +
                             "” is not UTF-8 text, so its changes were not taken into the entry. Save it as UTF-8 "
                             "in the other editor.");
        return;
    }
    if (!site_) return;
    // The session outlives its entry: a deleted entry just has nothing to take changes.
    std::optional<std::size_t> index = indexOfEntry(session.entryID);
    if (!index) return;

    const std::string& current = bodyText(site_->entries[*index]);
    if (current == session.lastSynchronizedContent || current == *fileText) {
        takeExternalEditingChange(*index, *fileText);
        return;
    }
    // Closed unanswered, the question waits for the other editor's next save: asked again at
    // every poll, it would come back under the person's typing.
    if (session.refusedContent == *fileText) return;

    const AlertResponse answer = services_.interaction->runAlert({
        .style = AlertRequest::Style::warning,
        .message = QStringLiteral("This article changed in two editors"),
        .informativeText =
            QStringLiteral("Choose which version Loomwright should keep. Neither version has been discarded yet."),
        .buttons = {QStringLiteral("Use External Version"), QStringLiteral("Keep Loomwright Version")},
        // The outside editor's save comes while the person may be typing here.
        .arrivesUnasked = true,
    });
    // While the alert was open the project may have been closed, another entry handed out
    // or this one deleted: an answer about a session that is gone changes nothing.
    if (externalEditingSession_ != session || !site_) return;
    index = indexOfEntry(session.entryID);
    if (!index) return;

    if (answer.button == 0) {
        takeExternalEditingChange(*index, *fileText);
    } else if (answer.button == 1) {
        const std::string kept = bodyText(site_->entries[*index]);
        try {
            AtomicFile::write(session.fileURL, kept);
        } catch (const std::exception&) {
            // The next poll finds the other editor's text again and asks again.
        }
        externalEditingSession_->lastSynchronizedContent = kept;
    } else {
        // Closed without an answer: nothing is decided, and neither text changes.
        externalEditingSession_->refusedContent = *fileText;
    }
}

void AppModel::takeExternalEditingChange(std::size_t entryIndex, const std::string& fileText) {
    SiteEntry& entry = site_->entries[entryIndex];
    const bool changed = entry.markdown != fileText;
    entry.markdown = fileText;
    siteChangedInPlace(changed);
    externalEditingSession_->lastSynchronizedContent = fileText;
    externalEditingSession_->refusedContent.reset();
    setExternalEditingRevision(externalEditingRevision_ + 1);
    setIsDirty(true);
    setBuildNeedsUpdate(true);
    schedulePreview(entry.id);
    scheduleAutosave();
}

}  // namespace loomwright
