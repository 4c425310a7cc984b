/*
 * Splits a URL or relative reference into its parts, resolves one reference against another, and
 * writes and reads percent escapes. Parsing first checks every byte and escape of the whole text,
 * then cuts scheme, authority, path, query and fragment off the front in that order, so the later
 * steps check structure alone. The readers of the authority fill the URL handed to them and return
 * false on bad input, whereupon the half-filled value is dropped. Resolving works on parsed parts
 * and rebuilds the text from them, while parsing keeps the text as typed.
 */
#include "core/support/URL.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace loomwright {

namespace {

// Bit flags of one character-class table, so each byte is classified by one look-up.
constexpr std::uint8_t rejected = 1 << 0;
// One byte may carry several flags: 'a' ends up with alpha, hexDigit, unreserved and
// schemeCharacter.
constexpr std::uint8_t alpha = 1 << 1;
constexpr std::uint8_t digit = 1 << 2;
constexpr std::uint8_t hexDigit = 1 << 3;
constexpr std::uint8_t unreserved = 1 << 4;
constexpr std::uint8_t subDelimiter = 1 << 5;
constexpr std::uint8_t schemeCharacter = 1 << 6;

// Flags are only ever added, never cleared. "%" and the delimiters ":/?#[]@" get none at all, so
// they pass the rejected test and are left to the code that knows their place.
constexpr std::array<std::uint8_t, 256> makeCharacterClasses() {
    std::array<std::uint8_t, 256> table{};
    // Controls, space, DEL and every byte of a non-ASCII character: an address is
    // read as typed ASCII text, never as loose prose.
    for (std::size_t byte = 0; byte <= 0x20; ++byte) table[byte] |= rejected;
    for (std::size_t byte = 0x7F; byte <= 0xFF; ++byte) table[byte] |= rejected;
    for (const char character : std::string_view("<>\"{}|\\^`")) {
        table[static_cast<unsigned char>(character)] |= rejected;
    }
    for (char character = 'a'; character <= 'z'; ++character) {
        table[static_cast<unsigned char>(character)] |= alpha;
        table[static_cast<unsigned char>(character - 'a' + 'A')] |= alpha;
    }
    for (char character = '0'; character <= '9'; ++character) {
        table[static_cast<unsigned char>(character)] |= digit | hexDigit;
    }
    for (const char character : std::string_view("abcdefABCDEF")) {
        table[static_cast<unsigned char>(character)] |= hexDigit;
    }
    // Has to follow the letter and digit loops, since it derives its two flags from theirs.
    for (std::size_t byte = 0; byte < 256; ++byte) {
        if (table[byte] & (alpha | digit)) table[byte] |= unreserved | schemeCharacter;
    }
    for (const char character : std::string_view("-._~")) {
        table[static_cast<unsigned char>(character)] |= unreserved;
    }
    for (const char character : std::string_view("+-.")) {
        table[static_cast<unsigned char>(character)] |= schemeCharacter;
    }
    for (const char character : std::string_view("!$&'()*+,;=")) {
        table[static_cast<unsigned char>(character)] |= subDelimiter;
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> characterClasses = makeCharacterClasses();

// `classes` may join several flags, and one in common is enough. The cast matters where char is
// signed: byte 0xC3 would otherwise become a negative index.
bool isIn(char character, std::uint8_t classes) {
    return (characterClasses[static_cast<unsigned char>(character)] & classes) != 0;
}

// The character must already be known as a hexadecimal digit; the last line takes whatever is left
// as 'A' to 'F', so 'F' gives 70 - 65 + 10 = 15.
int hexValue(char character) {
    if (character >= '0' && character <= '9') return character - '0';
    if (character >= 'a' && character <= 'f') return character - 'a' + 10;
    return character - 'A' + 10;
}

// Writes `byte` as "%" and two upper-case hexadecimal digits.
void appendEscape(std::string& text, unsigned char byte) {
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    text += '%';
    text += hexDigits[byte >> 4];
    text += hexDigits[byte & 0x0F];
}

// Looks only at the two characters after `percentIndex`; that a "%" stands there is for the caller
// to check. The bound refuses a cut-off escape: for "%4" at index 0, 2 < 2 is false.
bool startsEscape(std::string_view text, std::size_t percentIndex) {
    return percentIndex + 2 < text.size() && isIn(text[percentIndex + 1], hexDigit) &&
           isIn(text[percentIndex + 2], hexDigit);
}

// Also checks every "%" starts a complete escape, so components need no second look.
bool hasOnlyAcceptedCharacters(std::string_view text) {
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char character = text[index];
        if (isIn(character, rejected)) return false;
        if (character != '%') continue;
        if (!startsEscape(text, index)) return false;
        // Together with the loop's own step this lands just past the escape.
        index += 2;
    }
    return true;
}

// The first character must be a letter, so "1a" is no scheme although both characters are scheme
// characters.
bool isScheme(std::string_view candidate) {
    if (candidate.empty() || !isIn(candidate.front(), alpha)) return false;
    for (const char character : candidate) {
        if (!isIn(character, schemeCharacter)) return false;
    }
    return true;
}

// Four digits at most, because a group stands for 16 bits.
bool isHexGroup(std::string_view group) {
    if (group.empty() || group.size() > 4) return false;
    for (const char character : group) {
        if (!isIn(character, hexDigit)) return false;
    }
    return true;
}

// RFC 3986 dec-octet: no leading zeros.
bool isDecimalOctet(std::string_view octet) {
    // The limit of three digits also keeps `value` at 999 or less, far from overflow.
    if (octet.empty() || octet.size() > 3) return false;
    if (octet.size() > 1 && octet.front() == '0') return false;
    int value = 0;
    for (const char character : octet) {
        if (!isIn(character, digit)) return false;
        value = value * 10 + (character - '0');
    }
    return value <= 255;
}

// Three octets must each end in a dot, and all that remains must be the fourth: "1.2.3.4.5" leaves
// "4.5", which fails on its dot.
bool isIPv4Address(std::string_view text) {
    for (int octet = 0; octet < 3; ++octet) {
        const auto dot = text.find('.');
        if (dot == std::string_view::npos || !isDecimalOctet(text.substr(0, dot))) return false;
        text.remove_prefix(dot + 1);
    }
    return isDecimalOctet(text);
}

// Counts the 16-bit pieces of one side of an IPv6 address; a dotted IPv4 tail counts
// as two. None when a group is malformed.
std::optional<int> ipv6PieceCount(std::string_view side, bool mayEndInIPv4) {
    // An empty side is what lies next to a "::" at the edge: "::1" has 0 pieces on the left and 1
    // on the right. Without a "::", empty text also counts 0 and then fails the test for 8.
    if (side.empty()) return 0;
    int pieces = 0;
    while (true) {
        const auto colon = side.find(':');
        const auto group = side.substr(0, colon);
        if (colon == std::string_view::npos) {
            if (isHexGroup(group)) return pieces + 1;
            if (mayEndInIPv4 && isIPv4Address(group)) return pieces + 2;
            return std::nullopt;
        }
        if (!isHexGroup(group)) return std::nullopt;
        ++pieces;
        // After a trailing colon `side` is empty, and the next round refuses the empty group, so
        // "1:" is malformed.
        side.remove_prefix(colon + 1);
    }
}

bool isIPv6Address(std::string_view text) {
    const auto elision = text.find("::");
    if (elision == std::string_view::npos) {
        // Without an elision all 128 bits must be written out: eight groups, or six and a dotted
        // tail.
        const auto pieces = ipv6PieceCount(text, true);
        return pieces && *pieces == 8;
    }
    const auto left = text.substr(0, elision);
    const auto right = text.substr(elision + 2);
    if (right.find("::") != std::string_view::npos) return false;
    // A dotted tail may end only the whole address, hence not the left side.
    const auto leftPieces = ipv6PieceCount(left, false);
    const auto rightPieces = ipv6PieceCount(right, true);
    // The "::" stands for at least one piece, so the written ones may number 7 at most:
    // "1:2:3:4:5:6:7::" passes, an eighth group would not.
    return leftPieces && rightPieces && *leftPieces + *rightPieces <= 7;
}

// "v" 1*HEXDIG "." 1*( unreserved / sub-delims / ":" )
bool isIPvFuture(std::string_view text) {
    // The shortest form is four characters, such as "v1.x". The dot tests below refuse a missing
    // version and a missing address.
    if (text.size() < 4 || (text.front() != 'v' && text.front() != 'V')) return false;
    const auto dot = text.find('.', 1);
    if (dot == std::string_view::npos || dot == 1 || dot + 1 == text.size()) return false;
    for (const char character : text.substr(1, dot - 1)) {
        if (!isIn(character, hexDigit)) return false;
    }
    for (const char character : text.substr(dot + 1)) {
        if (character != ':' && !isIn(character, unreserved | subDelimiter)) return false;
    }
    return true;
}

// An empty port counts as none, as RFC 3986 section 3.2.3 allows.
bool readPort(std::string_view digits, URL& url) {
    if (digits.empty()) return true;
    std::uint32_t value = 0;
    for (const char character : digits) {
        if (!isIn(character, digit)) return false;
        value = value * 10 + static_cast<std::uint32_t>(character - '0');
        // Checked after each digit, so the value is at most 65535 before the next multiplication
        // and cannot wrap, however long the digits run. Leading zeros pass: "0080" is port 80.
        if (value > 0xFFFF) return false;
    }
    url.port = static_cast<std::uint16_t>(value);
    return true;
}

bool readHostAndPort(std::string_view hostAndPort, URL& url) {
    if (hostAndPort.starts_with('[')) {
        const auto close = hostAndPort.find(']');
        if (close == std::string_view::npos) return false;
        const auto literal = hostAndPort.substr(1, close - 1);
        if (!isIPv6Address(literal) && !isIPvFuture(literal)) return false;
        const auto afterHost = hostAndPort.substr(close + 1);
        if (!afterHost.empty() && afterHost.front() != ':') return false;
        // The brackets stay part of the host: "[::1]:80" gives host "[::1]" and port 80, and the
        // text can be put together again without knowing the kind of host.
        url.host = std::string(hostAndPort.substr(0, close + 1));
        return afterHost.empty() || readPort(afterHost.substr(1), url);
    }
    // Splits at the first colon, so an IPv6 address without brackets fails: "::1" would leave ":1"
    // as its port.
    const auto colon = hostAndPort.find(':');
    const auto host = hostAndPort.substr(0, colon);
    if (host.find_first_of("[]") != std::string_view::npos) return false;
    url.host = std::string(host);
    return colon == std::string_view::npos || readPort(hostAndPort.substr(colon + 1), url);
}

// "u:p@h:80" gives user "u:p", host "h" and port 80; the userinfo is not split at its colon. An
// "@" with nothing before it stores an empty user, distinct from none.
bool readAuthority(std::string_view authority, URL& url) {
    // Neither a host nor a port may hold "@", so the last one ends the userinfo.
    const auto at = authority.rfind('@');
    if (at != std::string_view::npos) {
        const auto user = authority.substr(0, at);
        if (user.find_first_of("[]") != std::string_view::npos) return false;
        url.user = std::string(user);
        authority.remove_prefix(at + 1);
    }
    return readHostAndPort(authority, url);
}

// Drops the last slash and what follows it: "/a/b" becomes "/a". Without a slash the whole output
// goes, and an empty output stays empty.
void removeLastSegment(std::string& output) {
    const auto slash = output.rfind('/');
    output.resize(slash == std::string::npos ? 0 : slash);
}

// RFC 3986 section 5.2.3.
std::string mergedPath(const URL& base, std::string_view referencePath) {
    if (base.host && base.path.empty()) {
        std::string merged;
        merged.reserve(referencePath.size() + 1);
        merged += '/';
        merged += referencePath;
        return merged;
    }
    const auto slash = base.path.rfind('/');
    // Counts the slash itself, so base path "/a/b" and reference "c" give "/a/c". A base path
    // without a slash contributes nothing.
    const auto directoryLength = slash == std::string::npos ? 0 : slash + 1;
    std::string merged;
    merged.reserve(directoryLength + referencePath.size());
    merged.append(base.path, 0, directoryLength);
    merged += referencePath;
    return merged;
}

// A path that would read back as an authority or a scheme once re-assembled.
std::string_view pathPrefixKeepingMeaning(const URL& url) {
    if (url.host) return {};
    // Tested before the scheme, because "//" straight after "s:" would read as an authority too.
    if (url.path.starts_with("//")) return "/.";
    if (url.scheme) return {};
    const auto firstSegmentEnd = url.path.find('/');
    // With no slash the end is npos, so a colon anywhere counts; with no colon the comparison is
    // false. "a:b" is written as "./a:b".
    if (url.path.find(':') < firstSegmentEnd) return "./";
    return {};
}

}  // namespace

std::optional<URL> URL::parse(std::string_view text) {
    if (!hasOnlyAcceptedCharacters(text)) return std::nullopt;
    URL url;
    url.text = std::string(text);
    std::string_view rest = text;

    // Only a colon ahead of every other delimiter can end a scheme: in "a/b:c" the slash comes
    // first, and the colon stays in the path.
    const auto schemeEnd = rest.find_first_of(":/?#");
    if (schemeEnd != std::string_view::npos && rest[schemeEnd] == ':') {
        const auto candidate = rest.substr(0, schemeEnd);
        // A relative reference may not have a colon in its first segment (section 4.2).
        if (!isScheme(candidate)) return std::nullopt;
        url.scheme = std::string(candidate);
        rest.remove_prefix(schemeEnd + 1);
    }

    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        // The authority runs to the next delimiter or the end of the text, so a path after it is
        // either empty or starts with "/".
        const auto authority = rest.substr(0, rest.find_first_of("/?#"));
        if (!readAuthority(authority, url)) return std::nullopt;
        rest.remove_prefix(authority.size());
    }

