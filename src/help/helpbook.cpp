#include "help/helpbook.h"

#include <cstdint>
#include <fstream>
#include <sys/stat.h>
#include <utility>

namespace help {
namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Directive matching: ":panel" must be followed by a blank (or end the line).
bool IsDirective(std::string_view line, std::string_view name, std::string_view& args) {
  if (line.substr(0, name.size()) != name) return false;
  std::string_view after = line.substr(name.size());
  if (!after.empty() && after.front() != ' ' && after.front() != '\t') return false;
  args = after;
  return true;
}

// Splits "<id> <rest>" after a directive; false when the id is not valid.
bool SplitIdAndText(std::string_view args, int& id, std::string_view& rest) {
  args = TrimBlanks(args);
  std::size_t sp = args.find_first_of(" \t");
  id = ParseId(args.substr(0, sp));
  if (id == 0) return false;
  rest = sp == std::string_view::npos ? std::string_view() : TrimBlanks(args.substr(sp));
  return true;
}

std::string Truncate(std::string s, std::size_t max) {
  if (s.size() <= max) return s;
  std::size_t cut = max;
  // Never leave half a UTF-8 sequence behind.
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  s.resize(cut);
  return s;
}

}  // namespace

int ParseId(std::string_view s) {
  if (s.empty() || s.size() > 9) return 0;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::string CleanText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t n = s.size(), i = 0;
  while (i < n) {
    unsigned char c = p[i];
    if (c < 0x80) {
      out += (c < 0x20 || c == 0x7F) ? ' ' : static_cast<char>(c);
      ++i;
      continue;
    }
    std::size_t len = 0;
    std::uint32_t cp = 0, min = 0;
    if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F, min = 0x80;
    else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F, min = 0x800;
    else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07, min = 0x10000;
    bool ok = len != 0 && i + len <= n;
    for (std::size_t k = 1; ok && k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not text.
    if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    // C1 controls become blanks like the C0 ones.
    if (cp >= 0x80 && cp < 0xA0) out += ' ';
    else out.append(s.substr(i, len));
    i += len;
  }
  return out;
}

bool Book::Parse(std::string_view text, std::string* error) {
  panels_.clear();
  auto fail = [&](const char* why) {
    if (error) *error = why;
    panels_.clear();
    return false;
  };
  if (text.size() > kMaxFileBytes) return fail("The help file is too large.");
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  std::size_t pos = 0;
  bool done = false;
  auto nextLine = [&](std::string_view& line) {
    if (done) return false;
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) {
      line = text.substr(pos);
      done = true;
    } else {
      line = text.substr(pos, nl - pos);
      pos = nl + 1;
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  };

  std::string_view line;
  if (!nextLine(line) || line != kMagic) return fail("The file is not a Varnek help file.");

  Panel* cur = nullptr;   // null before the first panel and inside a dropped one
  std::size_t spans = 0;  // in cur
  bool open = false;      // cur's last block takes further spans
  std::string para;       // the text lines of the span being collected, raw
  bool paraItem = false;  // that text starts a list item
  auto add = [&](Span s, bool item) {
    if (!cur || spans >= kMaxSpansPerPanel) return;
    if (!open) cur->blocks.push_back(Block{item, {}});
    open = true;
    cur->blocks.back().spans.push_back(std::move(s));
    ++spans;
  };
  auto flush = [&]() {
    if (!para.empty()) add(Span{CleanText(para), 0}, paraItem);
    para.clear();
    paraItem = false;
  };

  while (nextLine(line)) {
    std::string_view args;
    if (IsDirective(line, ":panel", args)) {
      flush();
      cur = nullptr;
      open = false;
      int id = 0;
      std::string_view title;
      // A broken or repeated panel line drops the body that follows it, so it cannot
      // end up under the previous panel's title.
      if (!SplitIdAndText(args, id, title) || panels_.count(id) || panels_.size() >= kMaxPanels)
        continue;
      Panel& p = panels_[id];
      p.id = id;
      p.title = Truncate(CleanText(title), kMaxTitle);
      cur = &p;
      spans = 0;
      continue;
    }
    if (!cur) continue;
    if (IsDirective(line, ":link", args)) {
      flush();
      int id = 0;
      std::string_view label;
      if (SplitIdAndText(args, id, label)) add(Span{CleanText(label), id}, false);
      continue;
    }
    std::string_view body = TrimBlanks(line);
    if (body.empty()) {
      flush();
      open = false;
      continue;
    }
    if (body.size() >= 2 && body[0] == '-' && body[1] == ' ') {
      flush();
      open = false;
      paraItem = true;
      body = TrimBlanks(body.substr(2));
    }
    if (!para.empty()) para += ' ';
    para.append(body);
  }
  flush();
  if (error) error->clear();
  return true;
}

bool Book::Load(const std::string& path, std::string* error) {
  panels_.clear();
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  // Only a regular file: a directory or a pipe of that name is no help file.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return fail("The help file cannot be read.");
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("The help file cannot be read.");
  std::string data;
  char buf[65536];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    data.append(buf, static_cast<std::size_t>(in.gcount()));
    if (data.size() > kMaxFileBytes) return fail("The help file is too large.");
  }
  if (in.bad()) return fail("The help file cannot be read.");
  return Parse(data, error);
}

std::map<int, Panel> Book::Take() {
  std::map<int, Panel> out = std::move(panels_);
  panels_.clear();
  return out;
}

const Panel* Book::Find(int id) const {
  auto it = panels_.find(id);
  return it == panels_.end() ? nullptr : &it->second;
}

std::vector<int> Book::Ids() const {
  std::vector<int> ids;
  ids.reserve(panels_.size());
  for (const auto& [id, p] : panels_) ids.push_back(id);
  return ids;
}

}  // namespace help
