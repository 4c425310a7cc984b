/*
 * Turns each value from the owner into a single step for the web view, and fills in the JavaScript
 * that marks, highlights and restyles the page. update() stores the value's callback and
 * selection, then compares address, reload token and stylesheet token in that order. The script
 * builders read this stored state, so they must run after the update() whose values they are to
 * carry. Clicks travel the other way: the page's listener posts a region name, and receive()
 * checks and stores it, so the next script built already carries it.
 */
#include "app/views/WebPreviewCoordinator.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;

// Tags the four regions of a generated page, installs the highlight style and the click
// listener once per document, and applies the selected region. "SELECTED_SECTION" is
// replaced before the script runs. A region is outlined once, around all its elements
// together, by a frame laid over the page: an outline of each element drew the line
// between two touching elements of a region (the announcement over the menu, a hero over
// the list) twice as thick and across the page's labels.
constexpr std::string_view bridgeScript = R"JS((function () {
  if (!document.getElementById('brae-design-editing-style')) {
    var style = document.createElement('style');
    style.id = 'brae-design-editing-style';
    style.textContent =
      '[data-brae-design-section] { cursor: default; }\n' +
      '.brae-design-outline { position: absolute; box-sizing: border-box; pointer-events: none; z-index: 2147483647; border: 2px solid transparent; transition: border-color .12s, background-color .12s; }\n' +
      '.brae-design-outline[data-hovered="true"] { border-color: color-mix(in srgb, var(--accent) 65%, transparent); }\n' +
      '.brae-design-outline[data-selected="true"] { border: 3px solid var(--accent); background-color: color-mix(in srgb, var(--accent) 4%, transparent); }';
    document.head.appendChild(style);
  }
  var regions = [
    ['header', '.site-announcement, .site-nav'],
    ['feed', 'main:not(.article-shell), body > .hero'],
    ['article', '.article-shell'],
    ['footer', 'body > footer']
  ];
  regions.forEach(function (region) {
    document.querySelectorAll(region[1]).forEach(function (element) {
      element.dataset.braeDesignSection = region[0];
    });
  });
  var outlineOf = function (name) {
    return document.querySelector('.brae-design-outline[data-region="' + name + '"]');
  };
  window.braeDrawDesignOutlines = function () {
    regions.forEach(function (region) {
      var name = region[0];
      var left = Infinity, top = Infinity, right = -Infinity, bottom = -Infinity;
      document.querySelectorAll('[data-brae-design-section="' + name + '"]').forEach(function (element) {
        var box = element.getBoundingClientRect();
        if (!box.width || !box.height) return;
        left = Math.min(left, box.left);
        top = Math.min(top, box.top);
        right = Math.max(right, box.right);
        bottom = Math.max(bottom, box.bottom);
      });
      var outline = outlineOf(name);
      if (left === Infinity) {
        if (outline) outline.remove();
        return;
      }
      if (!outline) {
        outline = document.createElement('div');
        outline.className = 'brae-design-outline';
        outline.dataset.region = name;
        document.documentElement.appendChild(outline);
      }
      var selected = document.querySelector('[data-brae-design-section="' + name + '"][data-brae-design-selected="true"]');
      outline.dataset.selected = selected ? 'true' : 'false';
      outline.style.left = (left + window.scrollX) + 'px';
      outline.style.top = (top + window.scrollY) + 'px';
      outline.style.width = (right - left) + 'px';
      outline.style.height = (bottom - top) + 'px';
    });
  };
  window.braeSelectDesignSection = function (name) {
    document.querySelectorAll('[data-brae-design-section]').forEach(function (element) {
      element.dataset.braeDesignSelected = element.dataset.braeDesignSection === name ? 'true' : 'false';
    });
    window.braeDrawDesignOutlines();
  };
  if (!window.__braeDesignEditingInstalled) {
    window.__braeDesignEditingInstalled = true;
    document.addEventListener('click', function (event) {
      var target = event.target instanceof Element ? event.target : event.target && event.target.parentElement;
      var region = target ? target.closest('[data-brae-design-section]') : null;
      if (!region) return;
      event.preventDefault();
      event.stopPropagation();
      var name = region.dataset.braeDesignSection;
      window.braeSelectDesignSection(name);
      window.webkit.messageHandlers.braeDesignSection.postMessage(name);
    }, true);
    var hover = function (name) {
      document.querySelectorAll('.brae-design-outline').forEach(function (outline) {
        outline.dataset.hovered = outline.dataset.region === name ? 'true' : 'false';
      });
    };
    document.addEventListener('mouseover', function (event) {
      var target = event.target instanceof Element ? event.target : null;
      var region = target ? target.closest('[data-brae-design-section]') : null;
      hover(region ? region.dataset.braeDesignSection : '');
    }, true);
    document.documentElement.addEventListener('mouseleave', function () { hover(''); });
    // The frames follow the page as its images, fonts and width change its layout.
    var redraw = function () { window.braeDrawDesignOutlines && window.braeDrawDesignOutlines(); };
    window.addEventListener('resize', redraw);
    window.addEventListener('load', redraw);
    if (window.ResizeObserver) new ResizeObserver(redraw).observe(document.documentElement);
  }
  window.braeSelectDesignSection('SELECTED_SECTION');
})();)JS";

