// A small reader for the program's help file, enough to show the installer's own panel.
//
//   VARNEK HELP 1                 first line, exactly
//   :panel <decimal id> <title>   starts a panel
//   body lines                    plain text; a blank line ends a paragraph;
//                                 "- " starts a list item
//   :link <id> <text>             a link to another panel
//
// The input is untrusted: sizes are capped and anything unusable is dropped.
#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace install {

constexpr std::size_t kMaxHelpBytes = 8u << 20;
constexpr std::size_t kMaxPanels = 4096;
constexpr std::size_t kMaxBlocks = 4096;

struct HelpSpan {
  std::string text;
  int link = 0;  // target panel, 0 = plain text
};

struct HelpBlock {
  bool item = false;
  std::vector<HelpSpan> spans;
};

struct HelpPanel {
  int id = 0;
  std::string title;
  std::vector<HelpBlock> blocks;
};

class HelpBook {
 public:
  // False when the text is not a help file (wrong first line, too big).
  bool Parse(std::string_view text);
  // False when the file cannot be read or is not a help file.
  bool Load(const std::string& path);
  const HelpPanel* Find(int id) const;
  std::size_t Size() const { return panels_.size(); }
  std::vector<int> Ids() const;  // ascending

 private:
  std::map<int, HelpPanel> panels_;
};

// 1 to 9 decimal digits, value above 0; 0 when invalid.
int ParseHelpId(std::string_view s);

}  // namespace install
