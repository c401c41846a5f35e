// Small helpers for the installer's tests: a temporary folder and whole-file access.
#pragma once
#include <string>

namespace install_test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content, unsigned mode = 0644);
bool Exists(const std::string& path);
unsigned Mode(const std::string& path);
void MakeDir(const std::string& path);
// Names in a folder, sorted.
std::string Listing(const std::string& dir);

}  // namespace install_test
