#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/support/RawValue.h"

namespace loomwright {

// A region of a generated page that the page-region bridge marks and reports.
enum class WebPreviewDesignSection { header, feed, article, footer };

template <>
struct EnumTable<WebPreviewDesignSection> {
    static constexpr std::array cases{
        EnumCase<WebPreviewDesignSection>{WebPreviewDesignSection::header, "header"},
        EnumCase<WebPreviewDesignSection>{WebPreviewDesignSection::feed, "feed"},
        EnumCase<WebPreviewDesignSection>{WebPreviewDesignSection::article, "article"},
        EnumCase<WebPreviewDesignSection>{WebPreviewDesignSection::footer, "footer"},
    };
};

// What an owner asks the web preview to show; built anew on every refresh of the owner.
struct WebPreviewValue {
    // The page file; absent shows the placeholder page.
    std::optional<std::filesystem::path> url;
    // Changing it loads the same page again from disk.
    int reloadToken = 0;
    // Changing it alone reads the page's own stylesheets again in place: the page keeps its
    // markup, its scroll position and the fonts it has, and nothing waits for a web font.
    int stylesheetToken = 0;
    std::optional<WebPreviewDesignSection> selectedDesignSection;
    // Present: the page-region bridge is active and region clicks are reported through it.
    std::function<void(WebPreviewDesignSection)> onDesignSectionSelected;
    // Asked before a link in the page opens another file; false keeps the link waiting
    // until the next reload token, so that a page being rendered again is never shown with
    // its previous bytes. Absent: every link opens at once.
    std::function<bool(const std::filesystem::path&)> prepareLinkedFile;
};

// The web preview's decisions, kept apart from the browser engine so that they can be
// tested without one: what an update of the owner's value does to the page (placeholder,
// load, reload from origin, re-applied highlight), the bridge script injected after a load,
// and which bridge messages are accepted. One per web view.
class WebPreviewCoordinator {
public:
    static constexpr std::string_view messageHandlerName = "braeDesignSection";
    static constexpr std::string_view placeholderPage =
        "<html><body style='font-family:-apple-system;color:#777;display:grid;place-items:center;height:100%;"
        "margin:0'><div style='text-align:center'><h2>Build your site to see it here</h2><p>The preview uses the "
        "same files that will be published.</p></div></body></html>";

    // What the web view is to do after an update.
    struct Step {
        enum class Kind { showPlaceholder, load, reloadFromOrigin, reloadStylesheets, updateSelection, none };
        Kind kind = Kind::none;
        // For `load`: the page and the folder it may read from.
        std::filesystem::path url;
        std::filesystem::path readAccessFolder;
        bool operator==(const Step&) const = default;
    };

    explicit WebPreviewCoordinator(const WebPreviewValue& value);

    // Brings the coordinator in line with `value` and says what the web view must do;
    // `currentURL` is the page file the web view shows now (absent for none or a page that
    // is not a file). A changed address and a changed token together make one load; a new
    // reload token and a new stylesheet token together, one reload.
    Step update(const WebPreviewValue& value, const std::optional<std::filesystem::path>& currentURL);

    // The bridge script to run after a finished page load, with the selected region put
    // in; none while the bridge is inactive.
    std::optional<std::string> scriptAfterLoad() const;
    // The script that moves the page's highlight to the selected region.
    std::string selectionScript() const;
    // The script that reads the page's stylesheets from disk again: each one of the page's
    // own files is replaced by a fresh copy once that has loaded, so the page never shows
    // without its styles; a stylesheet from the web stays as it is.
    std::string stylesheetScript() const;
    // Accepts a bridge message: only text naming one of the regions, under the handler's
    // name. Stores the region as selected at once and returns it, so that the owner's
    // callback can be called later; none for anything else.
    std::optional<WebPreviewDesignSection> receive(std::string_view name, const std::optional<std::string>& body);

    int reloadToken() const { return reloadToken_; }
    const std::optional<WebPreviewDesignSection>& selectedDesignSection() const { return selectedDesignSection_; }
    const std::function<void(WebPreviewDesignSection)>& onDesignSectionSelected() const {
        return onDesignSectionSelected_;
    }

private:
    int reloadToken_ = -1;
    int stylesheetToken_ = -1;
    std::optional<WebPreviewDesignSection> selectedDesignSection_;
    std::function<void(WebPreviewDesignSection)> onDesignSectionSelected_;
};

}  // namespace loomwright
