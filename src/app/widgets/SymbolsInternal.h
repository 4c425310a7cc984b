#pragma once

#include <string_view>

class QPainter;

namespace loomwright::SymbolGlyphs {

// Draws one symbol on a canvas of 24 by 24 units with the painter's pen: its colour and
// width are set by the caller, and the painter draws into an image of its own, so a glyph
// may clear pixels to cut a badge or an inner mark out of a filled shape.
using Glyph = void (*)(QPainter& painter);

// The drawing of a symbol name; null for a name that has none.
Glyph glyph(std::string_view symbol);

}  // namespace loomwright::SymbolGlyphs
