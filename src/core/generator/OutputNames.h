#pragma once

#include <array>
#include <string_view>

// The names at the root of a generated site under which the generator writes its own files
// and folders. Every writer takes its name from here, and the route check refuses each of
// them as the first segment of an entry's route, so that no entry can be given a place the
// build then finds taken. (The split sitemap's "sitemap-1.xml", ... depend on the site and
// are checked with the sitemap's own split.)
namespace loomwright::OutputNames {

inline constexpr std::string_view assets = "assets";  // the stylesheet, project images, theme files
inline constexpr std::string_view topics = "topic";
inline constexpr std::string_view tags = "tag";
inline constexpr std::string_view authors = "author";
inline constexpr std::string_view archive = "archive";
inline constexpr std::string_view search = "search";  // the search page and its record files
inline constexpr std::string_view searchIndex = "search-index.json";
inline constexpr std::string_view notFoundPage = "404.html";
inline constexpr std::string_view sitemap = "sitemap.xml";
inline constexpr std::string_view feed = "rss.xml";
inline constexpr std::string_view robots = "robots.txt";
inline constexpr std::string_view llmsText = "llms.txt";
inline constexpr std::string_view llmsFullText = "llms-full.txt";
inline constexpr std::string_view headers = "_headers";
inline constexpr std::string_view redirects = "_redirects";
inline constexpr std::string_view homePage = "index.html";

inline constexpr std::array<std::string_view, 16> all{
    assets, topics, tags, authors, archive, search, searchIndex, notFoundPage,
    sitemap, feed, robots, llmsText, llmsFullText, headers, redirects, homePage,
};

// The names the generator's own files take directly in "assets", beside the project's
// images: a file of Assets under one of them is never copied over them.
inline constexpr std::string_view stylesheet = "site.css";
inline constexpr std::string_view themeFiles = "theme";  // the active theme's files, when it has any

}  // namespace loomwright::OutputNames
