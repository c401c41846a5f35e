#include "os/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "os/path.h"

namespace os {
namespace {

constexpr const char* kHex = "0123456789ABCDEF";
constexpr const char* kDataPrefix = "hex:";
constexpr std::size_t kDataPrefixLen = 4;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Case-sensitive, and false for text shorter than the prefix.
bool IsData(const std::string& stored) { return stored.compare(0, kDataPrefixLen, kDataPrefix) == 0; }

// Two upper-case digits per byte: 0A FF becomes "hex:0AFF", and no bytes at all give just "hex:".
std::string ToHex(const std::uint8_t* p, std::size_t n) {
  std::string s = kDataPrefix;
  s.reserve(kDataPrefixLen + 2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    s += kHex[p[i] >> 4];
    s += kHex[p[i] & 15];
  }
  return s;
}

// Decodes the digits after "hex:"; false on an odd count or a non-hex character.
bool FromHex(const std::string& stored, std::vector<std::uint8_t>& out) {
  // The caller must have checked IsData, or this subtraction could wrap around. "hex:0AFF" leaves
  // 4 digits, hence 2 bytes.
  std::size_t n = stored.size() - kDataPrefixLen;
  if (n % 2) return false;
  out.resize(n / 2);
  for (std::size_t i = 0; i < n / 2; ++i) {
    int hi = HexDigit(stored[kDataPrefixLen + 2 * i]);
    int lo = HexDigit(stored[kDataPrefixLen + 2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return true;
}

// Names (applications and keys) also escape the characters that structure the file.
std::string Escape(const std::string& s, bool name) {
  std::string out;
  out.reserve(s.size());
  // Read as unsigned so that bytes from 0x80 up, such as UTF-8 text, are not negative and do not
  // pass for control characters.
  for (unsigned char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    // In a name, "a=b" is written as a\x3Db; left bare, the '=' would end the key early when Open
    // splits the line.
    bool special = c < 0x20 || c == 0x7F ||
                   (name && (c == '=' || c == '[' || c == ']' || c == ';' || c == '#'));
    if (special) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Reverses Escape. An unknown or cut-off escape fails the whole text, and `out` may then hold a
// part of it.
bool Unescape(const std::string& s, std::string& out) {
  out.clear();
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= s.size()) return false;
    switch (s[i]) {
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x': {
        // Here i is on the 'x' and both digits must exist. For \x3D they are at i + 1 and i + 2;
        // adding 2 leaves i on the last one for the loop to step past.
        if (i + 2 >= s.size()) return false;
        int hi = HexDigit(s[i + 1]);
        int lo = HexDigit(s[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi << 4 | lo);
        i += 2;
        break;
      }
      default: return false;
    }
  }
  return true;
}

bool ReadWholeFile(int fd, std::string& out) {
  out.clear();
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

bool WriteAll(int fd, const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    ssize_t n = write(fd, s.data() + done, s.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// "a.ini" gives ".", "/a.ini" gives "/" and "/x/a.ini" gives "/x".
std::string DirOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

bool Profile::Open(const std::string& path, bool create) {
  path_ = path;
  open_ = false;
  dirty_ = false;
  values_.clear();
  if (path.empty()) return false;

  // Without blocking: a FIFO (or a device) planted where the profile should be would hold
  // the open until someone writes to it. Only a regular file is read.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno != ENOENT || !create) return false;
    // A new profile can only be written where its directory exists.
    struct stat st {};
    if (stat(DirOf(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    open_ = true;
    return true;
  }
  struct stat st {};
  std::string text;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ReadWholeFile(fd, text);
  ::close(fd);
  if (!ok) return false;

  // Malformed lines are skipped one by one; keys under a malformed section header are
  // dropped rather than filed under the section before it.
  std::map<std::string, std::string>* section = nullptr;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      section = nullptr;
      std::string app;
      if (line.size() >= 2 && line.back() == ']' &&
          Unescape(line.substr(1, line.size() - 2), app) && !app.empty())
        section = &values_[app];
      continue;
    }
    if (!section) continue;
    std::size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    std::string key, value;
    if (!Unescape(line.substr(0, eq), key) || key.empty()) continue;
    std::string raw = line.substr(eq + 1);
    if (IsData(raw)) {
      std::vector<std::uint8_t> bytes;
      if (!FromHex(raw, bytes)) continue;
      (*section)[key] = ToHex(bytes.data(), bytes.size());
      continue;
    }
    if (!Unescape(raw, value)) continue;
    // Text that itself begins with "hex:" is kept as data so the two never mix up.
    if (IsData(value))
      (*section)[key] = ToHex(reinterpret_cast<const std::uint8_t*>(value.data()), value.size());
    else
      (*section)[key] = std::move(value);
  }
  // Sections whose every line was bad are not kept.
  for (auto it = values_.begin(); it != values_.end();) {
    if (it->second.empty()) it = values_.erase(it);
    else ++it;
  }
  open_ = true;
  return true;
}

bool Profile::Close() {
  if (!open_) return false;
  // Cleared before saving, so the profile is closed and its values are gone even if the save
  // fails.
  open_ = false;
  // An unchanged profile leaves the disk alone; a new one that was never written to creates no
  // file.
  if (!dirty_) {
    values_.clear();
    return true;
  }
  dirty_ = false;

  std::string text;
  for (const auto& [app, keys] : values_) {
    if (!text.empty()) text += '\n';
    text += '[' + Escape(app, true) + "]\n";
    for (const auto& [key, stored] : keys) {
      text += Escape(key, true);
      text += '=';
      // Data consists of the prefix and hex digits, which need no escaping.
      text += IsData(stored) ? stored : Escape(stored, false);
      text += '\n';
    }
  }
  values_.clear();

  // Replace the file a link points to, not the link.
  std::string target = path_;
  struct stat lst {};
  if (lstat(path_.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    char resolved[PATH_MAX];
    if (!realpath(path_.c_str(), resolved)) return false;
    target = resolved;
  }
  struct stat old {};
  bool hadOld = stat(target.c_str(), &old) == 0;

  // Placed beside the target so that rename stays within one filesystem; mkstemp replaces the X's
  // in place.
  std::string tmp = target + ".XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return false;
  // Each step runs only if the one before succeeded, except close, which must release the
  // descriptor either way. The old file stays in place until the rename, and any failure removes
  // the temporary.
  bool ok = WriteAll(fd, text);
  // mkstemp creates the file with mode 0600, so the old file's permission bits are carried over,
  // or 0644 is set for a new one.
  if (ok) ok = fchmod(fd, hadOld ? (old.st_mode & 07777) : 0644) == 0;
  if (ok) ok = fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (ok) ok = rename(tmp.c_str(), target.c_str()) == 0;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

std::optional<std::string> Profile::QueryString(const std::string& app,
                                                const std::string& key) const {
  auto a = values_.find(app);
  if (a == values_.end()) return std::nullopt;
  auto k = a->second.find(key);
  if (k == a->second.end()) return std::nullopt;
  // Values written by WriteData can be read as text too: their bytes are decoded, embedded zeros
  // included.
  if (!IsData(k->second)) return k->second;
  std::vector<std::uint8_t> bytes;
  FromHex(k->second, bytes);  // validated when stored
  return std::string(bytes.begin(), bytes.end());
}

std::optional<std::vector<std::uint8_t>> Profile::QueryData(const std::string& app,
                                                            const std::string& key) const {
  auto a = values_.find(app);
  if (a == values_.end()) return std::nullopt;
  auto k = a->second.find(key);
  if (k == a->second.end()) return std::nullopt;
  // Text is handed out as its bytes, without a terminating zero.
  if (!IsData(k->second)) return std::vector<std::uint8_t>(k->second.begin(), k->second.end());
  std::vector<std::uint8_t> bytes;
  FromHex(k->second, bytes);
  return bytes;
}

void Profile::WriteString(const std::string& app, const std::string& key,
                          const std::string& value) {
  if (!open_ || app.empty() || key.empty()) return;
  // Text starting with the prefix is stored as data, so "hex:1" becomes "hex:6865783A31" and
  // QueryString returns the original five characters.
  std::string stored =
      IsData(value) ? ToHex(reinterpret_cast<const std::uint8_t*>(value.data()), value.size())
                    : value;
  values_[app][key] = std::move(stored);
  dirty_ = true;
}

void Profile::WriteData(const std::string& app, const std::string& key, const void* data,
                        std::size_t size) {
  // Empty names are refused because Open would skip them when reading the file back.
  if (!open_ || app.empty() || key.empty()) return;
  values_[app][key] = ToHex(static_cast<const std::uint8_t*>(data), size);
  dirty_ = true;
}

// ConfigDir also tries to create the folder, which Open needs before it accepts a new profile.
std::string UserProfilePath() { return ConfigDir() + "user.ini"; }

}  // namespace os
