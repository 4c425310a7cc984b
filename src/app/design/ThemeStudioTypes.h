/*
 * Holds the values that the studio's navigation, pickers and preview share, with a label and a
 * symbol for each. Widgets loop over one of the arrays at the end, ask the `choice` overload for
 * that type what to show, and keep their buttons under the same index. The order of an array is
 * therefore both the order on screen and the key to the stored buttons.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "app/views/WebPreviewCoordinator.h"
#include "core/support/RawValue.h"

namespace loomwright {

// The areas of Theme Studio, in the order of its navigation.
enum class ThemeStudioArea { page, themes, brand, wording, colors, typography, code };

// The view builds object names from these strings, such as "studio-area-page", so changing one
// renames the widgets.
template <>
struct EnumTable<ThemeStudioArea> {
    static constexpr std::array cases{
        EnumCase<ThemeStudioArea>{ThemeStudioArea::page, "page"},
        EnumCase<ThemeStudioArea>{ThemeStudioArea::themes, "themes"},
        EnumCase<ThemeStudioArea>{ThemeStudioArea::brand, "brand"},
        EnumCase<ThemeStudioArea>{ThemeStudioArea::wording, "wording"},
        EnumCase<ThemeStudioArea>{ThemeStudioArea::colors, "colors"},
        EnumCase<ThemeStudioArea>{ThemeStudioArea::typography, "typography"},
        EnumCase<ThemeStudioArea>{ThemeStudioArea::code, "code"},
    };
};

// The page the studio preview shows.
enum class DesignPreviewPage { home, article };

// The width at which the studio preview shows the page; not the preview pane's choice.
enum class PreviewDevice { desktop, tablet, phone };

// What a navigation row, segment or tile shows.
struct StudioChoice {
    // Views do not own their text: these point at literals, which last as long as the program. A
    // choice made from a temporary string would dangle.
    std::string_view label;
    std::string_view symbol;
};

// Without a default case the compiler can warn when a new area is not handled; the empty choice at
// the end is for values outside the enum.
constexpr StudioChoice choice(ThemeStudioArea area) {
    switch (area) {
    case ThemeStudioArea::page: return {"Page", "rectangle.3.group"};
    case ThemeStudioArea::themes: return {"Themes", "square.grid.2x2"};
    case ThemeStudioArea::brand: return {"Brand", "signature"};
    case ThemeStudioArea::wording: return {"Wording", "text.quote"};
    case ThemeStudioArea::colors: return {"Colors", "paintpalette"};
    case ThemeStudioArea::typography: return {"Typography", "textformat"};
    case ThemeStudioArea::code: return {"Code", "chevron.left.forwardslash.chevron.right"};
    }
    return {};
}

constexpr StudioChoice choice(DesignPreviewPage page) {
    switch (page) {
    // The empty symbol makes a segment of text alone.
    case DesignPreviewPage::home: return {"Home", ""};
    case DesignPreviewPage::article: return {"Article", ""};
    }
    return {};
}

constexpr StudioChoice choice(PreviewDevice device) {
    switch (device) {
    case PreviewDevice::desktop: return {"Desktop", "desktopcomputer"};
    case PreviewDevice::tablet: return {"Tablet", "ipad"};
    case PreviewDevice::phone: return {"Phone", "iphone"};
    }
    return {};
}

constexpr StudioChoice choice(WebPreviewDesignSection section) {
    switch (section) {
    case WebPreviewDesignSection::header: return {"Header", "rectangle.topthird.inset.filled"};
    case WebPreviewDesignSection::feed: return {"Feed", "rectangle.grid.2x2"};
    case WebPreviewDesignSection::article: return {"Article", "doc.richtext"};
    case WebPreviewDesignSection::footer: return {"Footer", "rectangle.bottomthird.inset.filled"};
    }
    return {};
}

// The largest width of the preview in points; none fills the column.
constexpr std::optional<int> maximumWidth(PreviewDevice device) {
    switch (device) {
    case PreviewDevice::desktop: return std::nullopt;
    // A limit, not a fixed width: with 600 points of room the tablet page is 600 wide.
    case PreviewDevice::tablet: return 820;
    case PreviewDevice::phone: return 390;
    }
    return std::nullopt;
}

inline constexpr std::array allStudioAreas{ThemeStudioArea::page,   ThemeStudioArea::themes,
                                           ThemeStudioArea::brand,  ThemeStudioArea::wording,
                                           ThemeStudioArea::colors, ThemeStudioArea::typography,
                                           ThemeStudioArea::code};
// Home has to stay first, as `StudioPreview::pageButton` takes index 0 for it. That class also has
// room for exactly two page buttons and three device buttons.
inline constexpr std::array allPreviewPages{DesignPreviewPage::home, DesignPreviewPage::article};
inline constexpr std::array allPreviewDevices{PreviewDevice::desktop, PreviewDevice::tablet, PreviewDevice::phone};
inline constexpr std::array allDesignSections{WebPreviewDesignSection::header, WebPreviewDesignSection::feed,
                                              WebPreviewDesignSection::article, WebPreviewDesignSection::footer};

}  // namespace loomwright
