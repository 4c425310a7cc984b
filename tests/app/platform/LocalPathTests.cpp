#include "app/platform/LocalPath.h"

#include <filesystem>
#include <optional>
#include <string>

#include <QFile>
#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;

// A path as Qt shows it: every byte that is not UTF-8 becomes U+FFFD.
QString shown(const fs::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

// Names are bytes: one that is not UTF-8 comes back as itself, never as the name it reads
// like; when two names read the same, the path is not guessed.
TEST(LocalPath, TakesTheNameOnDiskThatReadsAsShown) {
    testing::TemporaryFolder folder;
    const fs::path latin1 = folder / "caf\xE9.loomwright";
    const fs::path inLatin1 = folder / "M\xFCnster" / "caf\xE9";
    const fs::path replacement = folder / "alone" / "caf\xEF\xBF\xBD.loomwright";
    const fs::path both = folder / "both";
    for (const fs::path& made : {latin1, inLatin1, replacement, both / "caf\xE9", both / "caf\xEF\xBF\xBD"})
        fs::create_directories(made);

    const struct {
        const char* name;
        QString shown;
        std::optional<fs::path> expected;
    } rows[] = {
        {"UTF-8 names as they are", shown(folder / "Field Notes \xC3\xA4" / "site.json"),
         folder / "Field Notes \xC3\xA4" / "site.json"},
        {"a Latin-1 name", shown(latin1), latin1},
        {"a Latin-1 folder with its separator", shown(latin1) + u'/', fs::path(latin1) += "/"},
        {"a file in a Latin-1 folder", shown(latin1 / "site.loomwright.json"), latin1 / "site.loomwright.json"},
        {"Latin-1 names at two levels", shown(inLatin1), inLatin1},
        {"a name that truly holds U+FFFD", shown(replacement), replacement},
        {"a new name typed with U+FFFD", shown(folder / "new \xEF\xBF\xBD"), folder / "new \xEF\xBF\xBD"},
        {"two names that read the same", shown(both / "caf\xE9"), std::nullopt},
        {"below two names that read the same", shown(both / "caf\xE9" / "site.loomwright.json"), std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LocalPath::fromShown(row.shown), row.expected);
    }
}

}  // namespace
}  // namespace loomwright
