#include "core/support/HTMLTags.h"

#include <algorithm>
#include <array>

namespace loomwright {

namespace {

using namespace std::string_view_literals;

// Their contents are text up to their own end tag (in HTML, not inside SVG or MathML).
constexpr std::array rawTextElements = {
    "script"sv, "style"sv, "textarea"sv, "title"sv, "xmp"sv, "iframe"sv, "noembed"sv, "noframes"sv, "plaintext"sv,
};

bool isASCIIAlpha(char character) {
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
}

char asciiLowercase(char character) {
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

bool isTagSpace(char character) {
    return character == ' ' || character == '\t' || character == '\n' || character == '\f' || character == '\r';
}

std::size_t pastNext(std::string_view html, std::string_view marker, std::size_t from) {
    const std::size_t found = html.find(marker, from);
    return found == std::string_view::npos ? html.size() : found + marker.size();
}

// Just past a comment starting at `start` ("<!--"): "<!-->" and "<!--->" end at once, and
// "--!>" ends a comment as "-->" does.
std::size_t pastComment(std::string_view html, std::size_t start) {
    const std::string_view opening = html.substr(start + 4);
    if (opening.starts_with(">")) return start + 5;
    if (opening.starts_with("->")) return start + 6;
    // "--!>" is looked for only before the first "-->": searching the whole rest of the
    // text for it would make every comment cost as much as the text after it.
    const std::size_t closed = pastNext(html, "-->", start + 4);
    return pastNext(html.substr(0, closed), "--!>", start + 4);
}

// Reads the tag whose name starts at `nameStart` into `tag`, its attributes read as the
// tokenizer reads them so that a '>' inside a quoted value does not end it. False when the
// input ends inside the tag, which the parser then drops.
bool readTag(std::string_view html, std::size_t nameStart, HTMLTag& tag) {
    tag.attributes.clear();
    tag.isSelfClosing = false;
    std::size_t index = nameStart;
    while (index < html.size() && !isTagSpace(html[index]) && html[index] != '/' && html[index] != '>') ++index;
    tag.name.assign(html.substr(nameStart, index - nameStart));
    for (char& character : tag.name) character = asciiLowercase(character);
    while (index < html.size()) {
        const char character = html[index];
        if (isTagSpace(character)) {
            ++index;
            continue;
        }
        if (character == '>') {
            tag.end = index + 1;
            return true;
        }
        if (character == '/') {
            ++index;
            if (index < html.size() && html[index] == '>') {
                tag.isSelfClosing = true;
                tag.end = index + 1;
                return true;
            }
            continue;
        }
        // An attribute: its name (whose first character may be '='), then perhaps a value.
        HTMLTagAttribute& attribute = tag.attributes.emplace_back();
        const std::size_t attributeStart = index;
        ++index;
        while (index < html.size() && !isTagSpace(html[index]) && html[index] != '/' && html[index] != '>' &&
               html[index] != '=') {
            ++index;
        }
        attribute.name = html.substr(attributeStart, index - attributeStart);
        attribute.nameEnd = index;
        while (index < html.size() && isTagSpace(html[index])) ++index;
        if (index >= html.size() || html[index] != '=') continue;
        ++index;
        while (index < html.size() && isTagSpace(html[index])) ++index;
        attribute.hasValue = true;
        if (index < html.size() && (html[index] == '"' || html[index] == '\'')) {
            const std::size_t closing = html.find(html[index], index + 1);
            if (closing == std::string_view::npos) return false;
            attribute.quote = html[index];
            attribute.valueStart = index + 1;
            attribute.value = html.substr(index + 1, closing - index - 1);
            index = closing + 1;
            continue;
        }
        attribute.valueStart = index;
        while (index < html.size() && !isTagSpace(html[index]) && html[index] != '>') ++index;
        attribute.value = html.substr(attribute.valueStart, index - attribute.valueStart);
    }
    return false;
}

// Where the raw text of `name` ends: at its first end tag, or at the end of the input.
std::size_t endOfRawText(std::string_view html, std::string_view name, std::size_t from) {
    for (std::size_t index = html.find("</", from); index != std::string_view::npos; index = html.find("</", index + 2)) {
        const std::size_t nameStart = index + 2;
        if (html.size() - nameStart <= name.size()) return html.size();
        const bool sameName = std::equal(name.begin(), name.end(), html.begin() + nameStart,
                                         [](char expected, char actual) { return expected == asciiLowercase(actual); });
        const char following = html[nameStart + name.size()];
        if (sameName && (isTagSpace(following) || following == '/' || following == '>')) return index;
    }
    return html.size();
}

}  // namespace

bool HTMLTags::isRawTextElement(std::string_view name) {
    return std::find(rawTextElements.begin(), rawTextElements.end(), name) != rawTextElements.end();
}

const HTMLTag* HTMLTagReader::next() {
    if (passesRawText_) {
        passesRawText_ = false;
        if (!inForeignContent_) position_ = endOfRawText(html_, tag_.name, position_);
    }
    while ((position_ = html_.find('<', position_)) != std::string_view::npos) {
        const std::string_view rest = html_.substr(position_);
        if (rest.starts_with("<!--")) {
            position_ = pastComment(html_, position_);
            continue;
        }
        if (rest.starts_with("<![CDATA[") && inForeignContent_) {
            position_ = pastNext(html_, "]]>", position_);
            continue;
        }
        if (rest.starts_with("<!") || rest.starts_with("<?")) {
            position_ = pastNext(html_, ">", position_);
            continue;
        }
        const bool isEnd = rest.starts_with("</");
        const std::size_t nameStart = position_ + (isEnd ? 2 : 1);
        if (nameStart >= html_.size() || !isASCIIAlpha(html_[nameStart])) {
            // "</>" is dropped and "</1>" is a comment up to '>'; any other '<' is text.
            position_ = isEnd ? pastNext(html_, ">", position_) : position_ + 1;
            continue;
        }
        tag_.isEnd = isEnd;
        tag_.start = position_;
        if (!readTag(html_, nameStart, tag_)) {
            position_ = html_.size();
            return nullptr;
        }
        position_ = tag_.end;
        passesRawText_ = !isEnd && HTMLTags::isRawTextElement(tag_.name);
        return &tag_;
    }
    position_ = html_.size();
    return nullptr;
}

}  // namespace loomwright
