// Text that a run without windows writes to a terminal. A box or a window shows a control
// character as a glyph; a terminal obeys it (an escape sequence rewrites the screen, a
// carriage return hides what came before), so a file name must not reach it raw.
#pragma once
#include <string>

namespace pm {

// text with every control character except line feed and tab written as an escape: "\r",
// "\b", "\a", "\f", "\v", else "\x1b" style; the C1 controls of UTF-8 as "\u009b" style.
// Everything else, bytes that are not UTF-8 included, is kept as it is.
std::string TerminalText(const std::string& text);

}  // namespace pm
