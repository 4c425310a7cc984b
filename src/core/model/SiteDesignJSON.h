/*
 * Describes the design records to the JSON coder by specialising JSONFields with a compile-time
 * tuple that pairs each key with a pointer to its member. The records nest: a SiteCustomTheme
 * contains colours, templates and assets, which have specialisations of their own. A
 * specialisation must be declared before code that would instantiate JSONFields for its type, so
 * sources that code these records need this header. The key texts are independent of the C++
 * names, so renaming a member must leave its key alone.
 */
#pragma once

// The JSON form of the design records and project themes: one member per field, keyed by
// the field's name. The enumerations need nothing here; they are written as their raw
// values by the generic coder.

#include <tuple>

#include "core/model/SiteCustomTheme.h"
#include "core/model/SiteDesign.h"
#include "core/support/JSONCoding.h"

namespace loomwright {

template <>
struct JSONFields<SiteColors> {
    // All five members are strings, so a key paired with the wrong one compiles and exchanges two
    // colours.
    static constexpr auto fields = std::make_tuple(
        jsonField("paper", &SiteColors::paper),
        jsonField("card", &SiteColors::card),
        jsonField("ink", &SiteColors::ink),
        jsonField("muted", &SiteColors::muted),
        jsonField("line", &SiteColors::line));
};

template <>
struct JSONFields<SiteThemeTemplates> {
    static constexpr auto fields = std::make_tuple(
        jsonField("header", &SiteThemeTemplates::header),
        jsonField("feedItem", &SiteThemeTemplates::feedItem),
        jsonField("article", &SiteThemeTemplates::article),
        jsonField("footer", &SiteThemeTemplates::footer));
};

template <>
struct JSONFields<SiteThemeAsset> {
    // An asset may hold arbitrary bytes, which a JSON string cannot carry directly, so data goes
    // through Base64Coder. Base64 makes four characters of three bytes: 300 bytes become 400.
    static constexpr auto fields = std::make_tuple(
        jsonField("id", &SiteThemeAsset::id),
        jsonField("filename", &SiteThemeAsset::filename),
        jsonField<Base64Coder>("data", &SiteThemeAsset::data));
};

template <>
struct JSONFields<SiteCustomTheme> {
    // A field added to SiteCustomTheme needs an entry here too, since the tuple is written by
    // hand. The font sizes and headingScale share one type, so the compiler does not catch a
    // mismatched pair among them.
    static constexpr auto fields = std::make_tuple(
        jsonField("id", &SiteCustomTheme::id),
        jsonField("name", &SiteCustomTheme::name),
        jsonField("baseTheme", &SiteCustomTheme::baseTheme),
        jsonField("customCSS", &SiteCustomTheme::customCSS),
        jsonField("textOverrides", &SiteCustomTheme::textOverrides),
        jsonField("palette", &SiteCustomTheme::palette),
        jsonField("customColors", &SiteCustomTheme::customColors),
        jsonField("headingFont", &SiteCustomTheme::headingFont),
        jsonField("bodyFont", &SiteCustomTheme::bodyFont),
        jsonField("brandFont", &SiteCustomTheme::brandFont),
        jsonField("navigationFont", &SiteCustomTheme::navigationFont),
        jsonField("footerFont", &SiteCustomTheme::footerFont),
        jsonField("headingScale", &SiteCustomTheme::headingScale),
        jsonField("bodyFontSize", &SiteCustomTheme::bodyFontSize),
        jsonField("navigationFontSize", &SiteCustomTheme::navigationFontSize),
        jsonField("brandFontSize", &SiteCustomTheme::brandFontSize),
        jsonField("footerFontSize", &SiteCustomTheme::footerFontSize),
        jsonField("brandStyle", &SiteCustomTheme::brandStyle),
        jsonField("contentWidth", &SiteCustomTheme::contentWidth),
        jsonField("headerStyle", &SiteCustomTheme::headerStyle),
        jsonField("surfaceStyle", &SiteCustomTheme::surfaceStyle),
        jsonField("imageShape", &SiteCustomTheme::imageShape),
        jsonField("accentColor", &SiteCustomTheme::accentColor),
        jsonField("templates", &SiteCustomTheme::templates),
        jsonField("assets", &SiteCustomTheme::assets));
};

}  // namespace loomwright
