/*
 * Turns help text into a map of panels keyed by id, each holding blocks of text and link spans.
 * Load reads a file up to the size limit and hands the bytes to Parse, which walks them line by
 * line with the current panel and an open-block flag as its state. Both clear the old panels
 * first, so a failed call leaves the book empty.
 */
#include "helpreader.h"

#include <filesystem>
#include <fstream>

namespace install {
namespace {

constexpr std::string_view kMagic = "VARNEK HELP 1";

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Control characters would upset the viewer; they become blanks.
std::string Clean(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) c = ' ';
  }
  return out;
}

// True when `line` is the directive `name` alone or followed by a blank.
bool IsDirective(std::string_view line, std::string_view name) {
  // The length test comes before the index, so line[name.size()] stays in range. ":panels" does
  // not count as ":panel".
  return line.substr(0, name.size()) == name &&
         (line.size() == name.size() || line[name.size()] == ' ' || line[name.size()] == '\t');
}

// Splits "<id> <rest>" after a directive name.
void SplitIdAndText(std::string_view args, std::string_view& id, std::string_view& text) {
  args = Trim(args);
  std::size_t cut = args.find_first_of(" \t");
  // Without a blank, cut is npos and the whole string becomes the id, with empty text.
  id = args.substr(0, cut);
  text = cut == std::string_view::npos ? std::string_view() : Trim(args.substr(cut));
}

}  // namespace

int ParseHelpId(std::string_view s) {
  // Nine digits give at most 999999999, which fits a 32-bit int, so the loop needs no overflow
  // check. "000" also yields 0 and so counts as invalid.
  if (s.empty() || s.size() > 9) return 0;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v;
}

bool HelpBook::Parse(std::string_view text) {
  panels_.clear();
  if (text.size() > kMaxHelpBytes) return false;

  // Points into the map, whose elements do not move when others are inserted.
  HelpPanel* cur = nullptr;
  bool open = false;  // a paragraph or item is collecting lines
  bool first = true;
  std::size_t pos = 0;
  // With <=, empty text still gives one empty line, which then fails the first-line test.
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    if (first) {
      if (line != kMagic) return false;
      first = false;
      continue;
    }
    if (IsDirective(line, ":panel")) {
      // Reset before the id is checked, so the body of a rejected panel is not added to the
      // previous one.
      cur = nullptr;
      open = false;
      std::string_view id, title;
      SplitIdAndText(line.substr(6), id, title);
      int n = ParseHelpId(id);
      // A bad id or a repeated one drops that panel's body; the first of a pair wins.
      if (n == 0 || panels_.count(n) || panels_.size() >= kMaxPanels) continue;
      cur = &panels_[n];
      cur->id = n;
      cur->title = Clean(title);
      continue;
    }
    if (!cur) continue;
    std::string_view body = Trim(line);
    if (body.empty()) {
      open = false;
      continue;
    }
    HelpSpan span;
    bool item = false;
    if (IsDirective(body, ":link")) {
      std::string_view id, label;
      SplitIdAndText(body.substr(5), id, label);
      span.link = ParseHelpId(id);
      span.text = Clean(label);
      // A link with a bad id but some label stays as plain text; with neither it is dropped.
      if (span.link == 0 && span.text.empty()) continue;
    } else if (body.substr(0, 2) == "- ") {
      item = true;
      span.text = Clean(Trim(body.substr(2)));
    } else {
      span.text = Clean(body);
    }
    // Later lines and links join the open block as further spans; an item starts its own.
    if (item || !open) {
      if (cur->blocks.size() >= kMaxBlocks) continue;
      cur->blocks.push_back(HelpBlock{item, {}});
      open = true;
    }
    cur->blocks.back().spans.push_back(std::move(span));
  }
  if (first) return false;
  return true;
}

bool HelpBook::Load(const std::string& path) {
  panels_.clear();
  std::error_code ec;
  // The error_code overload reports a missing path as false instead of throwing.
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string data;
  char buf[65536];
  // The last, short read sets the fail state but still delivers bytes, so gcount decides whether
  // they are kept.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    data.append(buf, static_cast<std::size_t>(in.gcount()));
    if (data.size() > kMaxHelpBytes) return false;
  }
  if (in.bad()) return false;
  return Parse(data);
}

// The pointer is valid until the next Parse or Load clears the map.
const HelpPanel* HelpBook::Find(int id) const {
  auto it = panels_.find(id);
  return it == panels_.end() ? nullptr : &it->second;
}

std::vector<int> HelpBook::Ids() const {
  std::vector<int> ids;
  ids.reserve(panels_.size());
  for (const auto& [id, panel] : panels_) ids.push_back(id);
  return ids;
}

}  // namespace install
