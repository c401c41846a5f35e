/*
 * Keeps the state behind the Open and Save dialogs: the directory on show, its subdirectories and
 * files, and the texts of the entry fields. Actions that browse are turned into a path with a
 * pattern at its end and passed to Rescan, which splits it, resolves the directory and refills the
 * lists asked for. Create has to run first, since it stores the configuration and ends in Refresh.
 * The refreshing_ flag marks a refill in progress, and the handlers that test it then start no
 * scan of their own.
 */
#include "shell/filebrowser.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "formats/filetypes.h"
#include "os/path.h"

namespace shell {
namespace {

std::string CurrentDir() {
  char buf[4096];
  if (!::getcwd(buf, sizeof buf)) return "/";
  return os::WithSlash(buf);
}

// "/a/b/../c/" -> "/a/c/" (dir is absolute), for comparing places only; the browser keeps
// what was written.
std::string Normal(const std::string& dir) { return os::WithSlash(os::FullPath(dir)); }

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// File systems that hold a user's files; the rest of a mount table is the system's.
bool IsUserFileSystem(std::string_view type) {
  static const char* const kTypes[] = {
      "ext2", "ext3", "ext4", "xfs", "btrfs", "f2fs", "jfs", "reiserfs", "zfs", "vfat",
      "msdos", "exfat", "ntfs", "ntfs3", "fuseblk", "hfs", "hfsplus", "iso9660", "udf",
      "nfs", "nfs4", "cifs", "smb3", "sshfs", "fuse.sshfs", "9p", "virtiofs"};
  for (const char* t : kTypes)
    if (type == t) return true;
  return false;
}

bool IsSystemTree(const std::string& path) {
  static const char* const kTrees[] = {"/proc/", "/sys/", "/dev/", "/run/", "/boot/",
                                       "/snap/", "/etc/", "/usr/", "/var/", "/tmp/",
                                       "/opt/", "/srv/", "/bin/", "/sbin/", "/lib"};
  // Must come before the table, whose "/run/" entry would otherwise hide removable media.
  if (StartsWith(path, "/run/media/")) return false;  // removable media live here
  // Entries end in a slash so that "/etc/" does not catch "/etcetera/"; "/lib" has none, so it
  // covers "/lib64/" too.
  for (const char* t : kTrees)
    if (StartsWith(path, t)) return true;
  return false;
}

// The dialogs' lists come from the file-type table, in its dialog order.
std::vector<FormatEntry> FormatsWhere(bool (*keep)(const formats::FileTypeInfo&)) {
  std::vector<FormatEntry> v;
  for (std::int32_t t : formats::DialogOrder()) {
    // The row is used without a null check, so each type in the dialog order needs a row in the
    // table. FormatEntry keeps only the pointer to the name, so the table has to outlive the
    // lists.
    const formats::FileTypeInfo& row = *formats::FileTypeInfoOf(t);
    if (keep(row)) v.push_back({row.name, row.type});
  }
  return v;
}

}  // namespace

const std::vector<FormatEntry>& OpenFormats() {
  static const std::vector<FormatEntry> k =
      FormatsWhere([](const formats::FileTypeInfo&) { return true; });
  return k;
}

// Auto, which saves by extension, and the writable types.
const std::vector<FormatEntry>& SaveFormats() {
  static const std::vector<FormatEntry> k = FormatsWhere([](const formats::FileTypeInfo& row) {
    return row.type == formats::FT_AUTO || row.writable;
  });
  return k;
}

// Auto's and the sound formats' masks (no script mask).
const std::vector<std::string>& FileMasks() {
  static const std::vector<std::string> k = [] {
    std::vector<std::string> v;
    for (const FormatEntry& f : FormatsWhere([](const formats::FileTypeInfo& row) {
           return row.type == formats::FT_AUTO || row.readable;
         }))
      v.push_back(formats::FileTypeInfoOf(f.type)->mask);
    return v;
  }();
  return k;
}

int TypeForFormatName(std::string_view text, const std::vector<FormatEntry>& formats) {
  for (const auto& f : formats)
    if (text == f.name) return f.type;
  return 0;
}

// A backslash counts as an escape only with three octal digits after it: "\040" gives 0*64 + 4*8 +
// 0 = 32, a blank. Anything else, also "\000" and values above 255 such as "\777" (511), is copied
// as it stands.
std::string DecodeMountField(std::string_view field) {
  auto oct = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && oct(field[i + 1]) && oct(field[i + 2]) &&
        oct(field[i + 3])) {
      int v = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
      if (v > 0 && v < 256) {
        out += static_cast<char>(v);
        // Skips the three digits; the loop's own step skips the backslash.
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

std::vector<Place> PlacesFrom(std::string_view mounts, const std::string& home,
                              bool (*isDir)(const std::string&)) {
  std::vector<Place> places;
  auto add = [&](std::string path, std::string label) {
    // The slash is added before the comparison, so "/data" and "/data/" count as one place. The
    // first label wins: a home folder that is also a mount point stays listed as "Home".
    path = os::WithSlash(std::move(path));
    for (const auto& p : places)
      if (p.path == path) return;
    places.push_back({std::move(path), std::move(label)});
  };
  add("/", "/");
  if (!home.empty() && home[0] == '/' && home != "/" && isDir(home))
    add(home, "Home (" + os::WithSlash(home) + ")");

  std::vector<std::string> found;
  std::size_t pos = 0;
  while (pos < mounts.size()) {
    std::size_t nl = mounts.find('\n', pos);
    if (nl == std::string_view::npos) nl = mounts.size();
    std::string_view line = mounts.substr(pos, nl - pos);
    pos = nl + 1;
    std::istringstream fields{std::string(line)};
    std::string device, mountPoint, type;
    if (!(fields >> device >> mountPoint >> type)) continue;
    std::string mp = DecodeMountField(mountPoint);
    if (mp.empty() || mp[0] != '/' || mp == "/") continue;
    // A decoded name may hold a line break, which a one-line list entry cannot show.
    if (mp.find('\n') != std::string::npos) continue;
    // The name and type tests run first, so isDir touches the disk only for mounts that could be
    // listed.
    if (!IsUserFileSystem(type) || IsSystemTree(os::WithSlash(mp)) || !isDir(mp)) continue;
    found.push_back(mp);
  }
  // Sorted by path, since the table's own order means nothing to the user; "/" and the home folder
  // stay in front.
  std::sort(found.begin(), found.end());
  for (auto& mp : found) add(mp, os::WithSlash(mp));
  return places;
}

std::vector<Place> SystemPlaces() {
  std::string home;
  // An unset or empty HOME falls back to the user's entry in the password database.
  if (const char* h = std::getenv("HOME"); h && *h) home = h;
  else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  std::string mounts;
  std::ifstream in("/proc/self/mounts");
  if (in) {
    std::ostringstream ss;
    ss << in.rdbuf();
    mounts = ss.str();
    // Bounds the parsing at 1 MiB; a mount line cut in two there still has to pass the checks in
    // PlacesFrom.
    if (mounts.size() > (1u << 20)) mounts.resize(1u << 20);
  }
  return PlacesFrom(mounts, home, &os::IsDirectory);
}

void FileBrowser::Create(Config cfg, std::vector<Place> places) {
  cfg_ = std::move(cfg);
  refreshing_ = true;
  // Set before Refresh, which appends mask_ to the directory of the initial file name.
  mask_ = cfg_.mask.empty() ? (cfg_.masks.empty() ? "*.*" : cfg_.masks.front()) : cfg_.mask;
  if (cfg_.selectedFormat >= 0 && cfg_.selectedFormat < static_cast<int>(cfg_.formats.size()))
    formatText_ = cfg_.formats[cfg_.selectedFormat].name;
  fullName_ = cfg_.fullName;
  refreshing_ = false;
  Refresh(std::move(places));
}

void FileBrowser::Refresh(std::vector<Place> places) {
  refreshing_ = true;
  // The new places must be in before Rescan, because SelectPlaceFor searches them and stores an
  // index into them.
  places_ = std::move(places);
  placeIndex_ = -1;
  if (!fullName_.empty()) {
    os::PathParts p = os::SplitPath(fullName_);
    Rescan(p.dir + mask_, RS_ALL);
  } else {
    Rescan(CurrentDir() + "*.*", RS_ALL);
  }
  historyList_.clear();
  for (const auto& h : cfg_.history)
    if (!h.empty()) historyList_.push_back(h);
  refreshing_ = false;
}

std::string FileBrowser::ResolveDir(const std::string& dir) {
  if (!dir.empty() && dir[0] == '/') return dir;
  // A relative path is taken from the directory browsed to, not from wherever the process
  // happens to stand, nor from where the typing so far has led the lists.
  if (base_.empty()) base_ = CurrentDir();
  return base_ + dir;
}

std::string FileBrowser::CurrentMask() const {
  if (!mask_.empty()) return mask_;
  return cfg_.masks.empty() ? "*.*" : cfg_.masks.front();
}

// Picks the longest place that is a prefix of the directory: "/mnt/disk/x/" fits both "/" (1
// character) and "/mnt/disk/" (10), and the second wins. As places end in a slash, "/mnt/disk/"
// does not claim "/mnt/disk2/". The index stays -1 when nothing fits.
void FileBrowser::SelectPlaceFor(const std::string& dir) {
  std::string norm = Normal(dir);
  placeIndex_ = -1;
  std::size_t best = 0;
  for (std::size_t i = 0; i < places_.size(); ++i) {
    const std::string& p = places_[i].path;
    if (StartsWith(norm, p) && p.size() >= best) {
      best = p.size();
      placeIndex_ = static_cast<int>(i);
    }
  }
}

// Takes a directory and a pattern in one string, such as "/music/so*". The directory part is
// resolved against base_; the rest is the file pattern unless RS_MASK asks for the mask in use.
// Lists whose flag is not set keep their old content.
void FileBrowser::Rescan(const std::string& path, int parts) {
  os::PathParts p = os::SplitPath(path);
  dir_ = ResolveDir(p.dir);
  // Only an absolute path moves the base: "sub/a" typed one letter at a time stays in sub/.
  if (!p.dir.empty() && p.dir[0] == '/') base_ = os::WithSlash(dir_);
  name_ = p.name;
  ext_ = p.ext;
  if (parts & RS_PLACE) SelectPlaceFor(dir_);
  dirText_ = dir_;
  if (parts & RS_DIRS) {
    dirs_.clear();
    std::vector<os::DirEntry> found;
    os::FindFiles(dir_, "*", os::FILE_DIRECTORY | os::FILE_READONLY | os::FILE_ARCHIVED,
                  os::FILE_DIRECTORY, found);
    // The listing never holds "..", so the way up is added here (not at the root).
    if (Normal(dir_) != "/") dirs_.push_back("..");
    for (auto& e : found) dirs_.push_back(std::move(e.name));
  }
  if (parts & RS_FILES) {
    files_.clear();
    std::string pattern = (parts & RS_MASK) ? CurrentMask() : name_ + ext_;
    // A path that ends in a slash has no pattern, so the mask in use stands in.
    if (pattern.empty()) pattern = CurrentMask();
    std::vector<os::DirEntry> found;
    os::FindFiles(dir_, pattern, os::FILE_READONLY | os::FILE_ARCHIVED, 0, found);
    for (auto& e : found) files_.push_back(std::move(e.name));
  }
}

void FileBrowser::FullNameChanged(const std::string& text, bool fromList) {
  // Stored even during a refresh, so RequestPath agrees with the text on show; only the scan is
  // held back.
  fullName_ = text;
  if (refreshing_) return;
  refreshing_ = true;
  if (fromList) {
    // A history entry browses its directory with the mask in use; it is not typing.
    os::PathParts p = os::SplitPath(text);
    Rescan(p.dir + CurrentMask(), RS_ALL);
  } else if (!text.empty()) {
    // Typing narrows the file list to the names that begin with what was typed.
    Rescan(text + "*", RS_DIRS | RS_FILES | RS_PLACE);
  }
  refreshing_ = false;
}

void FileBrowser::PlaceChosen(int index) {
  if (refreshing_ || index < 0 || index >= static_cast<int>(places_.size())) return;
  refreshing_ = true;
  Rescan(places_[index].path + CurrentMask(), RS_ALL);
  refreshing_ = false;
}

void FileBrowser::FormatChosen(const std::string& text) {
  if (refreshing_) return;
  formatText_ = text;
}

void FileBrowser::MaskChanged(const std::string& text) {
  mask_ = text;
  // Without RS_MASK the pattern comes from the path just built, which ends in the new mask. An
  // empty text leaves the list alone, and later scans fall back to the first mask.
  if (!text.empty()) Rescan(dir_ + text, RS_FILES);
}

void FileBrowser::DirectoryActivated(const std::string& name) {
  // Only a single name is accepted. ".." passes, and from "/a/b/" gives "/a/b/../", which is kept
  // as written.
  if (refreshing_ || name.empty() || name.find('/') != std::string::npos) return;
  EnterDirectory(os::WithSlash(dir_ + name));
}

bool FileBrowser::EnterTypedDirectory() {
  if (refreshing_) return false;
  std::string path = RequestPath();
  // An ordinary file name or a mask is not a directory, so the caller gets false and treats the
  // text as a request.
  if (path.empty() || !os::IsDirectory(path)) return false;
  EnterDirectory(os::WithSlash(path));
  return true;
}

void FileBrowser::EnterDirectory(const std::string& dir) {
  refreshing_ = true;
  // The process follows the browser, as it always has: relative names typed later mean
  // the directory on show.
  if (::chdir(dir.c_str()) != 0) {
    // Unreadable or gone: the lists come out empty, nothing is reported.
  }
  Rescan(dir + CurrentMask(), RS_ALL);
  fullName_ = dir + CurrentMask();
  refreshing_ = false;
}

void FileBrowser::FileSelected(const std::string& name) {
  if (refreshing_ || name.empty()) return;
  refreshing_ = true;
  fullName_ = dir_ + name;
  refreshing_ = false;
}

// Relative text is joined to base_, not dir_: after typing "sub/a" dir_ already ends in "sub/",
// and joining there would give "sub/sub/a".
std::string FileBrowser::RequestPath() const {
  if (fullName_.empty() || fullName_[0] == '/') return fullName_;
  return (base_.empty() ? CurrentDir() : base_) + fullName_;
}

int FileBrowser::RequestType() const { return TypeForFormatName(formatText_, cfg_.formats); }

// Returns -1 for a text that names no format, which RequestType cannot tell from Auto, as both
// give 0 there.
int FileBrowser::formatIndex() const {
  for (std::size_t i = 0; i < cfg_.formats.size(); ++i)
    if (formatText_ == cfg_.formats[i].name) return static_cast<int>(i);
  return -1;
}

}  // namespace shell
