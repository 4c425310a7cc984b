#pragma once

#include <optional>
#include <string>
#include <string_view>

// Bounds on what the parser library does for the few inputs that cost it far more than
// their length: image openers left open while links close behind them (each link walks back
// over every one of them), and link reference definitions used so often that the copies of
// their addresses and titles outgrow the text many times over. No writer's document comes
// near the bounds; an input past them is parsed with the markup that would cost that much
// made literal text, so its time and memory grow with its length.
namespace loomwright::MarkdownLimits {

// The text to parse in place of `markdown` when it goes past a bound: in the stretches
// between blank lines with the most image openers and closing brackets, every "![" written
// "!\[", and the definitions whose uses would copy the most, written "\[label]: …", until
// the rest is within bounds. Nothing for every other text, which is parsed as it stands.
std::optional<std::string> bounded(std::string_view markdown);

}  // namespace loomwright::MarkdownLimits
