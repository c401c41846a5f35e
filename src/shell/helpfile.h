// The help file as varnek's help viewer lays it out: each paragraph, list item and link a
// block of its own. The file is read by help::Book (help/helpbook.h, the format is there);
// this turns its panels into the viewer's blocks.
#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "help/helpbook.h"

namespace shell {

constexpr const char* kHelpFileName = "varnek.hlp";
constexpr const char* kSmallHelpFileName = "smallhlp.hlp";

constexpr std::size_t kHelpMaxFileBytes = help::kMaxFileBytes;
constexpr std::size_t kHelpMaxPanels = help::kMaxPanels;
constexpr std::size_t kHelpMaxTitle = help::kMaxTitle;
// Each span of the file's panel becomes one block.
constexpr std::size_t kHelpMaxBlocksPerPanel = help::kMaxSpansPerPanel;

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
  void Keep(help::Book& book);

  std::map<int, HelpPanel> panels_;
};

// The viewer's blocks of a panel of the file: text after a link starts a paragraph, and
// a link without text is called "Panel <id>".
HelpPanel ViewerBlocks(help::Panel p);

inline int ParseHelpId(std::string_view s) { return help::ParseId(s); }
inline std::string CleanHelpText(std::string_view s) { return help::CleanText(s); }

// Where the help file `name` is looked for, in order: each directory of $HELP
// (separated by ':' or ';'), the program's own directory, the installed share
// directory, and the source tree's data/help (so a build runs with its help).
std::vector<std::string> HelpSearchDirs();
// The first existing regular file called `name` (exact or any letter case) in those
// directories; empty when there is none. A name with a directory part is refused.
std::string FindHelpFile(const std::string& name);

}  // namespace shell
