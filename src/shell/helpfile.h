// The help file: panels keyed by the ids the windows ask for.
//
// Format (UTF-8 text):
//   VARNEK HELP 1                 first line, exactly
//   :panel <decimal id> <title>   starts a panel
//   <body lines>                  plain text; a blank line ends a paragraph;
//                                 a line starting "- " is a list item of its own
//   :link <id> <text>             a link to another panel
// Anything before the first panel is ignored. The parser takes any bytes: it never trusts
// the input, and what it cannot use it drops.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

constexpr const char* kHelpMagic = "VARNEK HELP 1";
constexpr const char* kHelpFileName = "varnek.hlp";
constexpr const char* kSmallHelpFileName = "smallhlp.hlp";

// Limits that keep a hostile file from eating the program.
constexpr std::size_t kHelpMaxFileBytes = 8u << 20;
constexpr std::size_t kHelpMaxPanels = 4096;
constexpr std::size_t kHelpMaxTitle = 200;
constexpr std::size_t kHelpMaxBlocksPerPanel = 4096;

struct HelpBlock {
  enum Kind { Paragraph, Item, Link };
  Kind kind = Paragraph;
  std::string text;  // valid UTF-8 without control characters
  int target = 0;    // Link only
};

struct HelpPanel {
  int id = 0;
  std::string title;
  std::vector<HelpBlock> blocks;
};

class HelpFile {
 public:
  // Replaces the contents. False (and empty) when the text is not a help file; `error`
  // then says why.
  bool Parse(std::string_view text, std::string* error = nullptr);
  bool Load(const std::string& path, std::string* error = nullptr);

  const HelpPanel* Find(int id) const;
  std::vector<int> Ids() const;
  std::size_t Size() const { return panels_.size(); }
  bool Empty() const { return panels_.empty(); }

 private:
  std::map<int, HelpPanel> panels_;
};

// Parses a panel id: 1 to 9 decimal digits, value 1..999999999. 0 when invalid.
int ParseHelpId(std::string_view s);

// Returns text as valid UTF-8: bad sequences become U+FFFD, control characters blanks.
std::string CleanHelpText(std::string_view s);

// Where the help file `name` is looked for, in order: each directory of $HELP
// (separated by ':' or ';'), the program's own directory, the installed share
// directory, and the source tree's data/help (so a build runs with its help).
std::vector<std::string> HelpSearchDirs();
// The first existing regular file called `name` (exact or any letter case) in those
// directories; empty when there is none. A name with a directory part is refused.
std::string FindHelpFile(const std::string& name);

}  // namespace shell
