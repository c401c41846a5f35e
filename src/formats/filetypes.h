// The file-type table, type from extension, retargeting a sample to a type, and the
// result codes of every load and save with their message texts.
#pragma once
#include <cstdint>
#include <string>

#include "formats/codec.h"
#include "sample/sample.h"

namespace formats {

struct FileTypeInfo {
  std::int32_t type;
  const char* extension;  // ".WAV"; "" for type 0
  const char* mask;       // "*.WAV"
  const char* name;       // "RIFF Sound (*.WAV)"
  bool readable;
  bool writable;
};

constexpr int kFileTypeCount = 16;
// Entry for type 0..15, nullptr otherwise.
const FileTypeInfo* FileTypeInfoOf(std::int32_t type);
// The order the file dialogs list the types in.
extern const std::int32_t kDialogOrder[kFileTypeCount];

// From the text after the last '.' of the name, ignoring case; 0 when nothing matches.
std::int32_t TypeFromExtension(const std::string& name);
// True for the types a save can write (1, 2, 4 to 14).
bool IsWritableType(std::int32_t type);

// Applies a type's encoding forcing to a description.
void ApplyForcing(sample::SampleFormat& f, std::int32_t type);
// Forces the current sample's description to the type and makes it both the loaded type
// and the save type override. 0, or 1 for a type outside 1 to 15.
int SetTargetType(sample::SampleStore& s, std::int32_t type);

// FileError codes.
enum FileError : std::int32_t {
  FE_OK = 0,
  FE_HEADER = 1,      // header not recognised, or data ended early
  FE_DATA = 2,
  FE_STYLE = 3,
  FE_SIZE = 4,
  FE_MEMORY = 5,
  FE_NOT_WRITABLE = 6,
  // Our own: the user cancelled a question of the save; nothing was written, no box.
  FE_CANCELLED = -1,
  // Our own: the file could not be written completely; the old file is untouched.
  FE_WRITE_FAILED = 7,
};
// The message box text for a code (without the path); empty for 0, 6 and FE_CANCELLED.
std::string FileErrorText(std::int32_t code);

// The WAV/AVI unknown-chunk warning switch. Starts as the "Ignore unknown header blocks"
// setting says; Yes in the warning turns it off until the program ends.
bool UnknownChunkWarnings();
void SetUnknownChunkWarnings(bool on);
// Re-reads the setting (start-up and whenever the properties are applied).
void ApplyUnknownChunkSetting();

}  // namespace formats
