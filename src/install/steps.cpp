/*
 * Holds the installer's work that needs no widgets: finding folders, replacing files, and
 * composing the desktop launcher. FromProcess takes a snapshot of the process's environment, and
 * the folder functions work from that snapshot instead of reading variables again. Both
 * CopyReplacing and WriteReplacing go through TempTarget, whose calls must run in the order
 * Create, Write, Commit; giving up before the rename leaves the old target untouched. DesktopEntry
 * supplies text for a launcher but writes nothing itself.
 */
#include "steps.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace install {
namespace {

// An unset variable and an empty one look the same to callers, which test with empty().
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

void SetError(std::string* error, const std::string& what, int err) {
  if (error) *error = what + ": " + std::strerror(err);
}

// Reads the mask from /proc because umask() can report it only by setting a new one, which would
// briefly affect the whole process. A line "Umask: 0022" is parsed as octal; where the line is
// missing, 022 is assumed.
unsigned CurrentUmask() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<unsigned>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

// A temporary file beside the target; renamed over it by Commit, removed otherwise.
class TempTarget {
 public:
  // Cleans up after any early return. Commit resets fd_ and path_ as it goes, so after a
  // successful rename there is nothing left to close or delete.
  ~TempTarget() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  bool Create(const std::string& dir, const std::string& name, std::string* error) {
    dir_ = WithSeparator(dir);
    target_ = dir_ + name;
    // The temporary file sits in the target's own folder because rename can't cross file systems.
    // For varnek in /opt/bin the pattern is /opt/bin/.varnek.XXXXXX, and mkostemp replaces the X's
    // in place, hence the writable buffer.
    std::string templ = dir_ + "." + name + ".XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    fd_ = ::mkostemp(buf.data(), O_CLOEXEC);
    if (fd_ < 0) {
      SetError(error, "cannot create a file in " + dir_, errno);
      return false;
    }
    // Set only once the file exists, so a failed Create gives the destructor nothing to unlink.
    path_ = buf.data();
    return true;
  }

  bool Write(const char* data, std::size_t n, std::string* error) {
    while (n > 0) {
      // write may take fewer bytes than offered, so the loop moves on by what was accepted; a
      // signal before any byte was written just means trying again.
      ssize_t w = ::write(fd_, data, n);
      if (w < 0) {
        if (errno == EINTR) continue;
        SetError(error, "cannot write " + path_, errno);
        return false;
      }
      data += w;
      n -= static_cast<std::size_t>(w);
    }
    return true;
  }

  bool Commit(unsigned mode, std::string* error) {
    // mkostemp creates the file with mode 0600, and fchmod, unlike open, doesn't apply the umask,
    // so it is applied here. With umask 022, 0777 becomes 0755 and 0666 becomes 0644.
    if (::fchmod(fd_, static_cast<mode_t>(mode & ~CurrentUmask() & 07777)) != 0) {
      SetError(error, "cannot set the mode of " + path_, errno);
      return false;
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the target
    // name on an empty or partial file.
    if (::fsync(fd_) != 0) {
      SetError(error, "cannot write " + path_, errno);
      return false;
    }
    int fd = fd_;
    // Cleared before close, because the descriptor must not be closed a second time by the
    // destructor even when close reports an error.
    fd_ = -1;
    if (::close(fd) != 0) {
      SetError(error, "cannot write " + path_, errno);
      return false;
    }
    // The switch is atomic: other processes see the old file or the complete new one. A program
    // still running from the old file keeps its own copy.
    if (::rename(path_.c_str(), target_.c_str()) != 0) {
      SetError(error, "cannot replace " + target_, errno);
      return false;
    }
    path_.clear();
    // Syncing the folder makes the rename itself durable. The new file is already in place, so
    // failures here are not reported.
    int dfd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      ::fsync(dfd);
      ::close(dfd);
    }
    return true;
  }

 private:
  int fd_ = -1;
  std::string dir_, target_, path_;
};

// Backslash, newline, tab and carriage return escaped as a desktop entry string value.
std::string EscapeValue(const std::string& s) {
  // Works byte by byte; UTF-8 passes through intact because the bytes of its multibyte characters
  // never equal these ASCII ones.
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

Environment Environment::FromProcess(const std::string& argv0, const std::string& selfDir) {
  Environment env;
  env.programPath = argv0;
  env.selfDir = selfDir;
  env.path = Env("PATH");
  env.help = Env("HELP");
  env.home = Env("HOME");
  // Without HOME the folder comes from the user database; if that has no entry either, home stays
  // empty and the paths built on it start at the root.
  if (env.home.empty()) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) env.home = pw->pw_dir;
  }
  env.xdgConfigHome = Env("XDG_CONFIG_HOME");
  env.xdgDataHome = Env("XDG_DATA_HOME");
  return env;
}

