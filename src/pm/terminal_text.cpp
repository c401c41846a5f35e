/*
 * Copies a string one byte at a time: printable bytes pass through, control characters become
 * visible escapes, and a byte of lookahead catches the controls that UTF-8 encodes in two bytes.
 */
#include "pm/terminal_text.h"

#include <cstdio>

namespace pm {

std::string TerminalText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  char buf[8];
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || c == '\t' || (c >= 0x20 && c != 0x7F && c != 0xC2)) {
      out += static_cast<char>(c);
      continue;
    }
    if (c == 0xC2) {  // U+0080 to U+009F are controls too
      const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
      if (next >= 0x80 && next <= 0x9F) {
        std::snprintf(buf, sizeof buf, "\\u%04x", next);
        out += buf;
        ++i;
      } else {
        out += static_cast<char>(c);
      }
      continue;
    }
    switch (c) {
      case '\r': out += "\\r"; break;
      case '\b': out += "\\b"; break;
      case '\a': out += "\\a"; break;
      case '\f': out += "\\f"; break;
      case '\v': out += "\\v"; break;
      default:
        std::snprintf(buf, sizeof buf, "\\x%02x", c);
        out += buf;
    }
  }
  return out;
}

}  // namespace pm
