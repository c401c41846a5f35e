// The file browser of the Open and Save dialogs, without its widgets.
//
// The dialog window forwards each control notification here and then shows the lists and
// texts this object holds. Places stand in for drives: "/", the home folder and the
// mounted file systems. Masks match names without regard to case.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct FormatEntry {
  const char* name;
  int type;
};
// The format lists in the order the dialogs offer them.
const std::vector<FormatEntry>& OpenFormats();
const std::vector<FormatEntry>& SaveFormats();
const std::vector<std::string>& FileMasks();
// The type whose name equals the text exactly; 0 when none does (also "Auto (*.*)").
int TypeForFormatName(std::string_view text, const std::vector<FormatEntry>& formats);

struct Place {
  std::string path;   // always ends in '/'
  std::string label;  // what the list shows
};
// "/", the home folder, then the mounted file systems of a mount table (the text of
// /proc/self/mounts) that a user browses: real file systems mounted on directories outside
// the system's own trees. `isDir` says whether a path is a directory (tests pass their own).
std::vector<Place> PlacesFrom(std::string_view mounts, const std::string& home,
                              bool (*isDir)(const std::string&));
std::vector<Place> SystemPlaces();
// Undoes the octal escapes of a mount table field ("\040" is a blank).
std::string DecodeMountField(std::string_view field);

// Parts of a rescan.
enum : int { RS_DIRS = 1, RS_FILES = 2, RS_PLACE = 4, RS_MASK = 8, RS_ALL = 15 };

class FileBrowser {
 public:
  struct Config {
    std::vector<FormatEntry> formats;
    std::vector<std::string> masks;
    std::vector<std::string> history;  // most recent first; empty entries are skipped
    std::string fullName;              // initial full file name
    std::string mask;                  // initial mask (empty = the first of the list)
    int selectedFormat = 0;
  };

  // Creation: fills masks and formats, then runs the browser refresh.
  void Create(Config cfg, std::vector<Place> places);
  // Re-reads places, directories and history ("~Refresh", and the Open dialog's refresh).
  void Refresh(std::vector<Place> places);
  void SetHistory(std::vector<std::string> history) { cfg_.history = std::move(history); }
  void Rescan(const std::string& path, int parts);

  // Notifications. `fromList` = an entry of the history list was chosen, otherwise the
  // user typed. The window reports only the user's own changes, not the texts it sets.
  void FullNameChanged(const std::string& text, bool fromList);
  void PlaceChosen(int index);
  void FormatChosen(const std::string& text);
  void MaskChanged(const std::string& text);
  // Enter or double-click on a directory; changes the process's current directory.
  void DirectoryActivated(const std::string& name);
  void FileSelected(const std::string& name);
  // OK or Enter with a folder's path in "Full Filename:": browses into the folder as a
  // double-click on it would and returns true; any other text is a request (false).
  bool EnterTypedDirectory();

  // What OK hands to the main window: the "Full Filename:" text (a name without a
  // directory is taken as being in the directory shown) and the chosen type.
  std::string RequestPath() const;
  int RequestType() const;

  // What the window shows.
  const std::vector<Place>& places() const { return places_; }
  int placeIndex() const { return placeIndex_; }
  const std::vector<std::string>& directories() const { return dirs_; }
  const std::vector<std::string>& files() const { return files_; }
  const std::vector<std::string>& historyList() const { return historyList_; }
  const std::vector<std::string>& masks() const { return cfg_.masks; }
  const std::vector<FormatEntry>& formats() const { return cfg_.formats; }
  int formatIndex() const;
  const std::string& fullNameText() const { return fullName_; }
  const std::string& maskText() const { return mask_; }
  const std::string& formatText() const { return formatText_; }
  const std::string& directoryText() const { return dirText_; }
  const std::string& directory() const { return dir_; }
  bool refreshing() const { return refreshing_; }

 private:
  std::string ResolveDir(const std::string& dir);
  std::string CurrentMask() const;
  void SelectPlaceFor(const std::string& dir);
  void EnterDirectory(const std::string& dir);

  Config cfg_;
  std::vector<Place> places_;
  int placeIndex_ = -1;
  std::vector<std::string> dirs_, files_, historyList_;
  std::string fullName_, mask_, formatText_, dirText_;
  std::string dir_, name_, ext_;  // the split of the last browsed path
  std::string base_;              // what relative names mean: the last absolute directory
  bool refreshing_ = false;
};

}  // namespace shell