std::string SourceDirectory(const Environment& env) {
  // Started as /media/x/setup, the result is /media/x/, with the slash kept. A name without a
  // slash, as when the shell found the program through PATH, says nothing of the folder, so
  // selfDir is used.
  std::size_t slash = env.programPath.rfind('/');
  if (slash != std::string::npos) return env.programPath.substr(0, slash + 1);
  return env.selfDir.empty() ? std::string() : WithSeparator(env.selfDir);
}

// Any character of separators ends an entry, and empty entries are dropped: "/a::/b;" split at
// ":;" gives /a and /b. An empty list gives an empty vector.
std::vector<std::string> SplitList(const std::string& list, const std::string& separators) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos <= list.size()) {
    std::size_t end = list.find_first_of(separators, pos);
    if (end == std::string::npos) end = list.size();
    if (end > pos) out.push_back(list.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

std::vector<std::string> ProgramDirectories(const Environment& env) {
  return SplitList(env.path, ":");
}

std::vector<std::string> HelpDirectories(const Environment& env) {
  std::vector<std::string> dirs = SplitList(env.help, ":;");
  // The per-user data folder is offered only when HELP names no folder. A relative XDG_DATA_HOME
  // is ignored, as the XDG base directory specification asks.
  if (dirs.empty()) {
    std::string data = !env.xdgDataHome.empty() && env.xdgDataHome[0] == '/'
                           ? env.xdgDataHome
                           : env.home + "/.local/share";
    dirs.push_back(data + "/varnek");
  }
  return dirs;
}

// Adds a slash only where one is missing, so a file name can be appended directly. An empty name
// becomes "/", the root, not the current folder.
std::string WithSeparator(const std::string& dir) {
  if (!dir.empty() && dir.back() == '/') return dir;
  return dir + "/";
}

std::string DesktopFolder(const Environment& env) {
  std::string config = !env.xdgConfigHome.empty() && env.xdgConfigHome[0] == '/'
                           ? env.xdgConfigHome
                           : env.home + "/.config";
  std::string found;
  // user-dirs.dirs is shell syntax; only the two forms its writer produces are read
  // ("$HOME/..." and absolute paths), never evaluated.
  std::ifstream in(WithSeparator(config) + "user-dirs.dirs");
  std::string line;
  // Reads to the end without stopping at the first match, so the last usable assignment wins, as
  // it would in a shell.
  while (std::getline(in, line)) {
    std::size_t p = line.find_first_not_of(" \t");
    // Compares just the 15 characters of the name; the check for "=" after it then rejects longer
    // names that begin the same way. Commented lines fail here because they start with "#".
    if (p == std::string::npos || line.compare(p, 15, "XDG_DESKTOP_DIR") != 0) continue;
    p = line.find_first_not_of(" \t", p + 15);
    if (p == std::string::npos || line[p] != '=') continue;
    p = line.find_first_not_of(" \t", p + 1);
    if (p == std::string::npos || line[p] != '"') continue;
    std::string value;
    bool closed = false;
    for (++p; p < line.size(); ++p) {
      // A backslash makes the next character literal, so an escaped quote doesn't end the value.
      if (line[p] == '\\' && p + 1 < line.size()) {
        value += line[++p];
      } else if (line[p] == '"') {
        closed = true;
        break;
      } else {
        value += line[p];
      }
    }
    if (!closed) continue;
    // $HOME must be the whole value or be followed by a slash, so $HOMES/x is not taken for it.
    // With home /home/u, "$HOME/Desk" gives /home/u/Desk. Other relative values leave the earlier
    // result standing.
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
      found = env.home + value.substr(5);
    } else if (!value.empty() && value[0] == '/') {
      found = value;
    }
  }
  if (!found.empty()) return found;
  return env.home + "/Desktop";
}

// Copies the contents of from to name inside dir, with mode subject to the umask. The source stays
// open until the rename is done, so source and target may even be the same file.
bool CopyReplacing(const std::string& from, const std::string& dir, const std::string& name,
                   unsigned mode, std::string* error) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    SetError(error, "cannot open " + from, errno);
    return false;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{in};
  struct stat st {};
  // Opening a folder for reading succeeds, so the type is checked on the open descriptor, before a
  // temporary file is made.
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    SetError(error, from + " is not a file", S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    return false;
  }
  TempTarget out;
  if (!out.Create(dir, name, error)) return false;
  std::vector<char> buf(1 << 16);
  for (;;) {
    ssize_t r = ::read(in, buf.data(), buf.size());
    if (r < 0) {
      if (errno == EINTR) continue;
      SetError(error, "cannot read " + from, errno);
      return false;
    }
    // Zero bytes means end of file; an empty source therefore gives an empty target, not an error.
    if (r == 0) break;
    if (!out.Write(buf.data(), static_cast<std::size_t>(r), error)) return false;
  }
  return out.Commit(mode, error);
}