    const auto path = rest.substr(0, rest.find_first_of("?#"));
    url.path = std::string(path);
    rest.remove_prefix(path.size());

    // A bare "?" stores an empty query, distinct from none; resolving and rebuilding both rely on
    // the difference.
    if (rest.starts_with('?')) {
        rest.remove_prefix(1);
        const auto query = rest.substr(0, rest.find('#'));
        url.query = std::string(query);
        rest.remove_prefix(query.size());
    }
    // Everything after the first "#" belongs to the fragment, a "?" included.
    if (rest.starts_with('#')) url.fragment = std::string(rest.substr(1));
    return url;
}

bool URL::isAbsolute() const {
    return scheme.has_value();
}

// Changes ASCII letters alone, independent of the locale. Parsing keeps the case as typed, so
// comparisons of schemes need this form. No scheme gives an empty string.
std::string URL::lowercasedScheme() const {
    if (!scheme) return {};
    std::string lowercased = *scheme;
    for (char& character : lowercased) {
        if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
    }
    return lowercased;
}

bool URL::hasHost() const {
    return host && !host->empty();
}

URL URL::resolved(const URL& base) const {
    URL target;
    target.fragment = fragment;
    if (scheme || host) {
        target.scheme = scheme ? scheme : base.scheme;
        target.user = user;
        target.host = host;
        target.port = port;
        target.path = removingDotSegments(path);
        target.query = query;
        target.text = target.normalizedText();
        return target;
    }
    target.scheme = base.scheme;
    target.user = base.user;
    target.host = base.host;
    target.port = base.port;
    // An empty path means the base document itself, whose path is taken as it stands. The base
    // query survives only if the reference has none: "?" alone replaces it with an empty one.
    if (path.empty()) {
        target.path = base.path;
        target.query = query ? query : base.query;
    } else {
        // "../c" against base path "/a/b/d" merges to "/a/b/../c" and ends as "/a/c".
        target.path = path.starts_with('/') ? removingDotSegments(path)
                                            : removingDotSegments(mergedPath(base, path));
        target.query = query;
    }
    // Comes last, since the text is assembled from the parts set above.
    target.text = target.normalizedText();
    return target;
}

