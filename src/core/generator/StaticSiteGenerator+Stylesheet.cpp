/*
 * Builds the whole stylesheet of one site as a single string, which "styles" returns. The site's
 * own choices go in at two places: a first rule of custom properties, which the fixed rules read
 * through var(), and heading sizes already multiplied by the site's heading scale. Colours pass a
 * character check before they are written, and one that fails gives way to a fallback. The helpers
 * share no state but the string they append to, so the order of the calls is the order of the
 * rules. That order decides which of two equally specific rules wins, so moving a piece can change
 * a page without any rule being edited.
 */
#include "core/generator/StaticSiteGenerator+Stylesheet.h"

#include <array>
#include <charconv>
#include <string_view>

#include "core/generator/GeneratorInternal.h"

namespace loomwright {

namespace {

// The accent of a new site; it stands in for an accent that cannot be written safely.
constexpr std::string_view defaultAccent = "#1473E6";

// ---- Spliced values -------------------------------------------------------------------------

bool isCSSValueCharacter(char character) {
    // Explicit ranges instead of a library test keep the answer independent of the locale. Every
    // byte of a non-ASCII character falls outside them, whether char is signed or not, so such a
    // character is refused.
    if ((character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z')) return true;
    if (character >= '0' && character <= '9') return true;
    // The slash is admitted for notations such as "rgb(0 0 0 / 50%)", which is why isSafeColor has
    // to look for "//" separately. A comment cannot be opened with it, since the asterisk is
    // missing here. The backslash is missing too, so no CSS escape can spell a refused character
    // or hide a function name from the searches in isSafeColor. Think of both before adding a
    // character to this set.
    return std::string_view(" #(),.%+-/").find(character) != std::string_view::npos;
}

// An opening parenthesis left unclosed makes a CSS parser read past the semicolon in search of its
// partner: "rgb(1,2,3" as the ink colour would take the declarations after it into its own value.
// Text without any parentheses counts as balanced.
bool hasBalancedParentheses(std::string_view value) {
    int depth = 0;
    for (const char character : value) {
        if (character == '(') ++depth;
        // The depth falls only at a closing parenthesis, because the left side of the condition is
        // tested first. Stopping below zero catches wrong order as well as wrong number: ")("
        // would end at depth 0, but fails at its first character.
        if (character == ')' && --depth < 0) return false;
    }
    // A depth above zero here means that something was opened and not closed, as in "hsl((1)",
    // which ends at 1.
    return depth == 0;
}

// Colours are not checked when stored, and the first line of the stylesheet is read by
// every page: a colour may therefore only use the characters that colour notations need
// (hexadecimal digits, names, functions with numbers and percentages). That leaves no way
// to end the declaration or the rule, to open a string, comment or block that swallows
// the rules after it, or to load an address (no scheme colon, no "//", no url()).
bool isSafeColor(std::string_view value) {
    // One refused character condemns the whole value; nothing is stripped or repaired. "red;"
    // fails at the semicolon, while "#1473E6" and "rgb(0 0 0 / 50%)" get through to the checks
    // below.
    for (const char character : value)
        if (!isCSSValueCharacter(character)) return false;
    // The character test lets parentheses through one at a time, so their pairing has to be
    // checked over the whole value.
    if (!hasBalancedParentheses(value)) return false;
    if (value.find("//") != std::string_view::npos) return false;
    // CSS function names ignore case, so "URL(" has to be found as well as "url(". The parenthesis
    // is part of the search text, so that only the function form is refused and not the bare
    // letters inside another word.
    if (GeneratorInternal::findIgnoringCase(value, "url(") != std::string_view::npos) return false;
    return GeneratorInternal::findIgnoringCase(value, "expression(") == std::string_view::npos;
}

// Returns a view of one of its two arguments, not a copy, so the text behind both must live until
// the result has been appended. The fallback is returned without being checked itself: pass only
// text that is already known to be a valid colour.
std::string_view safeColor(std::string_view value, std::string_view fallback) {
    return isSafeColor(value) ? value : fallback;
}

// The shortest text that reads back as the same number, always with a fractional part.
void appendDecimal(std::string& css, double value) {
    // Fixed notation writes out every digit, and the largest double needs 309 of them before the
    // point. The smallest ones need well over 300 after it. 512 characters hold either with its
    // sign.
    std::array<char, 512> buffer{};
    // No precision is given, which is what makes to_chars choose the shortest text that reads back
    // exactly. It also ignores the locale, so the decimal mark is a point, the only one CSS
    // accepts. Fixed notation keeps exponents out of the text.
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed);
    // After an error the contents of the buffer are unspecified, so nothing is taken from it and
    // the stylesheet stays as it was.
    if (error != std::errc{}) return;
    // to_chars writes no terminating zero; the length can only come from the end pointer it
    // returns.
    const std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    css.append(text);
    // Text made of digits and a sign alone is a whole number: 18 is written as "18" and becomes
    // "18.0", while 1.25 already holds a point and is left as it is. This differs from cssNumber,
    // which writes a whole number without a fraction.
    if (text.find_first_not_of("-0123456789") == std::string_view::npos) css.append(".0");
}

// Each declaration ends in ";"; the last one's becomes the rule's closing brace.
void appendDeclaration(std::string& css, std::string_view property, std::string_view value) {
    // The value is written unchanged, with no escaping, so a colour has to go through safeColor
    // before it gets here. "--accent" with "#1473E6" becomes "--accent:#1473E6;".
    css.append(property);
    css.push_back(':');
    css.append(value);
    css.push_back(';');
}

// The numeric counterpart of appendDeclaration. The unit follows the number directly, because CSS
// reads "18.0 px" with a space as two separate values: "--body-size", 18 and "px" give
// "--body-size:18.0px;". An empty unit leaves a bare number.
void appendSizeDeclaration(std::string& css, std::string_view property, double value, std::string_view unit) {
    css.append(property);
    css.push_back(':');
    appendDecimal(css, value);
    css.append(unit);
    css.push_back(';');
}

// Writes the first line of the stylesheet. The properties stand on :root, so every element
// inherits them unless something nearer sets its own: the headline, alto and journal themes
// replace "--width" and the neutral colours on the elements that carry their class. A property
// renamed here must also be renamed in the fixed text, since a var() that names a missing property
// makes its declaration invalid without any error.
void appendCustomProperties(std::string& css, const LoomwrightSite& site) {
    // Both sets are kept in locals until the end of the function, because safeColor hands back
    // views into one or the other.
    const SiteColors stored = site.resolvedColors();
    // Each stored colour is paired with the same role in the chosen palette, so one unusable value
    // is replaced alone and the other stored colours stay in force.
    const SiteColors palette = colors(site.resolvedPalette());
    css.append(":root{");
    // The accent is not taken from the palette's colours as the others are, so its replacement is
    // the fixed default.
    appendDeclaration(css, "--accent", safeColor(site.accentColor, defaultAccent));
    appendDeclaration(css, "--ink", safeColor(stored.ink, palette.ink));
    appendDeclaration(css, "--muted", safeColor(stored.muted, palette.muted));
    appendDeclaration(css, "--paper", safeColor(stored.paper, palette.paper));
    appendDeclaration(css, "--card", safeColor(stored.card, palette.card));
    appendDeclaration(css, "--line", safeColor(stored.line, palette.line));
    // The values from here on do not go through safeColor. Its character set is made for colours
    // and has no quotation mark, which a font stack may need around a family name with spaces.
    appendDeclaration(css, "--image-ratio", cssRatio(site.resolvedImageShape()));
    appendDeclaration(css, "--width", cssValue(site.resolvedContentWidth()));
    appendDeclaration(css, "--heading", cssStack(site.resolvedHeadingFont()));
    appendDeclaration(css, "--body", cssStack(site.resolvedBodyFont()));
    appendDeclaration(css, "--brand-font", cssStack(site.resolvedBrandFont()));
    appendDeclaration(css, "--navigation-font", cssStack(site.resolvedNavigationFont()));
    appendDeclaration(css, "--footer-font", cssStack(site.resolvedFooterFont()));
    // The scale is a factor, so it has no unit. The headings below do not multiply by it in CSS:
    // appendScaled writes the finished products into the rules.
    appendSizeDeclaration(css, "--heading-scale", site.resolvedHeadingScale(), "");
    appendSizeDeclaration(css, "--body-size", site.resolvedBodyFontSize(), "px");
    appendSizeDeclaration(css, "--nav-size", site.resolvedNavigationFontSize(), "px");
    appendSizeDeclaration(css, "--brand-size", site.resolvedBrandFontSize(), "px");
    appendSizeDeclaration(css, "--footer-size", site.resolvedFooterFontSize(), "px");
    // Overwrites the semicolon of the declaration just written, which CSS does not need before a
    // closing brace. This holds only while the last call above ends its text in ";": anything else
    // appended in between would lose its last character.
    css.back() = '}';
}

// ---- Scaled heading sizes -------------------------------------------------------------------

void appendScaled(std::string& css, double factor, double scale, std::string_view unit) {
    // The product goes through cssNumber, so it has at most three decimals and no rounding noise
    // from the binary multiplication: factor 1.3 at scale 1.1 is written as "1.43", and factor 2
    // at scale 1 as "2". The unit may carry punctuation as well, which appendClamp makes use of.
    css.append(StaticSiteGenerator::cssNumber(factor * scale));
    css.append(unit);
}

// "clamp(" smallest "rem," preferred "vw," largest "rem)", each factor times the scale.
void appendClamp(std::string& css, double smallest, double preferred, double largest, double scale) {
    // With 3, 8, 6.2 and scale 1.1 this writes "clamp(3.3rem,8.8vw,6.82rem)". Because all three
    // parts grow by the same factor, the window widths at which the limits take over do not move:
    // with a root size of 16 px, 3rem is 48 px, which 8vw reaches at 600 px, and 3.3rem is 52.8
    // px, which 8.8vw reaches at 600 px too. Scaling only one part would shift those points.
    css.append("clamp(");
    appendScaled(css, smallest, scale, "rem,");
    appendScaled(css, preferred, scale, "vw,");
    appendScaled(css, largest, scale, "rem)");
}

// One rule of the lines that follow the theme blocks and replace their fixed sizes.
void appendSizeRule(std::string& css, std::string_view selector, double factor, double scale, std::string_view unit) {
    // The replacement works by position, so the selector must be at least as specific as the one
    // it overrides. ".headline-card h3" with 1.25, scale 1 and "rem" gives ".headline-card
    // h3{font-size:1.25rem}". Only the size is set; line height, margins and the rest still come
    // from the earlier rule.
    css.append(selector);
    css.append("{font-size:");
    appendScaled(css, factor, scale, unit);
    css.push_back('}');
}

// Same purpose as appendSizeRule, for titles whose size follows the window between two limits.
void appendClampRule(std::string& css, std::string_view selector, double smallest, double preferred, double largest,
                     double scale) {
    css.append(selector);
    css.append("{font-size:");
    appendClamp(css, smallest, preferred, largest, scale);
    css.push_back('}');
}

// ---- The fixed text -------------------------------------------------------------------------
// Every line below is one line of the stylesheet: the literals hold no line feed. Later
// rules override earlier ones, so the order of the lines and of the rules is deliberate.

constexpr std::string_view mathematicsLine =
    ".brae-math-display{display:block;margin:1.8rem 0;text-align:center;overflow-x:auto;overflow-y:hidden}"
    ".brae-math svg{max-width:100%;height:auto}";

// Line 3 is the base layout shared by every theme; its main headings follow the scale, so
// it is written in pieces around those sizes.
constexpr std::string_view baseStart =
    "*,:before,:after{box-sizing:border-box}"
    "html{-webkit-text-size-adjust:100%;text-size-adjust:100%}"
    // A word too long for its box breaks anywhere, and counts so when boxes are sized: a
    // long name in a flex row or a card shrinks with it instead of running off the screen
    // or under the card's edge. Code blocks and table cells keep their words whole.
    "body{margin:0;font-family:var(--body);font-size:var(--body-size);line-height:1.6;color:var(--ink);"
    "background:var(--paper);overflow-wrap:anywhere}"
    "a{color:inherit}"
    "img,video,svg,canvas,iframe{max-width:100%}"
    "img,video{height:auto}"
    ":focus-visible{outline:2px solid var(--accent);outline-offset:3px}"
    ".site-nav{display:flex;align-items:center;justify-content:space-between;flex-wrap:wrap;gap:10px 32px;"
    "min-height:76px;max-width:var(--width);margin:0 auto;padding:10px 28px;border-bottom:1px solid var(--line);"
    "font-size:var(--nav-size)}"
    // The floating bar keeps its own fixed height and stays clear of the window's edges.
    "body.header-floating .site-nav{min-height:0;width:calc(100% - 32px)}"
    ".site-nav div{display:flex;flex-wrap:wrap;align-items:center;justify-content:flex-end;gap:0 24px}"
    ".site-nav a{text-decoration:none}"
    ".site-nav div a{display:inline-flex;align-items:center;min-height:40px}"
    ".site-nav div a:hover{text-decoration:underline;text-underline-offset:4px}"
    ".brand{min-height:40px;font-weight:750;color:inherit}"
    ".hero{max-width:900px;margin:0 auto;padding:100px 28px 66px;text-align:center}"
    ".hero.compact{padding-top:70px}"
    ".hero h1,.article-header h1{margin:.15em 0;font-family:var(--heading);font-size:";
// Starts with a semicolon because the size written before it has just completed a value in a rule
// that goes on. That rule covers ".hero h1" and ".article-header h1" together; the article title
// gets its own size at the end of the base layout. ".hero.compact h1" has one class more than
// ".hero h1", so it would win in either order.
constexpr std::string_view baseAfterHeroTitle =
    ";line-height:.96;letter-spacing:-.05em;text-wrap:balance}"
    ".hero.compact h1{font-size:";
// The compact title sets nothing but its size, hence the closing brace straight away. Like the
// pieces around it, this one ends in "font-size:" with the rule still open; a declaration added to
// the section heading has to go before that, not after it.
constexpr std::string_view baseAfterCompactTitle =
    "}"
    ".lede{max-width:700px;margin:18px auto 0;font-size:1.22rem;line-height:1.5;color:var(--muted)}"
    ".eyebrow{display:block;margin:0 0 10px;font-size:.74rem;font-weight:750;letter-spacing:.14em;"
    "text-transform:uppercase;color:var(--accent)}"
    ".site-logo{display:block;max-width:180px;max-height:90px;width:auto;height:auto;margin:0 auto 24px}"
    ".section-heading{display:flex;align-items:flex-end;justify-content:space-between;flex-wrap:wrap;gap:8px 20px;"
    "margin-bottom:24px;padding-bottom:13px;border-bottom:1px solid var(--line)}"
    ".section-heading h2{margin:0;font-family:var(--heading);line-height:1.1;letter-spacing:-.03em;font-size:";
// In the lead story's grid, minmax(0,1.1fr) lets the image column shrink below the image's natural
// width, while the copy keeps at least 400 px. That minimum would not fit small windows, so
// mediumScreenLine reduces the grid to one column up to 900 px.
constexpr std::string_view baseAfterSectionTitle =
    "}"
    ".section-heading p{margin:0}"
    ".section-heading .eyebrow{margin-bottom:6px}"
    // The padding widens the tap area without moving the link off the heading's baseline.
    ".section-heading a{display:inline-block;padding:10px 0;margin:-10px 0;font-size:.9rem;color:var(--muted);"
    "text-decoration:none;white-space:nowrap}"
    ".section-heading a:hover{text-decoration:underline}"
    ".collections-home,.issues-home,.research-home{max-width:var(--width);margin:0 auto 100px;padding:0 28px}"
    ".latest-section,.topic-shelf,.issue-archive{margin-top:76px}"
    ".latest-section:first-child{margin-top:0}"
    ".lead-story{overflow:hidden;background:var(--card);color:var(--ink);border:1px solid var(--line)}"
    ".lead-story a{display:grid;grid-template-columns:minmax(0,1.1fr) minmax(400px,.9fr);color:inherit;"
    "text-decoration:none}"
    // Without an image the copy takes the whole card.
    ".lead-story a>.lead-copy:first-child{grid-column:1/-1}"
    ".lead-story img{display:block;width:100%;height:100%;min-height:420px;object-fit:cover;background:var(--line)}"
    ".lead-copy{display:flex;flex-direction:column;justify-content:center;align-items:flex-start;min-width:0;"
    "padding:clamp(28px,3.5vw,48px)}"
    ".lead-copy h2{margin:.1em 0 .35em;font-family:var(--heading);line-height:1.02;letter-spacing:-.04em;"
    "text-wrap:balance;font-size:";
// ".post-grid" first shares the four columns of ".shelf-grid" and is then cut to two by the next
// rule, so those two rules must keep their order. Cards hide what overflows them, which would cut
// off a focus ring drawn outside the link; the offset of -3px draws it inside. The 16/10 image
// ratio is provisional: headerAndSurfaceLine replaces it with the site's chosen one.
constexpr std::string_view baseAfterLeadTitle =
    "}"
    ".lead-copy>p:not(.eyebrow){margin:0;font-size:1.05rem;color:var(--muted)}"
    ".lead-copy span{margin-top:16px;font-weight:700;color:var(--accent)}"
    ".shelf-grid,.post-grid{display:grid;grid-template-columns:repeat(4,minmax(0,1fr));gap:18px}"
    ".post-grid{grid-template-columns:repeat(2,minmax(0,1fr));row-gap:34px;max-width:var(--width);"
    "margin:0 auto 100px;padding:0 28px}"
    ".post-card{display:flex;flex-direction:column;min-width:0;overflow:hidden;background:var(--card);"
    "color:var(--ink);border-top:1px solid var(--line)}"
    ".card-link{display:block;flex:1;color:inherit;text-decoration:none}"
    ".card-link:focus-visible,.lead-story>a:focus-visible{outline-offset:-3px}"
    ".post-card img{display:block;width:100%;aspect-ratio:16/10;object-fit:cover;background:var(--line)}"
    ".card-copy{padding:20px 2px}"
    ".card-copy h2{margin:.15em 0 .4em;font-family:var(--heading);line-height:1.15;letter-spacing:-.025em;"
    "font-size:";
// An issue row has columns for image, text and arrow. When there is no image, the text block is
// the link's first child and spans columns 1 and 2, so no empty 180 px gap is left. With an image
// the text is not the first child and keeps the middle column.
constexpr std::string_view baseAfterCardTitle =
    "}"
    ".card-copy p:last-child{margin:0;color:var(--muted)}"
    ".issue-row>a,.research-row>a{display:grid;align-items:center;padding:28px 0;border-top:1px solid var(--line);"
    "color:inherit;text-decoration:none}"
    ".issue-row>a{grid-template-columns:180px minmax(0,1fr) auto;gap:30px}"
    ".issue-row>a>div:first-child{grid-column:1/3}"
    // The heading's rule already separates the first row.
    ".section-heading+.issue-row>a,.section-heading+.research-row>a{padding-top:4px;border-top:0}"
    ".issue-row img{display:block;width:180px;height:115px;object-fit:cover;background:var(--line)}"
    ".issue-row h3,.research-row h2{margin:.1em 0 .3em;font-family:var(--heading);line-height:1.08;"
    "letter-spacing:-.035em;font-size:";
// A research row has its image in the second column, so here it is the last child that tells the
// cases apart: a text block with no image after it spans the whole row. The last rule gives
// ".article-header h1" its own size. It is as specific as the shared rule in baseStart and wins
// only because it comes later.
constexpr std::string_view baseAfterRowTitle =
    "}"
    ".issue-row p:not(.image-credit),.research-row p:not(.image-credit){margin:0;color:var(--muted)}"
    ".issue-row>a>span{font-size:1.8rem;line-height:1;color:var(--accent)}"
    ".research-home{max-width:900px}"
    ".research-row>a{grid-template-columns:minmax(0,1fr) 220px;gap:40px}"
    ".research-row>a>div:last-child{grid-column:1/-1}"
    ".research-row img{display:block;width:220px;aspect-ratio:4/3;object-fit:cover;background:var(--line)}"
    ".empty-note{padding:60px 0;color:var(--muted)}"
    ".empty-note h2{margin:0 0 8px;font-family:var(--heading);color:var(--ink)}"
    ".card-link:hover h2,.lead-story>a:hover h2,.issue-row>a:hover h3,.research-row>a:hover h2{"
    "text-decoration:underline;text-decoration-thickness:2px;text-underline-offset:.12em}"
    ".article-shell{max-width:820px;margin:0 auto;padding:80px 28px 120px}"
    ".article-header{margin-bottom:48px;text-align:center}"
    ".article-header h1{font-size:";
// ".image-credit a" has to come after ".lead-story a", which is equally specific and would
// otherwise turn a credit's link into a grid without an underline. The credit's margin of -16px
// under a row pulls it up into the row's 28 px of bottom padding. Code inside "pre" inherits its
// size, because the .9em of plain code would multiply with the block's .86em to about .77em.
constexpr std::string_view baseEnd =
    "}"
    ".feature-figure{margin:0 0 44px}"
    ".feature-image{display:block;width:100%;height:auto}"
    ".image-credit{margin:8px 0 0;font-size:.78rem;color:var(--muted)}"
    ".image-credit a{display:inline;color:inherit;text-decoration:underline}"
    ".post-card>.image-credit{margin:0;padding:0 2px 14px}"
    ".surface-soft .post-card>.image-credit{padding:0 22px 16px}"
    ".surface-framed .post-card>.image-credit{padding:0 20px 16px}"
    ".lead-story>.image-credit{margin:0;padding:10px clamp(28px,3.5vw,48px);border-top:1px solid var(--line)}"
    ".issue-row>.image-credit,.research-row>.image-credit{margin:-16px 0 16px}"
    // About 70 characters a line at any body size.
    ".content{max-width:38em;margin:0 auto;font-size:1.18rem;line-height:1.7}"
    ".content>:first-child{margin-top:0}"
    ".content img,.content video{max-width:100%;height:auto}"
    ".content h2,.content h3{margin:1.8em 0 .5em;font-family:var(--heading);line-height:1.2;letter-spacing:-.02em}"
    ".content h2{font-size:1.55em}"
    ".content h3{font-size:1.25em}"
    ".content a{color:var(--accent);text-decoration:underline;text-decoration-thickness:1px;"
    "text-underline-offset:.15em}"
    ".content pre{overflow-x:auto;padding:18px;border-radius:12px;background:#171b20;color:#f4f4f4;"
    "border:1px solid var(--line);font-size:.86em;line-height:1.55;white-space:pre;overflow-wrap:normal}"
    ".content code{font-family:ui-monospace,SFMono-Regular,Menlo,Consolas,monospace;font-size:.9em}"
    ".content pre code{font-size:inherit}"
    ".content :not(pre)>code{padding:.1em .3em;border-radius:4px;background:rgba(127,127,127,.16);"
    "overflow-wrap:anywhere}"
    ".content blockquote{margin:1.6em 0;padding-left:1.1em;border-left:3px solid var(--accent)}"
    ".content ul,.content ol{padding-left:1.4em}"
    ".content table{display:block;width:max-content;max-width:100%;overflow-x:auto;margin:1.6em 0;"
    "border-collapse:collapse;font-size:.9em}"
    // Cells keep their words whole: a table too wide for the column scrolls instead.
    ".content th,.content td{padding:.5em .8em;border-bottom:1px solid var(--line);text-align:left;"
    "vertical-align:top;overflow-wrap:normal}"
    ".content hr{margin:2.4em 0;border:0;border-top:1px solid var(--line)}"
    ".content figure{margin:1.8em 0}"
    ".content figcaption{margin-top:.6em;font-size:.8em;color:var(--muted);text-align:center}"
    ".content iframe,.content embed,.content object{max-width:100%}"
    ".brae-audio-card{padding:22px;border:1px solid var(--line);border-radius:12px;background:var(--card);"
    "color:var(--ink)}"
    ".brae-audio-card figcaption{margin:0 0 12px;font-size:1em;font-weight:700;color:inherit;text-align:left}"
    ".brae-audio-card audio{display:block;width:100%;height:40px}"
    // Sections set above the footer or on the home page keep the article's line length.
    ".global-section{box-sizing:content-box;padding:48px 28px}"
    "footer{padding:40px 28px;border-top:1px solid var(--line);text-align:center;color:var(--muted)}"
    "body>footer>p{margin:0 0 8px}"
    ".footer-content{max-width:760px;margin:0 auto 16px;font-size:1em}"
    ".footer-links{display:flex;flex-wrap:wrap;justify-content:center;gap:0 18px;margin-top:8px}"
    ".footer-links a{display:inline-flex;align-items:center;min-height:40px;text-decoration:none}"
    ".footer-links a:hover{text-decoration:underline}"
    "@media(prefers-reduced-motion:no-preference){html{scroll-behavior:smooth}a img{transition:opacity .2s ease}}"
    "a:hover img{opacity:.92}"
    "@media(prefers-reduced-motion:reduce){*,:before,:after{animation-duration:.01ms!important;"
    "animation-iteration-count:1!important;transition-duration:.01ms!important;scroll-behavior:auto!important}}";

// The issues hero is only 760 px wide but has to start at the left edge of the page column. Half
// the space beside that column gives the margin: with a window of 1500 px and a width of 1200 px
// it is 150 px. A window of 1000 px would give -100 px, which max() raises to zero. The unit in
// "0px" is required, since max() does not accept a bare 0 beside a length. mediumScreenLine
// centres this hero again.
constexpr std::string_view themesLine =
    ".publication-details{display:flex;flex-wrap:wrap;justify-content:center;gap:8px;margin:18px 0 0;"
    "font-size:.92rem;color:var(--muted)}"
    ".publication-details a{color:inherit;text-underline-offset:2px}"
    ".theme-collections .lead-story{border-radius:2px}"
    ".theme-collections .post-card{border-radius:0}"
    ".theme-issues .hero{max-width:760px;margin-left:max(0px,calc((100vw - var(--width))/2));text-align:left}"
    ".theme-issues .hero .lede,.theme-issues .hero .site-logo{margin-left:0}"
    ".theme-issues .lead-story{border-left:0;border-right:0;border-top:3px solid var(--ink);"
    "border-bottom:1px solid var(--line)}"
    ".theme-issues .issue-row p{font-size:.9rem}"
    ".theme-issues .issue-row .eyebrow{font-size:.74rem}"
    ".theme-research .hero{padding-top:84px}"
    ".theme-research .hero h1{letter-spacing:-.025em}"
    ".theme-research .eyebrow{font-family:-apple-system,BlinkMacSystemFont,\"SF Pro Text\",sans-serif}"
    ".theme-research .content{font-family:var(--body)}";

// ".theme-headline footer" matches every footer inside the theme, also the small one that closes a
// section. The ".headline-section>footer" rules therefore undo the dark ground, the wide margin
// and the white links, and they can do so only by standing later, as both sets are equally
// specific. The featured lead likewise comes after the plain lead, replacing its side-by-side
// layout with text laid over the image.
constexpr std::string_view headlineLine =
    ".theme-headline{--width:1200px;background:#fff;color:#333;font-size:16px}"
    // These three themes are always white: their colour roles follow, so that cards, the
    // floating bar and the search field stay legible whatever the palette.
    ".theme-headline,.theme-alto,.theme-journal{--paper:#fff;--card:#fff;--ink:#333;--muted:#666;--line:#e6e6e6}"
    ".theme-headline .site-nav{min-height:100px;border-bottom:0}"
    // The title stays on one line while it fits the bar, and wraps when it cannot.
    ".theme-headline .brand{font-size:1.5rem;font-weight:700}"
    ".theme-headline .site-nav div{gap:0 44px;font-size:.875rem;font-weight:500}"
    ".theme-headline footer{margin-top:120px;border-top:0;background:#15171a;color:#999}"
    ".theme-headline footer a,.theme-headline .footer-links a{color:#fff}"
    ".headline-home{max-width:1200px;margin:0 auto;padding:64px 28px 0}"
    ".headline-section+.headline-section{margin-top:80px}"
    ".headline-section>h2{margin:0 0 24px;font-family:var(--heading);font-size:1.5rem;font-weight:800;"
    "line-height:1.2;letter-spacing:.02em;text-transform:uppercase}"
    ".headline-section>h2 a{color:inherit;text-decoration:none}"
    ".headline-section>h2 a:hover{text-decoration:underline}"
    ".headline-grid{display:grid;grid-template-columns:repeat(2,minmax(0,1fr));gap:32px 40px}"
    ".headline-card{min-width:0}"
    ".headline-card.lead{grid-column:1/-1;padding-bottom:32px;border-bottom:1px solid #e6e6e6}"
    ".headline-card>a{display:flex;align-items:flex-start;gap:20px;color:inherit;text-decoration:none}"
    ".headline-card.lead>a{align-items:center;gap:40px}"
    ".headline-card figure{flex:none;width:128px;aspect-ratio:10/7;margin:0;overflow:hidden;background:#f1f1f1}"
    ".headline-card.lead figure{flex:1 1 0;width:auto;aspect-ratio:5/3}"
    ".headline-card figure img{display:block;width:100%;height:100%;object-fit:cover}"
    ".headline-card-copy{flex:1 1 0;min-width:0}"
    ".headline-card h3{margin:0 0 8px;font-family:var(--heading);font-size:1.25rem;font-weight:700;line-height:1.25;"
    "letter-spacing:-.01em}"
    ".headline-card.lead h3{font-size:1.75rem;line-height:1.15}"
    ".headline-card.lead.no-image h3{font-size:2.65rem;line-height:1.08;letter-spacing:-.02em}"
    ".headline-card p{margin:0 0 12px;color:#555}"
    ".headline-card small{display:flex;flex-wrap:wrap;align-items:center;gap:0 8px;font-size:.75rem;font-weight:500;"
    "letter-spacing:.04em;text-transform:uppercase;color:#666}"
    // The written middle dot gives way to a drawn one.
    ".headline-card small span{display:inline-flex;font-size:0}"
    ".headline-card small span:before{content:\"\";width:2px;height:2px;border-radius:50%;background:currentColor}"
    ".headline-card>a:hover h3{text-decoration:underline}"
    // The text stands over the image; the gradient lies between them and the dark ground
    // keeps the white text legible when the image is missing or still loading.
    ".headline-card.featured.lead>a{position:relative;isolation:isolate;overflow:hidden;display:flex;"
    "align-items:flex-end;min-height:600px;padding:48px;background:#15171a;color:#fff}"
    ".headline-card.featured.lead>a:before{content:\"\";position:absolute;inset:0;z-index:-1;"
    "background:linear-gradient(0deg,rgba(0,0,0,.8),transparent 60%)}"
    ".headline-card.featured.lead figure{position:absolute;inset:0;z-index:-2;width:auto;aspect-ratio:auto}"
    ".headline-card.featured.lead .headline-card-copy{flex:0 1 auto;max-width:560px}"
    ".headline-card.featured.lead h3,.headline-card.featured.lead small{color:#fff}"
    ".headline-card.featured.lead p{color:rgba(255,255,255,.88)}"
    ".headline-section>footer{margin-top:24px;padding:12px 0 0;border-top:1px solid #e6e6e6;background:none;"
    "color:inherit;text-align:right}"
    ".headline-section>footer a{display:inline-flex;align-items:center;min-height:40px;font-size:.875rem;"
    "font-weight:600;color:inherit;text-decoration:none}"
    ".headline-section>footer a:hover{text-decoration:underline}"
    ".headline-minimal-grid{display:grid;grid-template-columns:repeat(3,minmax(0,1fr));gap:80px 48px;"
    "margin-top:120px}"
    ".headline-minimal header{display:flex;align-items:baseline;justify-content:space-between;gap:16px;"
    "padding-bottom:12px;border-bottom:1px solid #e6e6e6}"
    ".headline-minimal header h2{margin:0;font-size:1rem;font-weight:800;letter-spacing:.04em;"
    "text-transform:uppercase}"
    ".headline-minimal header a{color:inherit;text-decoration:none}"
    ".headline-minimal header>a{flex:none;font-size:.8rem;font-weight:600;color:#666}"
    ".headline-minimal article+article{border-top:1px solid #e6e6e6}"
    ".headline-minimal article a{display:block;padding:14px 0;font-weight:600;line-height:1.35;color:inherit;"
    "text-decoration:none}"
    ".headline-minimal a:hover{text-decoration:underline}"
    ".theme-headline .article-shell{max-width:1200px}"
    ".theme-headline .article-header{max-width:720px;margin-left:auto;margin-right:auto;text-align:left}"
    ".theme-headline .article-header h1{font-size:clamp(3rem,6vw,4.6rem);line-height:1.05;letter-spacing:-.02em}"
    ".theme-headline .article-header .lede{margin-left:0;font-size:1.25rem;color:#555}"
    ".theme-headline .publication-details{justify-content:flex-start}"
    ".theme-headline .feature-figure{max-width:960px;margin-left:auto;margin-right:auto}"
    ".theme-headline .content{max-width:720px;font-size:1.125rem}";

// The 72px in the column width are the three gaps of 24 px between four columns. At full width the
// strip is 1200 px less 56 px of padding, or 1144 px, and each column gets (1144 - 72) / 4 = 268
// px. Once the inner width falls below 4 x 260 + 72 = 1112 px, the minimum of 260 px takes over
// and even four columns scroll. Change the gap and the 72px together.
constexpr std::string_view altoLine =
    ".theme-alto{--width:1200px;background:#fff;color:#333;font-size:16px}"
    ".theme-alto .site-nav{min-height:100px;border-bottom:0}"
    ".theme-alto .brand{font-size:1.5rem;font-weight:800}"
    ".theme-alto .site-nav div{gap:0 32px;font-size:.9rem;font-weight:600}"
    ".alto-home{padding-top:40px}"
    ".alto-home>.empty-note{max-width:720px;margin:0 auto;padding:60px 28px;text-align:center}"
    // At most four columns show at once; more scroll sideways and snap into place.
    ".alto-featured{display:grid;grid-auto-flow:column;grid-auto-columns:minmax(260px,calc((100% - 72px)/4));"
    "gap:24px;max-width:1200px;min-height:400px;margin:0 auto 100px;padding:0 28px 16px;overflow-x:auto;"
    "overscroll-behavior-x:contain;scroll-snap-type:x mandatory;scroll-padding:0 28px}"
    ".alto-feature{min-width:0;scroll-snap-align:start}"
    ".alto-feature a,.alto-post a{color:inherit;text-decoration:none}"
    ".alto-feature figure{position:relative;aspect-ratio:1/1;margin:0 0 16px;overflow:hidden;background:#f1f1f1}"
    ".alto-feature figure img{display:block;width:100%;height:100%;object-fit:cover}"
    // A long topic name wraps rather than losing its end; one line keeps the pill shape.
    ".alto-feature figure span{position:absolute;top:12px;right:12px;max-width:calc(100% - 24px);padding:4px 10px;"
    "overflow:hidden;border-radius:14px;background:var(--accent);color:#fff;font-size:13px;font-weight:600;"
    "line-height:1.4}"
    ".alto-feature h2{margin:0 0 8px;font-family:var(--heading);font-size:2rem;font-weight:800;line-height:1.1;"
    "letter-spacing:-.02em}"
    ".alto-feature small{font-size:12px;font-weight:700;letter-spacing:.04em;text-transform:uppercase;color:#666}"
    ".alto-feature a:hover h2,.alto-post h2 a:hover{text-decoration:underline}"
    ".alto-feed{max-width:1200px;margin:0 auto;padding:0 28px}"
    ".alto-post+.alto-post{margin-top:100px}"
    ".alto-post figure{max-width:960px;aspect-ratio:2/1;margin:0 auto 40px;overflow:hidden;background:#f1f1f1}"
    ".alto-post figure img{display:block;width:100%;height:100%;object-fit:cover}"
    ".alto-post header,.alto-post>p{max-width:720px;margin-left:auto;margin-right:auto;text-align:center}"
    ".alto-post header{margin-bottom:16px}"
    ".alto-post h2{margin:8px 0 0;font-family:var(--heading);font-size:30px;font-weight:800;line-height:1.2;"
    "letter-spacing:-.01em}"
    ".alto-post>p{margin-top:0;margin-bottom:0;color:#555}"
    ".alto-meta{display:flex;flex-wrap:wrap;align-items:center;justify-content:center;gap:0 8px;margin:0;"
    "font-size:12px;font-weight:700;letter-spacing:.04em;text-transform:uppercase;color:#666}"
    ".alto-meta a{color:var(--accent)}"
    ".theme-alto .article-shell{max-width:960px}"
    ".theme-alto .article-header{max-width:720px;margin-left:auto;margin-right:auto;text-align:center}"
    ".theme-alto .article-header h1{font-size:3.6rem;line-height:1.05;letter-spacing:-.01em}"
    ".theme-alto .feature-figure{max-width:960px;margin-left:auto;margin-right:auto}"
    ".theme-alto .publication-details{justify-content:center}"
    ".theme-alto .content{max-width:720px;font-size:17px}"
    ".theme-alto footer{margin-top:0}";

// The announcement bar and ".nav-logo" sit in this line but are not tied to the journal theme:
// their selectors name no theme, so they apply wherever that markup appears. In the two-column
// wrapper, "align-items:start" is what lets the sticky sidebar work, since a sidebar stretched to
// the height of the row would have no room left to move in. mediumScreenLine drops both the second
// column and the stickiness.
constexpr std::string_view journalLine =
    ".site-announcement{display:flex;align-items:center;justify-content:center;min-height:48px;padding:10px 28px;"
    "background:#15171a;color:#fff;text-align:center;border-bottom:1px solid rgba(255,255,255,.12)}"
    ".site-announcement p{margin:0;font-size:.9rem}"
    ".site-announcement a{color:#fff;font-weight:700;text-decoration:underline;text-underline-offset:3px}"
    ".site-announcement a:focus-visible{outline-color:#fff}"
    ".nav-logo{display:block;max-width:180px;max-height:48px;width:auto;height:auto}"
    ".theme-journal{--width:1200px;background:#fff;color:#333}"
    ".theme-journal .site-nav{min-height:100px;border-bottom:0}"
    ".theme-journal .brand{font-family:var(--heading);font-size:1.8rem}"
    ".theme-journal .site-nav div{gap:0 32px;font-size:.75rem;font-weight:700;letter-spacing:.06em;"
    "text-transform:uppercase}"
    ".journal-home{max-width:var(--width);margin:0 auto;padding:72px 28px 0}"
    ".journal-latest{margin-bottom:120px}"
    ".journal-latest>a{display:block;color:inherit;text-decoration:none}"
    ".journal-latest h1{margin:.2em 0 .3em;font-family:var(--heading);font-size:clamp(3rem,6vw,5.2rem);"
    "line-height:.98;letter-spacing:-.045em;text-wrap:balance}"
    ".journal-latest p:not(.journal-date){max-width:920px;margin:0 0 20px;font-size:1.75rem;line-height:1.35;"
    "color:#555}"
    ".journal-latest small,.journal-issue small,.journal-featured small{font-size:.75rem;letter-spacing:.06em;"
    "text-transform:uppercase;color:#666}"
    ".journal-date{margin:0;font-size:.75rem;font-weight:700;letter-spacing:.06em;text-transform:uppercase;"
    "color:var(--accent)}"
    ".journal-wrapper{display:grid;grid-template-columns:minmax(0,4fr) minmax(0,2fr);gap:24px;align-items:start}"
    ".journal-issues{max-width:720px;min-width:0}"
    ".journal-section-title{display:flex;align-items:center;gap:16px;margin:0 0 40px;font-family:var(--body);"
    "font-size:.75rem;font-weight:700;letter-spacing:.08em;text-transform:uppercase}"
    ".journal-section-title:after{content:\"\";flex:1;height:1px;background:#e6e6e6}"
    ".journal-issue+.journal-issue{margin-top:80px}"
    ".journal-issue>a{display:block;color:inherit;text-decoration:none}"
    ".journal-issue h3{margin:0 0 12px;font-family:var(--heading);font-size:2.15rem;line-height:1.08;"
    "letter-spacing:-.03em}"
    ".journal-issue p{margin:0 0 14px;color:#555}"
    ".journal-latest>a:hover h1,.journal-issue>a:hover h3,.journal-featured a:hover h3{text-decoration:underline}"
    ".journal-sidebar{position:sticky;top:48px;min-width:0;padding-left:40px;border-left:1px solid #e6e6e6}"
    ".journal-sidebar>section{margin:0 0 56px}"
    ".journal-sidebar>section:last-child{margin-bottom:0}"
    ".journal-about{display:flex;align-items:flex-start;gap:16px}"
    ".journal-about h3{margin:0 0 6px;font-family:var(--heading);font-size:1.3rem;line-height:1.2}"
    ".journal-about p{margin:0;font-size:.95rem}"
    ".journal-icon{flex:none;width:64px;height:64px;border-radius:12px;object-fit:cover}"
    ".journal-sidebar p{color:#666}"
    ".journal-featured article+article{margin-top:24px;padding-top:24px;border-top:1px solid #e6e6e6}"
    ".journal-featured a{display:block;color:inherit;text-decoration:none}"
    ".journal-featured h3{margin:0 0 6px;font-family:var(--heading);font-size:1.2rem;line-height:1.25}"
    ".journal-featured p{margin:0 0 8px;font-size:.95rem}"
    ".journal-topics{margin:0;padding:0;list-style:none}"
    ".journal-topics li+li{border-top:1px solid #e6e6e6}"
    ".journal-topics a{display:flex;align-items:center;justify-content:space-between;gap:12px;min-height:44px;"
    "padding:8px 0;font-weight:600;color:inherit;text-decoration:none}"
    ".journal-topics a:hover span{text-decoration:underline}"
    ".journal-topics small{flex:none;padding:2px 10px;border:1px solid #e6e6e6;border-radius:999px;"
    "font-size:.75rem;font-weight:500;color:#666}"
    ".theme-journal .article-shell{max-width:920px;padding-top:100px}"
    ".theme-journal .article-header{text-align:left}"
    ".theme-journal .article-header h1{font-size:clamp(3.2rem,7vw,6rem);line-height:.98;letter-spacing:-.045em}"
    ".theme-journal .article-header .lede{max-width:none;margin-left:0;font-size:1.45rem;color:#555}"
    ".theme-journal .publication-details{justify-content:flex-start}"
    ".theme-journal .content{max-width:720px;margin-left:0;font-size:1.08rem}"
    ".theme-journal footer{border-top:1px solid #e6e6e6}";

// Standing after the theme lines matters here: ".header-centered .site-nav" is exactly as specific
// as ".theme-headline .site-nav", so its minimum height of 116 px beats the theme's 100 px by
// position alone. The floating bar's fixed 58 px relies on the "min-height:0" in baseStart, whose
// selector starts with "body" to outweigh the themes. The last rule replaces the 16/10 ratio from
// the base layout and must stay behind it.
constexpr std::string_view headerAndSurfaceLine =
    ".header-centered .site-nav{height:auto;min-height:116px;flex-direction:column;justify-content:center;gap:14px}"
    ".header-floating .site-nav{height:58px;margin-top:18px;padding:0 24px;border:1px solid var(--line);"
    "border-radius:999px;background:var(--card);box-shadow:0 8px 28px rgba(0,0,0,.07)}"
    ".header-floating .hero{padding-top:76px}"
    ".surface-editorial .post-card{background:transparent;border-top:1px solid var(--line);border-radius:0;"
    "box-shadow:none}"
    ".surface-editorial .lead-story{box-shadow:none}"
    ".surface-soft .lead-story,.surface-soft .post-card{border:0;border-radius:18px;"
    "box-shadow:0 12px 34px rgba(0,0,0,.08)}"
    ".surface-soft .card-copy{padding:22px}"
    ".surface-framed .lead-story,.surface-framed .post-card{border:1px solid var(--line);border-radius:5px;"
    "box-shadow:none}"
    ".surface-framed .card-copy{padding:20px}"
    ".post-card img{aspect-ratio:var(--image-ratio)}";

// The pagination's top margin of -58px eats into the 100 px below a post grid and leaves 42 px
// between them. The 56px taken off its width are the grid's side padding of 28 px twice, so its
// line ends where the cards end. In the search field "font:inherit" must come before "font-size",
// because the shorthand resets the size.
constexpr std::string_view pagingAndSearchLine =
    ".pagination{display:flex;flex-wrap:wrap;align-items:center;justify-content:center;gap:18px;"
    "width:calc(100% - 56px);max-width:calc(var(--width) - 56px);margin:-58px auto 100px;padding-top:14px;"
    "border-top:1px solid var(--line)}"
    ".pagination a{display:inline-flex;align-items:center;min-height:44px;padding:0 4px;font-weight:700;"
    "text-decoration:none}"
    ".pagination a:hover{text-decoration:underline}"
    ".pagination span{color:var(--muted)}"
    ".site-search{max-width:780px;margin:0 auto 100px;padding:0 28px}"
    // The field's border must stand out from the page: the muted colour, not the rule colour.
    ".site-search input{display:block;width:100%;margin-top:6px;padding:16px 18px;border:1px solid var(--muted);"
    "border-radius:10px;background:var(--card);color:var(--ink);font:inherit;font-size:1.1rem;"
    "-webkit-appearance:none;appearance:none}"
    ".site-search input::placeholder{color:var(--muted);opacity:1}"
    ".site-search input:focus-visible{outline-offset:2px;border-color:var(--accent)}"
    ".search-results{display:grid;margin-top:34px}"
    ".search-result{padding:24px 0;border-top:1px solid var(--line)}"
    ".search-result a{display:block;color:inherit;text-decoration:none}"
    ".search-result a:hover h2{text-decoration:underline}"
    ".search-result h2{margin:0 0 6px;font-family:var(--heading);font-size:1.5rem;line-height:1.2}"
    ".search-result p{margin:0;color:var(--muted)}"
    ".search-status{min-height:1.6em;margin:14px 0 0;color:var(--muted)}";

// A media query adds no specificity, so these rules win only by following the ones they adjust.
// Both screen lines match a narrow window, and the wider limit has to come first: at 700 px the
// shelf grid is set to two columns here and then to one by narrowScreenLine. In the opposite order
// phones would get two.
constexpr std::string_view mediumScreenLine =
    "@media(max-width:900px){"
    ".shelf-grid{grid-template-columns:repeat(2,minmax(0,1fr))}"
    ".lead-story a{grid-template-columns:minmax(0,1fr)}"
    ".lead-story img{height:auto;min-height:300px;aspect-ratio:16/9}"
    ".theme-issues .hero{margin-left:auto;margin-right:auto;text-align:center}"
    ".theme-issues .hero .lede,.theme-issues .hero .site-logo{margin-left:auto}"
    ".journal-wrapper{grid-template-columns:minmax(0,1fr)}"
    ".journal-sidebar{position:static;margin-top:24px;padding-top:48px;padding-left:0;border-left:0;"
    "border-top:1px solid #e6e6e6}"
    ".headline-minimal-grid{grid-template-columns:repeat(2,minmax(0,1fr))}"
    ".headline-card.lead{grid-column:auto}"
    ".headline-grid{grid-template-columns:minmax(0,1fr)}"
    ".headline-card.lead>a{flex-direction:column;align-items:stretch;gap:24px}"
    ".headline-card.lead figure{flex:none;width:100%}"
    ".headline-card.featured.lead>a{justify-content:flex-end;align-items:flex-start}"
    "}";

// With a single column left, the text block of an issue row has to give up its span of 1/3, which
// would otherwise create a second, implicit column. "order:-1" moves a row's image above its text.
// The figure width of 100px reaches only ordinary headline cards, since the lead's own selector is
// more specific and keeps the full width from mediumScreenLine.
constexpr std::string_view narrowScreenLine =
    "@media(max-width:760px){"
    ".post-grid,.shelf-grid{grid-template-columns:minmax(0,1fr)}"
    ".site-nav{height:auto;min-height:70px;align-items:flex-start;padding-top:22px;padding-bottom:22px}"
    ".site-nav div{justify-content:flex-end;gap:10px 18px}"
    ".header-floating .site-nav{height:auto;padding:16px 20px;border-radius:24px}"
    ".hero{padding-top:72px}"
    ".hero h1{font-size:3.3rem}"
    ".issue-row>a,.research-row>a{grid-template-columns:minmax(0,1fr);gap:16px}"
    ".issue-row>a>div:first-child{grid-column:auto}"
    ".issue-row img,.research-row img{width:100%;height:auto;aspect-ratio:16/10;order:-1}"
    ".issue-row>a>span{display:none}"
    ".site-announcement{padding:10px 18px}"
    ".site-search,.global-section{padding-left:20px;padding-right:20px}"
    ".pagination{width:calc(100% - 40px)}"
    "footer{padding:32px 20px}"
    ".journal-home{padding-top:24px}"
    ".journal-latest{margin-bottom:76px}"
    ".journal-issue+.journal-issue{margin-top:60px}"
    ".theme-journal .site-nav,.theme-headline .site-nav,.theme-alto .site-nav{height:auto;min-height:70px}"
    ".theme-journal .site-nav div,.theme-headline .site-nav div,.theme-alto .site-nav div{gap:12px 18px}"
    ".alto-featured{grid-auto-columns:78vw;margin-bottom:64px}"
    ".alto-post+.alto-post{margin-top:64px}"
    ".alto-post figure{margin-bottom:26px}"
    ".headline-home{padding-top:48px}"
    ".headline-grid{gap:16px}"
    ".headline-card figure{width:100px}"
    ".headline-card.lead.no-image h3{font-size:2.1rem}"
    ".headline-card.featured.lead>a{min-height:400px;padding:32px 24px}"
    ".headline-minimal-grid{grid-template-columns:minmax(0,1fr);gap:56px;margin-top:80px}"
    "}";

// The important flags are needed because the themes set navigation sizes with heavier selectors:
// ".theme-journal .site-nav div" outranks ".site-nav div" wherever it stands. They make the site's
// typography settings count in every theme. The last rule needs no flag: it is as specific as the
// themes' own "font-size:16px" and comes later. "body>footer" limits the footer font to the page's
// own footer and leaves section footers alone.
constexpr std::string_view typographyLine =
    ".site-nav,.site-nav div{font-size:var(--nav-size)!important}"
    ".site-nav div{font-family:var(--navigation-font)}"
    ".site-nav .brand{display:inline-flex;align-items:center;gap:12px;font-family:var(--brand-font)!important;"
    "font-size:var(--brand-size)!important;line-height:1.1}"
    ".nav-logo{flex:none}"
    "body>footer{font-family:var(--footer-font);font-size:var(--footer-size)}"
    ".theme-headline,.theme-alto{font-size:var(--body-size)}";

// The closing block for phones. Its important declarations win over the scaled title
// sizes, which suit wide windows only.
constexpr std::string_view phoneBlock =
    "@media(max-width:760px){\n"
    "  body{overflow-x:hidden}.site-nav{width:100%;max-width:100%;min-height:0!important;flex-direction:column;"
    "align-items:stretch;gap:14px;padding:18px 20px}.site-nav .brand{max-width:100%;white-space:normal!important;"
    "overflow-wrap:anywhere;font-size:min(var(--brand-size),1.65rem)!important}.site-nav div{width:100%;"
    "justify-content:flex-start!important;gap:9px 16px!important}.site-nav div a{overflow-wrap:anywhere}"
    ".nav-logo{max-width:min(180px,100%);height:auto}\n"
    "  .hero,.article-shell,.post-grid,.collections-home,.issues-home,.research-home,.headline-home,.journal-home,"
    ".alto-feed{padding-left:20px;padding-right:20px}"
    ".hero h1,.hero.compact h1,.article-header h1,.theme-headline .article-header h1,"
    ".theme-alto .article-header h1,.theme-journal .article-header h1,.journal-latest h1{"
    "font-size:clamp(2.15rem,11vw,3.25rem)!important;line-height:1.02}"
    ".lead-copy h2,.headline-card.lead.no-image h3{font-size:clamp(1.9rem,8vw,2.5rem)!important}"
    ".journal-latest p:not(.journal-date){font-size:1.25rem}"
    ".journal-issue h3,.alto-feature h2,.alto-post h2{font-size:clamp(1.65rem,7vw,2rem)}\n"
    "  .headline-card.lead>a{gap:20px}"
    ".headline-card.featured.lead>a{min-height:360px;padding:28px 20px}"
    ".alto-featured{padding-left:20px;padding-right:20px;grid-auto-columns:82vw;scroll-padding:0 20px}"
    ".article-shell,.theme-journal .article-shell{padding-top:56px}"
    ".article-header,.theme-headline .article-header,.theme-alto .article-header{margin-bottom:34px}"
    ".article-shell .content{font-size:1.05rem;overflow-wrap:anywhere}"
    ".content table{display:block;max-width:100%;overflow-x:auto}"
    ".content iframe,.content embed,.content object{max-width:100%}\n"
    "}";

// Room for everything the site splices in: the custom properties, with their font stacks,
// and the scaled sizes with their selectors. Only unusually long colour texts exceed it.
constexpr std::size_t splicedAllowance = 2048;

// Summed at compile time and used only to reserve memory. A new fixed piece should be added here
// too; leaving one out does not change the stylesheet, it only makes the string more likely to
// grow and be copied while it is built. The line feeds that "styles" puts between the lines are
// not counted here and come out of splicedAllowance.
constexpr std::size_t fixedLength =
    mathematicsLine.size() + baseStart.size() + baseAfterHeroTitle.size() + baseAfterCompactTitle.size() +
    baseAfterSectionTitle.size() + baseAfterLeadTitle.size() + baseAfterCardTitle.size() + baseAfterRowTitle.size() +
    baseEnd.size() + themesLine.size() + headlineLine.size() + altoLine.size() + journalLine.size() +
    headerAndSurfaceLine.size() + pagingAndSearchLine.size() + mediumScreenLine.size() + narrowScreenLine.size() +
    typographyLine.size() + phoneBlock.size();

// Fixed pieces and sizes alternate strictly: a piece ends in "font-size:", the size supplies the
// value, and the next piece begins with the semicolon or brace that ends it. Swapping two calls
// would still compile but put a size on the wrong heading or break a rule in two. No line feed is
// added in between, so the whole layout stays one line.
void appendBaseLayout(std::string& css, double scale) {
    css.append(baseStart);
    // Shared by the hero title and the article title. At scale 1 it reads
    // "clamp(3rem,8vw,6.2rem)", which with a root size of 16 px runs from 48 px to 99.2 px, its
    // top being reached in a window 1240 px wide.
    appendClamp(css, 3, 8, 6.2, scale);
    css.append(baseAfterHeroTitle);
    appendClamp(css, 2.8, 6, 5, scale);
    css.append(baseAfterCompactTitle);
    appendScaled(css, 2, scale, "rem");
    css.append(baseAfterSectionTitle);
    // The lead story's title. The two equal numbers have different units: 3.6vw reaches the
    // ceiling of 3.6rem, or 57.6 px, only in a window 1600 px wide, and the floor of 2.1rem holds
    // below about 933 px.
    appendClamp(css, 2.1, 3.6, 3.6, scale);
    css.append(baseAfterLeadTitle);
    appendScaled(css, 1.5, scale, "rem");
    css.append(baseAfterCardTitle);
    appendScaled(css, 2, scale, "rem");
    css.append(baseAfterRowTitle);
    // Replaces the size that the article title got from the shared rule at the start, with a lower
    // floor and ceiling than the hero's.
    appendClamp(css, 2.8, 7, 5.5, scale);
    css.append(baseEnd);
}

// Lines 13 to 15: the theme blocks' heading sizes again, now following the scale.
void appendScaledThemeHeadings(std::string& css, double scale) {
    // At scale 1 each rule here repeats the size already written in its theme block, so the
    // default look does not change. When a size is edited in a theme block, the factor here must
    // follow, because this later rule is the one that takes effect.
    appendClampRule(css, ".theme-headline .article-header h1", 3, 6, 4.6, scale);
    appendSizeRule(css, ".headline-section>h2", 1.5, scale, "rem");
    appendSizeRule(css, ".headline-card h3", 1.25, scale, "rem");
    appendSizeRule(css, ".headline-card.lead h3", 1.75, scale, "rem");
    // The three card selectors carry one, two and three classes, so an image-less lead gets 2.65
    // whatever the order of these calls.
    appendSizeRule(css, ".headline-card.lead.no-image h3", 2.65, scale, "rem");
    // Ends the headline theme's line; the next line feed does the same for alto. The journal line
    // is left open, and "styles" ends it.
    css.push_back('\n');
    appendSizeRule(css, ".alto-feature h2", 2, scale, "rem");
    // The one size here in pixels, as in the alto block: scale 1.1 gives "33px". Unlike the rem
    // sizes around it, it does not follow the root font size.
    appendSizeRule(css, ".alto-post h2", 30, scale, "px");
    appendSizeRule(css, ".theme-alto .article-header h1", 3.6, scale, "rem");
    css.push_back('\n');
    appendClampRule(css, ".journal-latest h1", 3, 6, 5.2, scale);
    appendSizeRule(css, ".journal-issue h3", 2.15, scale, "rem");
    appendSizeRule(css, ".journal-about h3", 1.3, scale, "rem");
    appendSizeRule(css, ".journal-featured h3", 1.2, scale, "rem");
    appendClampRule(css, ".theme-journal .article-header h1", 3.2, 7, 6, scale);
}

}  // namespace

// Rounds to three decimals and then drops what carries no information: 2 becomes "2.000" and then
// "2", 3.3 becomes "3.3", and 2.915 keeps all its digits. Anything that rounds to zero, such as
// 0.0004, comes out as "0".
std::string StaticSiteGenerator::cssNumber(double value) {
    // The longest finite result has a sign, 309 digits, the point and three decimals, 314
    // characters in all.
    std::array<char, 512> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, 3);
    // A number is returned even on failure, so that the unit the caller appends still has a value
    // in front of it.
    if (error != std::errc{}) return "0";
    std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    // With a fixed precision of three, every finite number contains a point. Only text for other
    // values, such as "inf", leaves here.
    if (text.find('.') == std::string_view::npos) return std::string(text);
    // Cuts everything after the last character that is not a zero. In "2.500" that is the 5 at
    // index 2, so 5 - 1 - 2 = 2 characters go and "2.5" is left. The point itself also stops the
    // search, which protects the zeros before it: "100.000" loses three characters and becomes
    // "100.", not "1".
    text.remove_suffix(text.size() - 1 - text.find_last_not_of('0'));
    // Must follow the trimming, since the point becomes the last character only once all the
    // decimals are gone.
    if (text.ends_with('.')) text.remove_suffix(1);
    // The view points into the local buffer, so the text has to be copied out before the function
    // returns.
    return std::string(text);
}

// Lines are joined by a line feed written before each one, since none of the pieces ends in one,
// and the finished text has no final line feed either. The output depends on nothing but the site
// passed in.
std::string StaticSiteGenerator::styles(const LoomwrightSite& site) {
    // Read once and handed down, so the base layout and the theme headings are scaled by the same
    // factor.
    const double scale = site.resolvedHeadingScale();
    std::string css;
    css.reserve(fixedLength + splicedAllowance);
    appendCustomProperties(css, site);
    css.push_back('\n');
    css.append(mathematicsLine);
    css.push_back('\n');
    appendBaseLayout(css, scale);
    // The order of this list is the order of the cascade: themes, then header and surface styles
    // that override them, then the two screen widths from wide to narrow, then the site's
    // typography. Insert a new line by what it has to override, and add it to fixedLength.
    for (const std::string_view line : {themesLine, headlineLine, altoLine, journalLine, headerAndSurfaceLine,
                                        pagingAndSearchLine, mediumScreenLine, narrowScreenLine, typographyLine}) {
        css.push_back('\n');
        css.append(line);
    }
    css.push_back('\n');
    // These rules follow the screen-width lines and are not inside a media query, so they also
    // override a plain size set there, such as the 2.1rem for an image-less lead. The phone block
    // settles the sizes for narrow windows afterwards.
    appendScaledThemeHeadings(css, scale);
    css.push_back('\n');
    // Has to stay last. Some of its sizes, such as the one for ".journal-issue h3", are not marked
    // important and beat the scaled rules just above only by coming after them. The same goes for
    // the brand size, which meets an equally specific important rule in typographyLine. Unlike the
    // other pieces, this one contains line feeds and fills five lines.
    css.append(phoneBlock);
    return css;
}

}  // namespace loomwright
