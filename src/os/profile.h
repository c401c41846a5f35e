// A keyed profile store standing in for the system profile calls.
//
// The file is text: "[application]" section lines and "key=value" lines. Text values are
// stored escaped (\\, \n, \r, \t, \xHH for other control bytes); binary values are stored as
// "hex:" followed by two hex digits a byte. Writing goes to a temporary file in the same
// directory, renamed over the old one, so a failed write never leaves a partial file.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace os {

class Profile {
 public:
  // Opens (reads) the profile; a missing file is an empty profile when `create` is set.
  // Returns false when the file exists but cannot be read, or is missing and !create.
  bool Open(const std::string& path, bool create = true);
  // Writes it back if anything changed; false when the file could not be written.
  bool Close();
  bool IsOpen() const { return open_; }

  std::optional<std::string> QueryString(const std::string& app, const std::string& key) const;
  // Copies at most `size` bytes of a binary value; nullopt when the key is absent.
  std::optional<std::vector<std::uint8_t>> QueryData(const std::string& app,
                                                     const std::string& key) const;
  void WriteString(const std::string& app, const std::string& key, const std::string& value);
  void WriteData(const std::string& app, const std::string& key, const void* data,
                 std::size_t size);

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  bool open_ = false;
  bool dirty_ = false;
  // app -> key -> stored text (already decoded for strings; "hex:..." kept for data)
  std::map<std::string, std::map<std::string, std::string>> values_;
};

// The user profile: $XDG_CONFIG_HOME/varnek/user.ini.
std::string UserProfilePath();

}  // namespace os
