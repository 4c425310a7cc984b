#pragma once

#include <string>

#include "core/model/LoomwrightSite.h"

// The one stylesheet of a generated site, "assets/site.css". Its rules are fixed; the
// site's design enters only through the custom properties of the first line and the
// font sizes of the main headings, which follow the heading scale. Themes, header styles
// and surface styles all have their rules present at once and are chosen by the classes
// the page document puts on the body element.
namespace loomwright::StaticSiteGenerator {

// The stylesheet text: twenty lines joined by line feeds, without a line feed after the
// last one, so that a project theme's own stylesheet can follow directly. Colours are
// written as stored unless they could break out of their declaration or load something:
// a colour holding anything but letters, digits, spaces and "#(),.%+-/", unbalanced
// parentheses, "//", url( or expression( is replaced by the palette's colour for that
// role, or the accent by "#1473E6". Does not fail; the same site always gives the same
// bytes, whatever the process locale.
std::string styles(const LoomwrightSite& site);

// A size for CSS: rounded to three decimals, then trailing zeros and a bare decimal point
// dropped ("3", "6.2", "1.235"). Always with a full stop, whatever the process locale.
std::string cssNumber(double value);

}  // namespace loomwright::StaticSiteGenerator
