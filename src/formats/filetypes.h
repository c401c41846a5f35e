// The file-type table, type from extension, retargeting a sample to a type, and the
// message texts of the load and save results (FileError, in codec.h).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/codec.h"
#include "sample/sample.h"

namespace formats {

constexpr std::int32_t kKeepByteOrder = -1;
// What saving in a type does to the sample's description (Set target type keeps it).
struct Forcing {
  std::int32_t style = 0;       // DataStyle; 0 = unchanged; kStyleBySize, see below
  std::int16_t size = 0;        // DataSize; 0 = unchanged
  std::int32_t byteOrder = kKeepByteOrder;
  bool widenUlawBytes = false;  // 8-bit U-Law becomes 16 bits before the style is set
};
// Style rule of the RIFF formats: signed for 16 bits, unsigned for 8, others unchanged.
constexpr std::int32_t kStyleBySize = -1;

// One row per FileType: everything the program knows about a type outside its codec.
struct FileTypeInfo {
  std::int32_t type;
  const char* extension;  // ".WAV"; "" for type 0
  const char* mask;       // "*.WAV"
  const char* name;       // the file dialogs' "RIFF Sound (*.WAV)"
  int dialogRank;         // place in the file dialogs' lists, from 1
  int detectRank;         // place among the header checks of detection, from 1; 0 = none
  bool readable;          // the load dispatch runs its reader
  bool writable;          // the save dispatch runs its writer
  Forcing forcing;
  std::unique_ptr<Codec> (*makeCodec)();  // nullptr for types without a codec
  const char* scriptWord;  // the value of a script's FORMAT keyword; nullptr = none
  int scriptRank;          // place of the word in the scripts' file type words, from 1
  const char* origin;      // the sample information page's "Load Format"; nullptr = unknown
  const char* shortName;   // its "Data Type", also query('INFO', 'FORMAT'); nullptr = unknown
};

constexpr int kFileTypeCount = 22;
// Entry for type 0..21, nullptr otherwise.
const FileTypeInfo* FileTypeInfoOf(std::int32_t type);
// The types in the order the file dialogs list them.
const std::vector<std::int32_t>& DialogOrder();
// The types whose header checks detection tries, in the order it tries them.
const std::vector<std::int32_t>& DetectOrder();
// The types a script names, in the order of the scripts' file type words.
const std::vector<std::int32_t>& ScriptTypes();
// The information page's texts for a type; "Unknown" for a type without them.
const char* TypeOrigin(std::int32_t type);
const char* TypeShortName(std::int32_t type);

// From the text after the last '.' of the name, ignoring case; 0 when nothing matches.
std::int32_t TypeFromExtension(const std::string& name);
// True for the types a save can write (1, 2, 4 to 14).
bool IsWritableType(std::int32_t type);
// A readable type without a header check: its rate and channels come from the caller or
// the rate prompt.
bool IsHeaderless(std::int32_t type);

// Applies a type's encoding forcing to a description.
void ApplyForcing(sample::SampleFormat& f, std::int32_t type);
// Forces the current sample's description to the type and makes it both the loaded type
// and the save type override. 0, or 1 for a type outside 1 to 15 that cannot be written.
int SetTargetType(sample::SampleStore& s, std::int32_t type);

// The message box text for a code (without the path); empty for 0, 6 and FE_CANCELLED.
std::string FileErrorText(std::int32_t code);

// The WAV/AVI unknown-chunk warning switch. Starts as the "Ignore unknown header blocks"
// setting says; Yes in the warning turns it off until the program ends.
bool UnknownChunkWarnings();
void SetUnknownChunkWarnings(bool on);
// Re-reads the setting (start-up and whenever the properties are applied).
void ApplyUnknownChunkSetting();

}  // namespace formats