// Loads a fresh copy of each stylesheet link whose file is the page's own (a new query
// string makes the engine read the file again) and removes the old link once the copy has
// loaded or failed. "STYLESHEET_TOKEN" is replaced before the script runs.
constexpr std::string_view stylesheetRefreshScript = R"JS((function () {
  document.querySelectorAll('link[rel~="stylesheet"]').forEach(function (link) {
    if (link.dataset.braeReplaced) return;
    var address = new URL(link.href, document.baseURI);
    if (address.protocol !== 'file:') return;
    address.search = '?v=STYLESHEET_TOKEN';
    var fresh = link.cloneNode(false);
    fresh.href = address.href;
    link.dataset.braeReplaced = 'true';
    var retire = function () { link.remove(); };
    fresh.addEventListener('load', retire);
    fresh.addEventListener('error', retire);
    link.after(fresh);
  });
})();)JS";

// Copies the stretch before each token, then the replacement, and goes on searching the original
// text behind the token, so a token inside the replacement is not expanded again. "a#b#c" with "#"
// replaced by "--" gives "a--b--c". The token must not be empty: an empty one is found at every
// position without moving forward, and the loop would not end.
std::string replaceAll(std::string_view text, std::string_view token, std::string_view replacement) {
    std::string result;
    result.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(token); at != std::string_view::npos; at = text.find(token, from)) {
        result.append(text.substr(from, at - from));
        result.append(replacement);
        from = at + token.size();
    }
    // The rest after the last token, or the whole text when the token does not occur.
    result.append(text.substr(from));
    return result;
}

// Without a selection the name is empty and equals none of the four region names, so the page's
// script marks every region as unselected.
std::string_view selectedName(const std::optional<WebPreviewDesignSection>& section) {
    return section ? rawValue(*section) : std::string_view();
}

}  // namespace

// The value's tokens are not taken over here: they stay at -1 until update() decides on a load or
// reload and records them.
WebPreviewCoordinator::WebPreviewCoordinator(const WebPreviewValue& value)
    : selectedDesignSection_(value.selectedDesignSection), onDesignSectionSelected_(value.onDesignSectionSelected) {}

