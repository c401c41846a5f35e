// The installer's steps, free of any window: where things come from and go, the copies,
// and the desktop launcher.
#pragma once
#include <string>
#include <vector>

namespace install {

// What the installer reads from its process; tests fill it themselves.
struct Environment {
  std::string programPath;  // the first command-line word, as the system passed it
  std::string selfDir;      // directory of the running program file, used when programPath has none
  std::string path;         // PATH
  std::string help;         // HELP
  std::string home;         // HOME
  std::string xdgConfigHome;
  std::string xdgDataHome;

  static Environment FromProcess(const std::string& argv0, const std::string& selfDir);
};

// Directory part of the program path with its trailing '/'. A bare name (found through
// PATH) has no directory of its own, so the running program's directory stands in.
std::string SourceDirectory(const Environment& env);

// The entries of a path list in order, empty pieces skipped.
std::vector<std::string> SplitList(const std::string& list, const std::string& separators);
std::vector<std::string> ProgramDirectories(const Environment& env);  // PATH, at ':'
// HELP, at ':' or ';' (varnek accepts both); when it names nothing, the user's own data
// folder for varnek.
std::vector<std::string> HelpDirectories(const Environment& env);

// Appends '/' unless the text already ends with one.
std::string WithSeparator(const std::string& dir);

// The user's desktop folder: XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop.
std::string DesktopFolder(const Environment& env);

// Copies `from` to dir + name through a temporary file in dir renamed over the target, so
// an existing target is replaced whole or not at all. `mode` is masked by the umask.
// Paths are used as they stand. No directory is created. False with `error` on failure.
bool CopyReplacing(const std::string& from, const std::string& dir, const std::string& name,
                   unsigned mode, std::string* error = nullptr);
// Writes `content` to dir + name the same way.
bool WriteReplacing(const std::string& dir, const std::string& name, const std::string& content,
                    unsigned mode, std::string* error = nullptr);

// MIME types of the sound file extensions Varnek is associated with, without repeats.
std::vector<std::string> AssociatedMimeTypes();

// The launcher for the program file at `programFile` (made absolute against the current
// directory when relative).
std::string DesktopEntry(const std::string& programFile);
// Quotes one Exec= argument as desktop entries require.
std::string QuoteExecArgument(const std::string& arg);

constexpr const char* kLauncherName = "varnek.desktop";

// dir/name of an executable `name` in a PATH-style list; empty when there is none.
std::string FindProgram(const std::string& name, const std::string& pathList);

}  // namespace install
