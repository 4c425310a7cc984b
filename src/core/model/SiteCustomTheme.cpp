/*
 * Decides whether a custom theme's templates contain anything, and holds the editable wording of
 * the built-in themes. The blank test decodes each template as UTF-8, one code point at a time,
 * and stops at the first that is not white space or cannot be decoded. The wording tables are
 * looked up by theme, and their keys, prefixed with the theme's word, become the keys of a site's
 * `themeTextOverrides`.
 */
#include "core/model/SiteCustomTheme.h"

#include <array>
#include <cstddef>
#include <optional>

namespace loomwright {

namespace {

// Unicode White_Space, line breaks included.
constexpr bool isWhiteSpace(char32_t codePoint) {
    if (codePoint >= 0x09 && codePoint <= 0x0D) return true;
    // The range ends before U+200B, so a zero-width space counts as content.
    if (codePoint >= 0x2000 && codePoint <= 0x200A) return true;
    switch (codePoint) {
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return false;
    }
}

struct SequenceStart {
    std::size_t length;
    char32_t bits;      // the payload of the lead byte
    char32_t smallest;  // anything below is an overlong encoding
};

// The high bits of the lead byte give the length: 0xC3 matches the two-byte pattern and leaves
// payload 3. A continuation byte (0x80 to 0xBF) or a lead from 0xF8 up matches nothing.
std::optional<SequenceStart> sequenceStart(unsigned char lead) {
    if (lead < 0x80) return SequenceStart{1, lead, 0};
    if ((lead & 0xE0) == 0xC0) return SequenceStart{2, lead & 0x1Fu, 0x80};
    if ((lead & 0xF0) == 0xE0) return SequenceStart{3, lead & 0x0Fu, 0x800};
    if ((lead & 0xF8) == 0xF0) return SequenceStart{4, lead & 0x07u, 0x10000};
    return std::nullopt;
}

// Decodes the UTF-8 sequence at `position` and moves past it. Malformed and overlong
// sequences give none, so a stray byte never passes for white space.
std::optional<char32_t> decodeNext(std::string_view text, std::size_t& position) {
    const auto start = sequenceStart(static_cast<unsigned char>(text[position]));
    // The length is checked before the loop reads ahead, so a sequence cut off by the end of the
    // text fails. The caller must ensure `position` is inside the text, as the lead byte is read
    // first.
    if (!start || position + start->length > text.size()) return std::nullopt;
    char32_t codePoint = start->bits;
    for (std::size_t offset = 1; offset < start->length; ++offset) {
        const auto continuation = static_cast<unsigned char>(text[position + offset]);
        if ((continuation & 0xC0) != 0x80) return std::nullopt;
        // Each continuation byte adds six bits: E3 80 80 starts at 3, becomes 0xC0, then 0x3000,
        // the ideographic space.
        codePoint = (codePoint << 6) | (continuation & 0x3Fu);
    }
    // C0 A0 would decode to 0x20, a space, but is below the two-byte minimum of 0x80 and is
    // refused.
    if (codePoint < start->smallest || codePoint > 0x10FFFF) return std::nullopt;
    position += start->length;
    return codePoint;
}

// Trimming white space at both ends leaves nothing exactly when every character is
// white space.
bool isBlank(std::string_view text) {
    std::size_t position = 0;
    while (position < text.size()) {
        const auto codePoint = decodeNext(text, position);
        // Undecodable bytes count as content, so a damaged template is not taken for an empty one.
        // Stopping here also matters because a failed decode leaves `position` where it was.
        if (!codePoint || !isWhiteSpace(*codePoint)) return false;
    }
    return true;
}

// The first string of a row is its key. Changing one leaves overrides saved under the old key
// unmatched.
constexpr std::array altoFields{
    SiteThemeTextField{"readingTime", "Reading time", "min read"},
};

constexpr std::array collectionsFields{
    SiteThemeTextField{"publication", "Introduction label", "Publication"},
    SiteThemeTextField{"latest", "Latest section", "Latest"},
    SiteThemeTextField{"topic", "Topic label", "Topic"},
    SiteThemeTextField{"viewAll", "View-all link", "View all"},
    SiteThemeTextField{"readArticle", "Article link", "Read article"},
};

constexpr std::array headlineFields{
    SiteThemeTextField{"latest", "Latest section", "Latest"},
    SiteThemeTextField{"more", "Topic link", "More"},
    SiteThemeTextField{"showMore", "Section link", "Show more"},
};

constexpr std::array issuesFields{
    SiteThemeTextField{"publication", "Introduction label", "Independent publication"},
    SiteThemeTextField{"latestIssue", "Latest section", "Latest issue"},
    SiteThemeTextField{"moreIssues", "Archive section", "More issues"},
    SiteThemeTextField{"archiveEmpty", "Empty archive", "The archive will appear here."},
    SiteThemeTextField{"readArticle", "Article link", "Read article"},
};

// `issue` and `issues` are separate rows so that singular and plural can be worded independently.
constexpr std::array journalFields{
    SiteThemeTextField{"latest", "Latest label", "Latest"},
    SiteThemeTextField{"moreIssues", "Archive section", "More issues"},
    SiteThemeTextField{"about", "About section", "About"},
    SiteThemeTextField{"featured", "Featured section", "Featured"},
    SiteThemeTextField{"topics", "Topics section", "Topics"},
    SiteThemeTextField{"archiveEmpty", "Empty archive", "The archive will appear here."},
    SiteThemeTextField{"issue", "One issue", "issue"},
    SiteThemeTextField{"issues", "Multiple issues", "issues"},
    SiteThemeTextField{"readingTime", "Reading time", "min read"},
};

constexpr std::array researchFields{
    SiteThemeTextField{"publication", "Introduction label", "Insights and evidence"},
    SiteThemeTextField{"latestArticles", "Latest section", "Latest articles"},
};

}  // namespace

bool SiteThemeTemplates::isEmpty() const {
    return isBlank(header) && isBlank(feedItem) && isBlank(article) && isBlank(footer);
}

// The spans point into constants with static storage, so they stay valid for the whole run; an
// unknown theme gives an empty span.
std::span<const SiteThemeTextField> textFields(SiteTheme theme) {
    switch (theme) {
        case SiteTheme::alto: return altoFields;
        case SiteTheme::collections: return collectionsFields;
        case SiteTheme::headline: return headlineFields;
        case SiteTheme::issues: return issuesFields;
        case SiteTheme::journal: return journalFields;
        case SiteTheme::research: return researchFields;
    }
    return {};
}

// The prefix keeps themes apart, since several use the key "latest". With the theme word "alto",
// "readingTime" becomes "alto.readingTime".
std::string textStorageKey(SiteTheme theme, std::string_view key) {
    const auto themeWord = rawValue(theme);
    std::string storageKey;
    storageKey.reserve(themeWord.size() + 1 + key.size());
    storageKey += themeWord;
    storageKey += '.';
    storageKey += key;
    return storageKey;
}

}  // namespace loomwright
