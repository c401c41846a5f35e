// Path splitting and directory search.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace os {

// Splits a path into drive (always empty on Linux), directory (with its trailing '/'),
// name and extension (with its leading '.'). "/a/b.c.wav" -> "", "/a/", "b.c", ".wav".
struct PathParts {
  std::string drive, dir, name, ext;
};
PathParts SplitPath(const std::string& path);

// Full path of a file or directory name: relative names against the current directory,
// "." and ".." folded ("/.." is "/"), no trailing '/'. The file need not exist.
std::string FullPath(const std::string& name);
bool IsDirectory(const std::string& path);
// The directory with its trailing '/' ("" stays "", meaning the current directory).
std::string WithSlash(std::string dir);

// File attributes for directory search filters.
enum : std::uint32_t {
  FILE_NORMAL = 0x00,
  FILE_READONLY = 0x01,
  FILE_HIDDEN = 0x02,   // names starting with '.'
  FILE_SYSTEM = 0x04,   // devices, sockets, fifos
  FILE_DIRECTORY = 0x10,
  FILE_ARCHIVED = 0x20,
};

struct DirEntry {
  std::string name;
  std::uint32_t attributes = 0;
  std::uint64_t size = 0;
};

// Case-insensitive wildcard match of a file name against a mask ("*.wav", "a?c.*", "*").
bool MatchMask(const std::string& name, const std::string& mask);

// Lists dir's entries whose name matches mask and whose attributes are within `allowed`
// (an entry with an attribute outside `allowed` is skipped, FILE_NORMAL always allowed).
// With `mustHave`, only entries carrying all those attributes are listed. "." and ".." are
// never returned. Sorted by name, case-insensitively. Returns false if dir cannot be read.
bool FindFiles(const std::string& dir, const std::string& mask, std::uint32_t allowed,
               std::uint32_t mustHave, std::vector<DirEntry>& out);

// $XDG_CONFIG_HOME/varnek/ (or ~/.config/varnek/), with the trailing '/'; created if missing.
std::string ConfigDir();

}  // namespace os