// None when either text does not parse. The base may itself be relative; the result then has a
// scheme only if the reference brings one.
std::optional<URL> URL::resolve(std::string_view reference, std::string_view base) {
    const auto parsedBase = parse(base);
    if (!parsedBase) return std::nullopt;
    const auto parsedReference = parse(reference);
    if (!parsedReference) return std::nullopt;
    return parsedReference->resolved(*parsedBase);
}

// Reads the parts and never `text`, so it also serves a URL whose text is not set yet. User and
// port are written only along with a host.
std::string URL::normalizedText() const {
    const auto pathPrefix = pathPrefixKeepingMeaning(*this);
    std::string assembled;
    assembled.reserve((scheme ? scheme->size() + 1 : 0) + (user ? user->size() + 1 : 0) +
                      (host ? host->size() + 2 : 0) + (port ? 6 : 0) + pathPrefix.size() +
                      path.size() + (query ? query->size() + 1 : 0) +
                      (fragment ? fragment->size() + 1 : 0));
    if (scheme) {
        assembled += *scheme;
        assembled += ':';
    }
    if (host) {
        assembled += "//";
        if (user) {
            assembled += *user;
            assembled += '@';
        }
        assembled += *host;
        if (port) {
            assembled += ':';
            assembled += std::to_string(*port);
        }
    }
    assembled += pathPrefix;
    assembled += path;
    if (query) {
        assembled += '?';
        assembled += *query;
    }
    if (fragment) {
        assembled += '#';
        assembled += *fragment;
    }
    return assembled;
}

