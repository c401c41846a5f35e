/*
 * Finds the help file on disk and turns its panels into flat lists of blocks for the viewer.
 * FindHelpFile walks the directories of HelpSearchDirs in order and gives a path; Parse or Load
 * has a help::Book read the text, and Keep then passes each panel through ViewerBlocks into the
 * map that Find and Ids read.
 */
#include "shell/helpfile.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "os/path.h"

#ifndef VARNEK_SHARE_DIR
#define VARNEK_SHARE_DIR "/usr/local/share/varnek"
#endif

namespace shell {
namespace {

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ProgramDir() {
  char buf[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length. A failure
  // gives an empty directory, which the search leaves out.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string p(buf, static_cast<std::size_t>(n));
  std::size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

std::string SourceHelpDir() {
  // This file lives in <source>/src/shell/.
  std::string f = __FILE__;
  // A path of /w/src/shell/helpfile.cpp gives /w/data/help/; a relative one that begins with src/
  // has no match and gives an empty string.
  std::size_t pos = f.rfind("/src/shell/");
  if (pos == std::string::npos) return {};
  return f.substr(0, pos) + "/data/help/";
}

}  // namespace

HelpPanel ViewerBlocks(help::Panel p) {
  HelpPanel out;
  out.id = p.id;
  out.title = std::move(p.title);
  for (help::Block& b : p.blocks) {
    for (std::size_t i = 0; i < b.spans.size(); ++i) {
      help::Span& s = b.spans[i];
      if (s.link) {
        if (s.text.empty()) s.text = "Panel " + std::to_string(s.link);
        out.blocks.push_back({HelpBlock::Link, std::move(s.text), s.link});
      } else {
        // Only an item's first words get the bullet; what follows a link is a paragraph.
        bool item = b.item && i == 0;
        // An item made of text, link, text becomes Item, Link, Paragraph; one that opens with a
        // link gets no bullet at all.
        out.blocks.push_back({item ? HelpBlock::Item : HelpBlock::Paragraph, std::move(s.text), 0});
      }
    }
  }
  return out;
}

bool HelpFile::Parse(std::string_view text, std::string* error) {
  // Clearing first leaves the object empty when the read fails. It also ends the life of the
  // pointers Find gave out.
  panels_.clear();
  help::Book book;
  if (!book.Parse(text, error)) return false;
  Keep(book);
  return true;
}

bool HelpFile::Load(const std::string& path, std::string* error) {
  panels_.clear();
  help::Book book;
  if (!book.Load(path, error)) return false;
  Keep(book);
  return true;
}

void HelpFile::Keep(help::Book& book) {
  // The end hint only saves time when ids arrive in ascending order; a repeated id would keep its
  // first panel.
  for (auto& [id, p] : book.Take())
    panels_.emplace_hint(panels_.end(), id, ViewerBlocks(std::move(p)));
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
    // Empty entries are dropped, so "a;:b" gives a/ and b/. After the last entry start is one past
    // the size, which ends the loop.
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
  // Directory order comes before spelling: a name in another letter case in an early directory
  // wins over an exact one further on.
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
