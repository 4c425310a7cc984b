/*
 * Turns the import counts into sentences for the user, passing over the counts that are zero.
 */
#include "core/importers/GhostImportReport.h"

namespace loomwright {

std::vector<std::string> GhostImportReport::reviewNotes() const {
    // The table's order is the order of the notes. Each text starts with a space because the count
    // is put directly before it: with restricted at 2 and the rest at 0, the result is one note
    // starting "2 members-only".
    const struct {
        std::int64_t count;
        const char* text;
    } lines[] = {
        {restricted, " members-only or paid entries remain restricted and are excluded from Build and Publish."},
        {scheduled, " scheduled entries go online only after their date and the next Build or Publish."},
        {remoteImages, " web-hosted images should be reviewed after the asset copy finishes."},
        {renamedRoutes, " duplicate URLs receive a numbered suffix so every imported page can be built."},
        {unbuildableRoutes, " URL slugs that could not be built as written are changed so every imported page can be built."},
    };
    std::vector<std::string> notes;
    for (const auto& line : lines) {
        if (line.count > 0) notes.push_back(std::to_string(line.count) + line.text);
    }
    return notes;
}

}  // namespace loomwright