// Moves the path from `input` to `output` a segment at a time, each with its leading slash. For
// "/a/b/../c" the output grows to "/a/b", shrinks to "/a" at "/../", and ends as "/a/c".
std::string URL::removingDotSegments(std::string_view path) {
    std::string output;
    output.reserve(path.size());
    std::string_view input = path;
    while (!input.empty()) {
        if (input.starts_with("../")) {
            input.remove_prefix(3);
            continue;
        }
        if (input.starts_with("./")) {
            input.remove_prefix(2);
            continue;
        }
        if (input.starts_with("/./")) {
            // Leaves the second slash in place, as it begins the next segment.
            input.remove_prefix(2);
            continue;
        }
        if (input == "/.") {
            output += '/';
            break;
        }
        if (input.starts_with("/../")) {
            input.remove_prefix(3);
            // At the root there is nothing to remove, so "/../x" gives "/x".
            removeLastSegment(output);
            continue;
        }
        if (input == "/..") {
            removeLastSegment(output);
            // A final ".." still names a folder, so the slash is put back: "/a/.." gives "/".
            output += '/';
            break;
        }
        if (input == "." || input == "..") break;
        // Searching from 1 skips the segment's own leading slash. The segment thus holds at least
        // one character, which makes sure the loop ends.
        const auto segmentEnd = input.find('/', 1);
        const auto segment = input.substr(0, segmentEnd);
        output += segment;
        input.remove_prefix(segment.size());
    }
    return output;
}

