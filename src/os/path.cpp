#include "os/path.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <strings.h>

namespace os {

PathParts SplitPath(const std::string& path) {
  PathParts p;
  std::size_t slash = path.rfind('/');
  std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  p.dir = path.substr(0, nameStart);
  std::string file = path.substr(nameStart);
  // A leading dot names a hidden file (".wavrc", ".."), it does not start an extension.
  std::size_t dot = file.rfind('.');
  if (dot == std::string::npos || dot == 0 || file.find_first_not_of('.') == std::string::npos) {
    p.name = file;
  } else {
    p.name = file.substr(0, dot);
    p.ext = file.substr(dot);
  }
  return p;
}

std::string FullPath(const std::string& name) {
  std::string path = name;
  if (path.empty() || path[0] != '/') {
    char cwd[4096];
    std::string base = getcwd(cwd, sizeof cwd) ? cwd : "/";
    path = base + "/" + path;
  }
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Iterative glob with backtracking to the last '*': linear in practice, no recursion depth
// to blow on hostile masks.
bool Glob(const std::string& name, const std::string& mask, std::size_t maskLen) {
  std::size_t n = 0, m = 0;
  std::size_t starM = std::string::npos, starN = 0;
  while (n < name.size()) {
    if (m < maskLen && (mask[m] == '?' || Lower(mask[m]) == Lower(name[n]))) {
      ++n;
      ++m;
    } else if (m < maskLen && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (starM != std::string::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < maskLen && mask[m] == '*') ++m;
  return m == maskLen;
}

}  // namespace

bool MatchMask(const std::string& name, const std::string& mask) {
  if (Glob(name, mask, mask.size())) return true;
  // As on the original system, "x.*" also matches "x" with no extension, so "*.*" lists
  // every file.
  if (mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0 &&
      name.find('.') == std::string::npos)
    return Glob(name, mask, mask.size() - 2);
  return false;
}

bool FindFiles(const std::string& dir, const std::string& mask, std::uint32_t allowed,
               std::uint32_t mustHave, std::vector<DirEntry>& out) {
  out.clear();
  std::string base = dir.empty() ? std::string("./") : dir;
  if (base.back() != '/') base += '/';
  DIR* d = opendir(base.c_str());
  if (!d) return false;
  // Only hidden, system and directory entries are filtered by `allowed`; read-only and
  // archived files are always found, as the original search did.
  constexpr std::uint32_t kFiltered = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!MatchMask(name, mask)) continue;
    struct stat st {};
    std::string full = base + name;
    if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0) continue;
    std::uint32_t attr = FILE_NORMAL;
    if (name[0] == '.') attr |= FILE_HIDDEN;
    if (S_ISDIR(st.st_mode)) attr |= FILE_DIRECTORY;
    else if (!S_ISREG(st.st_mode)) attr |= FILE_SYSTEM;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attr |= FILE_READONLY;
    if ((attr & kFiltered) & ~allowed) continue;
    if ((attr & mustHave) != mustHave) continue;
    DirEntry de;
    de.name = std::move(name);
    de.attributes = attr;
    de.size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    out.push_back(std::move(de));
  }
  closedir(d);
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) {
    int c = strcasecmp(a.name.c_str(), b.name.c_str());
    return c != 0 ? c < 0 : a.name < b.name;
  });
  return true;
}

namespace {

void MakeDirs(const std::string& path) {
  // mkdir -p, one component at a time; existing components are fine.
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      std::string part = path.substr(0, i);
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
    }
  }
}

}  // namespace

std::string ConfigDir() {
  std::string base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // Relative values are to be ignored: they would depend on the current directory.
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
      const passwd* pw = getpwuid(getuid());
      home = pw ? pw->pw_dir : nullptr;
    }
    // Without any home, stay in the current directory rather than a shared one like /tmp.
    base = (home && home[0] == '/') ? std::string(home) + "/.config" : std::string(".config");
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string dir = base + "/varnek";
  MakeDirs(dir);
  return dir + "/";
}

}  // namespace os
