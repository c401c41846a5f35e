// The help file, read the one way both programs read it (varnek's help viewer and the
// installer's). Needs only the C++ library, so the installer links it without the core.
//
// Format (UTF-8 text):
//   VARNEK HELP 1                 first line, exactly (a UTF-8 byte order mark before it
//                                 is allowed)
//   :panel <decimal id> <title>   starts a panel
//   <body lines>                  plain text; a blank line ends a paragraph;
//                                 a line starting "- " starts a list item
//   :link <id> <text>             a link to another panel
// Directives start in the first column. Anything before the first panel is ignored.
//
// The input is untrusted: sizes are capped, text is made valid UTF-8 without control
// characters, and what cannot be used is dropped (a panel line with a bad or repeated id
// drops the body under it, a link with a bad id drops itself).
#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace help {

constexpr std::string_view kMagic = "VARNEK HELP 1";

// Limits that keep a hostile file from eating the program.
constexpr std::size_t kMaxFileBytes = 8u << 20;
constexpr std::size_t kMaxPanels = 4096;
constexpr std::size_t kMaxTitle = 200;  // bytes, cut on a character boundary
constexpr std::size_t kMaxSpansPerPanel = 4096;

// A run of text or one link. Consecutive text lines of a paragraph make one span, their
// lines joined by a blank.
struct Span {
  std::string text;  // valid UTF-8 without control characters; a link's may be empty
  int link = 0;      // target panel; 0 = plain text
};

// A paragraph or a list item. A link belongs to the paragraph or item it stands in, and
// text after a link goes on in the same block until a blank line, an item or a panel.
// Each viewer lays this out its own way.
struct Block {
  bool item = false;
  std::vector<Span> spans;  // never empty; an item starts with text
};

struct Panel {
  int id = 0;
  std::string title;
  std::vector<Block> blocks;
};

class Book {
 public:
  // Replaces the contents. False (and empty) when the text is not a help file; `error`
  // then says why.
  bool Parse(std::string_view text, std::string* error = nullptr);
  // Reads a regular file; false (and empty) when it cannot be read or is no help file.
  bool Load(const std::string& path, std::string* error = nullptr);

  const Panel* Find(int id) const;
  std::vector<int> Ids() const;  // ascending
  std::size_t Size() const { return panels_.size(); }
  bool Empty() const { return panels_.empty(); }
  // Hands the panels over (by id) and leaves the book empty, for a viewer that keeps them
  // in a form of its own.
  std::map<int, Panel> Take();

 private:
  std::map<int, Panel> panels_;
};

// A panel id: 1 to 9 decimal digits, value 1..999999999. 0 when invalid.
int ParseId(std::string_view s);

// Returns text as valid UTF-8: bad sequences become U+FFFD, control characters blanks.
std::string CleanText(std::string_view s);

}  // namespace help