// None when a "%" does not start a full escape. The result is raw bytes, which may include zero
// bytes or invalid UTF-8; a "+" stays a plus.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char character = text[index];
        if (character != '%') {
            decoded += character;
            continue;
        }
        if (!startsEscape(text, index)) return std::nullopt;
        // "%2F" gives 2 * 16 + 15 = 47, a slash.
        decoded += static_cast<char>(hexValue(text[index + 1]) * 16 + hexValue(text[index + 2]));
        index += 2;
    }
    return decoded;
}

// Works byte by byte, so "é" in UTF-8 becomes "%C3%A9". A "%" is escaped as well unless
// `alsoAllowed` lists it, so text already encoded is encoded twice: "%20" becomes "%2520".
std::string percentEncoded(std::string_view text, std::string_view alsoAllowed) {
    std::array<bool, 256> allowed{};
    for (const char character : alsoAllowed) allowed[static_cast<unsigned char>(character)] = true;
    std::string encoded;
    encoded.reserve(text.size());
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if (isIn(character, unreserved) || allowed[byte]) {
            encoded += character;
            continue;
        }
        appendEscape(encoded, byte);
    }
    return encoded;
}

// For text that is already a URI in the main: delimiters and complete escapes stay, while rejected
// bytes and stray percent signs are escaped. "100% a%20b" becomes "100%25%20a%20b".
std::string percentEncodedURI(std::string_view text, std::string_view alsoEncoded) {
    std::array<bool, 256> encodedToo{};
    for (const char character : alsoEncoded) encodedToo[static_cast<unsigned char>(character)] = true;
    std::string encoded;
    encoded.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char character = text[index];
        const auto byte = static_cast<unsigned char>(character);
        // Decides on the "%" alone; the two digits after it are judged in their own turns. Listing
        // "%" in `alsoEncoded` escapes even complete escapes.
        const bool keeps = character == '%' ? startsEscape(text, index) && !encodedToo[byte]
                                            : !isIn(character, rejected) && !encodedToo[byte];
        if (keeps) {
            encoded += character;
            continue;
        }
        appendEscape(encoded, byte);
    }
    return encoded;
}

// Returns a view into `text`, valid only as long as the text it views. Inner slashes stay:
// "//a/b/" gives "a/b". Text of slashes alone gives an empty view.
std::string_view trimmingSlashes(std::string_view text) {
    const auto first = text.find_first_not_of('/');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of('/') - first + 1);
}

}  // namespace loomwright