bool WriteReplacing(const std::string& dir, const std::string& name, const std::string& content,
                    unsigned mode, std::string* error) {
  TempTarget out;
  // Short-circuiting keeps the order and stops at the first failure, whose text stays in error;
  // TempTarget then removes the partial file.
  return out.Create(dir, name, error) && out.Write(content.data(), content.size(), error) &&
         out.Commit(mode, error);
}

std::vector<std::string> AssociatedMimeTypes() {
  // *.WAV,*.AU,*.AIF,*.HCM,*.UB,*.SB,*.UW,*.SW,*.UL,*.SF,*.VOC,*.SMP,*.IFF. Where
  // shared-mime-info knows the type its names are used (8SVX is recognised as
  // audio/x-aiff by content); the rest have no registered type and get x- names.
  static const char* const kTypes[] = {
      "audio/x-wav", "audio/wav", "audio/vnd.wave",  // WAV
      "audio/basic",                                 // AU
      "audio/x-aiff", "audio/aiff",                  // AIF
      "audio/x-hcom",                                // HCM
      "audio/x-ub", "audio/x-sb", "audio/x-uw", "audio/x-sw", "audio/x-ul",
      "audio/x-ircam",                               // SF
      "audio/x-voc",                                 // VOC
      "audio/x-smp",                                 // SMP
      "audio/x-8svx", "audio/x-aiff",                // IFF
      // Through libsndfile: *.FLAC,*.MP3,*.OGG,*.OGA,*.OPUS,*.W64,*.CAF.
      "audio/flac", "audio/x-flac",                  // FLAC
      "audio/mpeg",                                  // MP3
      "audio/ogg", "audio/x-vorbis+ogg",             // OGG, OGA
      "audio/x-opus+ogg",                            // OPUS
      "audio/x-w64",                                 // W64
      "audio/x-caf",                                 // CAF
  };
  std::vector<std::string> out;
  for (const char* t : kTypes) {
    bool seen = false;
    // Drops repeats while keeping the order of the table: audio/x-aiff is listed for both AIF and
    // IFF but comes out once. The comparison is by text, since o is a std::string.
    for (const auto& o : out) seen = seen || o == t;
    if (!seen) out.emplace_back(t);
  }
  return out;
}

// Quotes one argument for an Exec key. Inside the quotes a backslash goes before the four
// characters special there, and a percent sign is doubled so it isn't read as a field code:
// /a/50%$x becomes "/a/50%%\$x".
std::string QuoteExecArgument(const std::string& arg) {
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  out += '"';
  return out;
}

// The desktop object, mapped from the Workplace Shell program object it stands for:
//   class "WPProgram"               -> Type=Application
//   title "Varnek"                  -> Name=Varnek
//   location "<WP_DESKTOP>"         -> the file varnek.desktop in the desktop folder
//   CO_REPLACEIFEXISTS              -> an existing launcher is replaced whole
//   "EXENAME=<dir>VARNEK.EXE"       -> Exec= the installed program, quoted, with %F for
//                                      the files dropped on it or opened with it
//   "PROGTYPE=PM"                   -> Terminal=false (a windowed program)
//   "ASSOCFILTER=*.WAV,...,*.IFF"   -> MimeType= the types of those extensions
std::string DesktopEntry(const std::string& programFile) {
  std::string exe = programFile;
  // The launcher is started from some other folder, so a relative path is tied to the current one:
  // bin/varnek in /home/u becomes /home/u/bin/varnek. If getcwd fails, the path stays relative.
  if (exe.empty() || exe[0] != '/') {
    std::vector<char> cwd(4096);
    if (::getcwd(cwd.data(), cwd.size())) exe = WithSeparator(cwd.data()) + exe;
  }
  std::string mime;
  for (const auto& t : AssociatedMimeTypes()) mime += t + ";";
  std::ostringstream out;
  // The path is quoted for Exec first and escaped as a string value second, since a reader undoes
  // these in reverse. /a$b/varnek becomes "/a\$b/varnek", then "/a\\$b/varnek". %F is added after
  // both steps, outside the quotes, so that it remains a field code.
  out << "[Desktop Entry]\n"
      << "Type=Application\n"
      << "Version=1.0\n"
      << "Name=Varnek\n"
      << "Comment=Sound sample editor and converter\n"
      << "Exec=" << EscapeValue(QuoteExecArgument(exe)) << " %F\n"
      << "Icon=audio-x-generic\n"
      << "Terminal=false\n"
      << "Categories=AudioVideo;Audio;AudioVideoEditing;\n"
      << "MimeType=" << mime << "\n";
  return out.str();
}

// Returns the first match in list order, or an empty string, which the caller takes to mean not
// installed.
std::string FindProgram(const std::string& name, const std::string& pathList) {
  for (const auto& dir : SplitList(pathList, ":")) {
    std::string candidate = WithSeparator(dir) + name;
    struct stat st {};
    // Folders usually carry the execute bit too, so the test for a regular file is needed besides
    // access. stat follows symbolic links, so a linked program counts.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

}  // namespace install