// The checks run from the widest step to the narrowest, and the first match returns. With the page
// unchanged, stored tokens 3 and 5 and a value carrying 4 and 6, the result is one
// reloadFromOrigin with both tokens stored; the same value again then falls through to
// updateSelection or none.
WebPreviewCoordinator::Step WebPreviewCoordinator::update(const WebPreviewValue& value,
                                                          const std::optional<fs::path>& currentURL) {
    // Stored before any return, so even the placeholder step leaves the current callback and
    // selection behind. An empty callback turns the bridge off for scriptAfterLoad().
    onDesignSectionSelected_ = value.onDesignSectionSelected;
    selectedDesignSection_ = value.selectedDesignSection;
    if (!value.url) return {Step::Kind::showPlaceholder, {}, {}};
    // An absent current page differs from any page asked for, so the first page, or one following
    // the placeholder, is loaded. Paths are compared as written, without resolving them on disk.
    // For /site/preview/post/index.html the folder handed out is /site/preview.
    if (currentURL != value.url) {
        // A load covers both kinds of refresh. If the tokens were not recorded here, the next
        // update with the same value would load the page a second time.
        reloadToken_ = value.reloadToken;
        stylesheetToken_ = value.stylesheetToken;
        // The page's folder and the one above it: the project folder for the home page, the
        // preview folder for an entry's page, so that shared assets beside it can be read.
        return {Step::Kind::load, *value.url, value.url->parent_path().parent_path()};
    }
    // Any difference counts, a lower number too.
    if (reloadToken_ != value.reloadToken) {
        reloadToken_ = value.reloadToken;
        // The reload brings in the stylesheets as well, so their token is marked as dealt with and
        // no separate refresh follows.
        stylesheetToken_ = value.stylesheetToken;
        return {Step::Kind::reloadFromOrigin, {}, {}};
    }
    if (stylesheetToken_ != value.stylesheetToken) {
        // Must be stored before the step is carried out, because stylesheetScript() writes the
        // stored number into the links.
        stylesheetToken_ = value.stylesheetToken;
        return {Step::Kind::reloadStylesheets, {}, {}};
    }
    // Returned even when the selection is the same as before; marking the same region again leaves
    // the page as it was.
    if (onDesignSectionSelected_) return {Step::Kind::updateSelection, {}, {}};
    return {};
}

// A newly loaded document has lost the earlier marks, listeners and functions, so the full script
// is needed, not just selectionScript(). With the feed selected, its last call becomes
// braeSelectDesignSection('feed').
std::optional<std::string> WebPreviewCoordinator::scriptAfterLoad() const {
    if (!onDesignSectionSelected_) return std::nullopt;
    return replaceAll(bridgeScript, "SELECTED_SECTION", selectedName(selectedDesignSection_));
}

// The test in front of the call makes the script do nothing in a page where the bridge script has
// not run yet.
std::string WebPreviewCoordinator::selectionScript() const {
    std::string script = "window.braeSelectDesignSection && window.braeSelectDesignSection('";
    // Put between the quotes without escaping, which relies on the names in the enum's table
    // containing no quote or backslash.
    script += selectedName(selectedDesignSection_);
    script += "')";
    return script;
}

// With a stored token of 7, each link to a local file gets the query ?v=7. The address is new only
// if the number differs from the one used before.
std::string WebPreviewCoordinator::stylesheetScript() const {
    return replaceAll(stylesheetRefreshScript, "STYLESHEET_TOKEN", std::to_string(stylesheetToken_));
}

// Under the handler's name, "feed" is stored and returned; "menu" or an absent body returns
// nothing and leaves the earlier selection in place.
std::optional<WebPreviewDesignSection> WebPreviewCoordinator::receive(std::string_view name,
                                                                       const std::optional<std::string>& body) {
    if (name != messageHandlerName || !body) return std::nullopt;
    const std::optional<WebPreviewDesignSection> section = fromRaw<WebPreviewDesignSection>(*body);
    if (!section) return std::nullopt;
    // The page's click listener has already moved its own highlight. Storing the region here keeps
    // a script built before the owner's next value from moving it back.
    selectedDesignSection_ = section;
    return section;
}

}  // namespace loomwright
