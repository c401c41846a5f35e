#include "shell/helpfile.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "os/path.h"

#ifndef VARNEK_SHARE_DIR
#define VARNEK_SHARE_DIR "/usr/local/share/varnek"
#endif

namespace shell {
namespace {

std::string_view TrimCr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool IsBlank(std::string_view s) { return TrimBlanks(s).empty(); }

// Splits "<id> <rest>" after a directive; false when the id is not valid.
bool SplitIdAndText(std::string_view args, int& id, std::string_view& rest) {
  args = TrimBlanks(args);
  std::size_t sp = args.find_first_of(" \t");
  std::string_view idText = args.substr(0, sp);
  id = ParseHelpId(idText);
  if (id == 0) return false;
  rest = sp == std::string_view::npos ? std::string_view() : TrimBlanks(args.substr(sp));
  return true;
}

// Directive matching: ":panel" must be followed by a blank (or end the line).
bool IsDirective(std::string_view line, std::string_view name, std::string_view& args) {
  if (line.substr(0, name.size()) != name) return false;
  std::string_view after = line.substr(name.size());
  if (!after.empty() && after.front() != ' ' && after.front() != '\t') return false;
  args = after;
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

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ProgramDir() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string p(buf, static_cast<std::size_t>(n));
  std::size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

std::string SourceHelpDir() {
  // This file lives in <source>/src/shell/.
  std::string f = __FILE__;
  std::size_t pos = f.rfind("/src/shell/");
  if (pos == std::string::npos) return {};
  return f.substr(0, pos) + "/data/help/";
}

}  // namespace

int ParseHelpId(std::string_view s) {
  if (s.empty() || s.size() > 9) return 0;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::string CleanHelpText(std::string_view s) {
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

bool HelpFile::Parse(std::string_view text, std::string* error) {
  panels_.clear();
  auto fail = [&](const char* why) {
    if (error) *error = why;
    panels_.clear();
    return false;
  };
  if (text.size() > kHelpMaxFileBytes) return fail("The help file is too large.");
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
    line = TrimCr(line);
    return true;
  };

  std::string_view line;
  if (!nextLine(line) || line != kHelpMagic) return fail("The file is not a Varnek help file.");

  HelpPanel* cur = nullptr;  // null before the first panel and inside a dropped one
  std::string para;
  HelpBlock::Kind paraKind = HelpBlock::Paragraph;
  auto push = [&](HelpBlock b) {
    if (cur && cur->blocks.size() < kHelpMaxBlocksPerPanel) cur->blocks.push_back(std::move(b));
  };
  auto flush = [&]() {
    if (!para.empty()) push({paraKind, CleanHelpText(para), 0});
    para.clear();
    paraKind = HelpBlock::Paragraph;
  };

  while (nextLine(line)) {
    std::string_view args;
    if (IsDirective(line, ":panel", args)) {
      flush();
      cur = nullptr;
      int id = 0;
      std::string_view title;
      // A broken or repeated panel line drops the body that follows it, so it cannot
      // end up under the previous panel's title.
      if (!SplitIdAndText(args, id, title) || panels_.count(id) ||
          panels_.size() >= kHelpMaxPanels)
        continue;
      HelpPanel& p = panels_[id];
      p.id = id;
      p.title = Truncate(CleanHelpText(title), kHelpMaxTitle);
      cur = &p;
      continue;
    }
    if (!cur) continue;
    if (IsDirective(line, ":link", args)) {
      flush();
      int id = 0;
      std::string_view label;
      if (!SplitIdAndText(args, id, label)) continue;
      std::string t = CleanHelpText(label);
      if (t.empty()) t = "Panel " + std::to_string(id);
      push({HelpBlock::Link, std::move(t), id});
      continue;
    }
    if (IsBlank(line)) {
      flush();
      continue;
    }
    std::string_view body = TrimBlanks(line);
    if (body.size() >= 2 && body[0] == '-' && body[1] == ' ') {
      flush();
      paraKind = HelpBlock::Item;
      body = TrimBlanks(body.substr(2));
    }
    if (!para.empty()) para += ' ';
    para.append(body);
  }
  flush();
  if (error) error->clear();
  return true;
}

bool HelpFile::Load(const std::string& path, std::string* error) {
  panels_.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "The help file cannot be read.";
    return false;
  }
  std::string data;
  char buf[65536];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    data.append(buf, static_cast<std::size_t>(in.gcount()));
    if (data.size() > kHelpMaxFileBytes) {
      if (error) *error = "The help file is too large.";
      return false;
    }
  }
  return Parse(data, error);
}

const HelpPanel* HelpFile::Find(int id) const {
  auto it = panels_.find(id);
  return it == panels_.end() ? nullptr : &it->second;
}

std::vector<int> HelpFile::Ids() const {
  std::vector<int> ids;
  ids.reserve(panels_.size());
  for (const auto& [id, p] : panels_) ids.push_back(id);
  return ids;
}

std::vector<std::string> HelpSearchDirs() {
  std::vector<std::string> dirs;
  if (const char* help = std::getenv("HELP")) {
    std::string_view all(help);
    std::size_t start = 0;
    while (start <= all.size()) {
      std::size_t end = all.find_first_of(":;", start);
      if (end == std::string_view::npos) end = all.size();
      std::string d(all.substr(start, end - start));
      if (!d.empty()) dirs.push_back(os::WithSlash(d));
      start = end + 1;
    }
  }
  if (std::string p = ProgramDir(); !p.empty()) {
    dirs.push_back(p);
    // An installed program (<prefix>/bin) finds the help of its own prefix, wherever the
    // prefix was moved or packaged to.
    dirs.push_back(p + "../share/varnek/");
  }
  // Where the installer puts the help file of a user's own install.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
    dirs.push_back(os::WithSlash(data) + "varnek/");
  else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
    dirs.push_back(os::WithSlash(home) + ".local/share/varnek/");
  dirs.push_back(os::WithSlash(VARNEK_SHARE_DIR));
  if (std::string s = SourceHelpDir(); !s.empty()) dirs.push_back(s);
  return dirs;
}

std::string FindHelpFile(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    return {};
  for (const std::string& dir : HelpSearchDirs()) {
    std::string exact = dir + name;
    if (IsRegularFile(exact)) return exact;
    // Names are matched without regard to case, as the help library name always was.
    std::vector<os::DirEntry> found;
    if (!os::FindFiles(dir, name, os::FILE_READONLY | os::FILE_ARCHIVED | os::FILE_HIDDEN, 0,
                       found))
      continue;
    for (const auto& e : found) {
      std::string p = dir + e.name;
      if (e.name.size() == name.size() && IsRegularFile(p)) return p;
    }
  }
  return {};
}

}  // namespace shell
