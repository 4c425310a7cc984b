#pragma once

#include <optional>
#include <string_view>

// What downloaded bytes are, read from the bytes themselves and never from an address or a
// claimed type: the media types a site serves as files of its own. A file kept under the
// extension given here is served as that type, so nothing kept can open as a web page on
// the site's origin. Safe on any thread.
namespace loomwright::MediaSignature {

// The extension of the image, audio, video, font or PDF type whose signature the bytes
// begin with ("jpg", "png", "webp", "mp4", "mp3", "woff2", "pdf", ...), or "svg" for an SVG
// document that `isScriptFreeSVG`; none for anything else: web pages, scripts, text,
// archives and types the program does not know.
std::optional<std::string_view> extension(std::string_view bytes);

// Whether the bytes are a well-formed SVG document (its root an `svg` element in the SVG
// namespace) in which nothing can run script when a browser opens it: no script,
// foreignObject, frame or embedding element and no element of the XHTML namespace, no
// event-handler attribute (a name beginning with "on"), no attribute value holding a
// javascript: or vbscript: address or beginning with a data: address other than an image,
// no processing instruction (a style sheet could be XSLT) and no entity declaration.
bool isScriptFreeSVG(std::string_view bytes);

}  // namespace loomwright::MediaSignature
