#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace loomwright {

// An RFC 3986 URI reference: an absolute address or a relative reference. Components
// are kept as written (letter case and percent escapes untouched); only the port is
// read into a number.
struct URL {
    std::string text;                      // the address exactly as read
    std::optional<std::string> scheme;     // as written; absent for a relative reference
    std::optional<std::string> user;       // userinfo ("name" or "name:password"), if any
    // As written, an IP literal with its brackets ("[::1]"); present (maybe empty)
    // whenever the reference has an authority ("//").
    std::optional<std::string> host;
    std::optional<std::uint16_t> port;     // absent when not written or written empty
    std::string path;                      // as written, still percent-encoded
    std::optional<std::string> query;      // without "?"
    std::optional<std::string> fragment;   // without "#"

    // Reads an absolute address or a relative reference. None when the text holds a
    // space or other ASCII control or white space, one of < > " { } | \ ^ `, a raw
    // non-ASCII byte, a "%" not followed by two hex digits, a port that is not a number
    // up to 65535, an invalid scheme (text before the first ":" that precedes any "/",
    // "?" or "#" and is not a letter followed by letters, digits, "+", "-" or "."), or a
    // malformed IP literal host. "[" and "]" are accepted outside the host.
    static std::optional<URL> parse(std::string_view text);

    bool isAbsolute() const;                // has a scheme
    std::string lowercasedScheme() const;   // "" when none
    bool hasHost() const;                   // host present and non-empty

    // RFC 3986 section 5.2: this reference resolved against the base, dot segments
    // removed from the merged path; the result's text is its normalizedText(). The base
    // is meant to be absolute; a relative base is used as it stands.
    URL resolved(const URL& base) const;

    // Parses both and resolves; none when either does not parse.
    static std::optional<URL> resolve(std::string_view reference, std::string_view base);

    // The components re-assembled (RFC 3986 section 5.3), with nothing re-cased or
    // re-encoded; differs from text only in the port's spelling (":080" becomes ":80",
    // an empty port disappears) or after resolution.
    std::string normalizedText() const;

    // RFC 3986 section 5.2.4.
    static std::string removingDotSegments(std::string_view path);

    bool operator==(const URL&) const = default;
};

// Percent-decoding of a component; none for a malformed escape. Does not treat "+" as a
// space, and does not check that the bytes are UTF-8.
std::optional<std::string> percentDecoded(std::string_view text);

// Percent-encodes (upper-case hex) every byte outside the unreserved set (letters,
// digits, "-", ".", "_", "~") and the given extra allowed characters.
std::string percentEncoded(std::string_view text, std::string_view alsoAllowed = "");

// The text as an RFC 3986 URI holds it: every byte `URL::parse` rejects (controls, space,
// DEL, < > " { } | \ ^ and backquote, and each byte of a non-ASCII character, so "é"
// becomes "%C3%A9"), every "%" that does not begin an escape, and the characters of
// `alsoEncoded` are percent-encoded (upper-case hex); escapes already written stay as they
// are, so an encoded address is never encoded twice. A path made from a slug passes "?#[]",
// which are data there and not delimiters.
std::string percentEncodedURI(std::string_view text, std::string_view alsoEncoded = "");

// A path or route without the slashes at either end ("/a/b/" is "a/b"; "///" is empty).
std::string_view trimmingSlashes(std::string_view text);

}  // namespace loomwright
