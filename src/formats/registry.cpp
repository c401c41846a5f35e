/*
 * Keeps one table row per file type and answers questions about types from it: lookup by number or
 * extension, the orders for dialogs, detection and scripts, and the codec to create. The table is
 * indexed by the type number, so its rows must stay in the order of the FileType values. The order
 * lists are built from the rank columns on first use and then shared. Before a save, ApplyForcing
 * turns a row's forcing into changes of a sample's format. The error texts and the process-wide
 * switch for unknown-chunk warnings are kept here too.
 */
#include <atomic>
#include <cctype>

#include "formats/codec.h"
#include "formats/filetypes.h"
#include "settings/settings.h"

namespace formats {
namespace {

using namespace sample;

template <FileType T>
std::unique_ptr<Codec> MakeRaw() {
  // MakeCodec calls the table's codec entry without arguments, so the type is bound as a template
  // argument and each row gets its own function.
  return MakeRawCodec(T);
}

template <FileType T>
std::unique_ptr<Codec> MakeSndfile() {
  return MakeSndfileCodec(T);
}

// Adding a format: its codec file and one row here.
const FileTypeInfo kTypes[kFileTypeCount] = {
    // type, extension, mask, dialog name, dialog rank, detect rank, readable, writable,
    // forcing {style, size, byte order, widen U-Law bytes}, codec, script word and rank,
    // information page origin and short name
    {FT_AUTO, "", "*.*", "Auto (*.*)", 1, 0, false, false, {}, nullptr, nullptr, 0, nullptr,
     nullptr},
    {FT_AIFF, ".AIF", "*.AIF", "Amiga (*.AIF)", 3, 1, true, true,
     {STYLE_SIGNED, 0, BIG_ENDIAN_ORDER, true}, MakeAiffCodec, "AIF", 2, "Apple", "AIF"},
    {FT_AU, ".AU", "*.AU", "Sun/NeXT (*.AU)", 4, 2, true, true, {0, 0, BIG_ENDIAN_ORDER},
     MakeAuCodec, "AU", 1, "Sun/NeXT", "AU"},
    {FT_AVI, ".AVI", "*.AVI", "RIFF Movie (*.AVI)", 2, 9, true, false,
     {kStyleBySize, 0, LITTLE_ENDIAN_ORDER, true}, MakeAviCodec, "AVI", 3, nullptr, nullptr},
    {FT_HCOM, ".HCM", "*.HCM", "MAC (*.HCM)", 7, 4, true, true,
     {STYLE_UNSIGNED, SIZE_BYTE, BIG_ENDIAN_ORDER}, MakeHcomCodec, "HCM", 4, "Macintosh", "HCM"},
    {FT_UB, ".UB", "*.UB", "RAW U Byte (*.UB)", 8, 0, true, true,
     {STYLE_UNSIGNED, SIZE_BYTE}, MakeRaw<FT_UB>, "UB", 10, "RAW", "UB"},
    {FT_SB, ".SB", "*.SB", "RAW S Byte (*.SB)", 9, 0, true, true,
     {STYLE_SIGNED, SIZE_BYTE}, MakeRaw<FT_SB>, "SB", 11, "RAW", "SB"},
    {FT_UW, ".UW", "*.UW", "RAW U Word (*.UW)", 10, 0, true, true,
     {STYLE_UNSIGNED, SIZE_WORD}, MakeRaw<FT_UW>, "UW", 13, "RAW", "UW"},
    {FT_SW, ".SW", "*.SW", "RAW S Word (*.SW)", 11, 0, true, true,
     {STYLE_SIGNED, SIZE_WORD}, MakeRaw<FT_SW>, "SW", 14, "RAW", "SW"},
    {FT_UL, ".UL", "*.UL", "RAW U-Law (*.UL)", 12, 0, true, true, {STYLE_ULAW, SIZE_BYTE},
     MakeRaw<FT_UL>, "UL", 12, "RAW", "UL"},
    {FT_SF, ".SF", "*.SF", "IRACAM (*.SF)", 13, 5, true, true, {STYLE_SIGNED, SIZE_WORD},
     MakeIrcamCodec, "SF", 5, "Ircam", "SF"},
    {FT_VOC, ".VOC", "*.VOC", "PC (*.VOC)", 5, 7, true, true,
     {STYLE_UNSIGNED, SIZE_BYTE, LITTLE_ENDIAN_ORDER}, MakeVocCodec, "VOC", 6, "PC", "VOC"},
    {FT_SMP, ".SMP", "*.SMP", "SmpVs (*.SMP)", 14, 6, true, true,
     {STYLE_SIGNED, SIZE_WORD, LITTLE_ENDIAN_ORDER}, MakeSmpCodec, "SMP", 7, "Smp Vision",
     "SMP"},
    {FT_WAV, ".WAV", "*.WAV", "RIFF Sound (*.WAV)", 6, 8, true, true,
     {kStyleBySize, 0, LITTLE_ENDIAN_ORDER, true}, MakeWavCodec, "WAV", 8, "Windows/OS2", "WAV"},
    {FT_IFF, ".IFF", "*.IFF", "8SVX (*.IFF)", 15, 3, true, true,
     {STYLE_SIGNED, SIZE_BYTE, BIG_ENDIAN_ORDER}, MakeSvxCodec, "IFF", 9, "Amiga 8SVX", "IFF"},
    {FT_CMD, ".CMD", "*.CMD", "REXX (*.CMD)", 22, 0, false, false, {}, nullptr, nullptr, 0,
     nullptr, nullptr},
    // Through libsndfile; detected after every native format.
    {FT_FLAC, ".FLAC", "*.FLAC", "FLAC (*.FLAC)", 16, 10, true, true,
     {STYLE_SIGNED, 0, LITTLE_ENDIAN_ORDER, true}, MakeSndfile<FT_FLAC>, "FLAC", 15, "FLAC",
     "FLAC"},
    {FT_MP3, ".MP3", "*.MP3", "MPEG Audio (*.MP3)", 17, 15, true, true,
     {STYLE_SIGNED, SIZE_WORD, LITTLE_ENDIAN_ORDER}, MakeSndfile<FT_MP3>, "MP3", 16,
     "MPEG Audio", "MP3"},
    {FT_OGG, ".OGG", "*.OGG", "Ogg Vorbis (*.OGG)", 18, 11, true, true,
     {STYLE_SIGNED, SIZE_WORD, LITTLE_ENDIAN_ORDER}, MakeSndfile<FT_OGG>, "OGG", 17,
     "Ogg Vorbis", "OGG"},
    {FT_OPUS, ".OPUS", "*.OPUS", "Opus (*.OPUS)", 19, 12, true, true,
     {STYLE_SIGNED, SIZE_WORD, LITTLE_ENDIAN_ORDER}, MakeSndfile<FT_OPUS>, "OPUS", 18,
     "Ogg Opus", "OPUS"},
    {FT_W64, ".W64", "*.W64", "Wave64 (*.W64)", 20, 13, true, false, {}, MakeSndfile<FT_W64>,
     "W64", 19, "Sony Wave64", "W64"},
    {FT_CAF, ".CAF", "*.CAF", "Core Audio (*.CAF)", 21, 14, true, false, {},
     MakeSndfile<FT_CAF>, "CAF", 20, "Apple CAF", "CAF"},
};

// The types ordered by one of the rank columns; rows with rank 0 are left out.
std::vector<std::int32_t> ByRank(int FileTypeInfo::*rank) {
  std::vector<std::int32_t> v;
  // One pass over the table per rank. Rows of equal rank would come out in table order, and a rank
  // above kFileTypeCount would be lost without notice; the highest in use is 22, the dialog rank
  // of FT_CMD.
  for (int r = 1; r <= kFileTypeCount; ++r)
    for (const FileTypeInfo& row : kTypes)
      if (row.*rank == r) v.push_back(row.type);
  return v;
}

bool EqualNoCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  // The casts are needed because toupper is undefined for negative values, which a plain char
  // above 127 can be.
  for (; i < a.size() && b[i]; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  // Both strings must end together: ".AI" against ".AIF" leaves the loop at i = 3, where b still
  // has its 'F', and does not match.
  return i == a.size() && b[i] == 0;
}

// -1 = not yet read from the settings.
std::atomic<int> g_warnings{-1};

}  // namespace

// Null for a number outside the table, which the lookups below turn into their own "unknown"
// answer.
const FileTypeInfo* FileTypeInfoOf(std::int32_t type) {
  if (type < 0 || type >= kFileTypeCount) return nullptr;
  return &kTypes[type];
}

// The static is built once, on the first call, even when several threads come at the same time;
// the reference stays valid until the program ends.
const std::vector<std::int32_t>& DialogOrder() {
  static const std::vector<std::int32_t> v = ByRank(&FileTypeInfo::dialogRank);
  return v;
}

// Starts with AIFF (rank 1) and ends with MP3 (rank 15). The raw types, FT_AUTO and FT_CMD have
// rank 0 and are not tried.
const std::vector<std::int32_t>& DetectOrder() {
  static const std::vector<std::int32_t> v = ByRank(&FileTypeInfo::detectRank);
  return v;
}

const std::vector<std::int32_t>& ScriptTypes() {
  static const std::vector<std::int32_t> v = ByRank(&FileTypeInfo::scriptRank);
  return v;
}

// A valid row may have no origin either, as AVI does, so both the row and its text are tested.
const char* TypeOrigin(std::int32_t type) {
  const FileTypeInfo* info = FileTypeInfoOf(type);
  return info && info->origin ? info->origin : "Unknown";
}

const char* TypeShortName(std::int32_t type) {
  const FileTypeInfo* info = FileTypeInfoOf(type);
  return info && info->shortName ? info->shortName : "Unknown";
}

// Extensions are unique, so the order of the comparisons does not matter.
std::int32_t TypeFromExtension(const std::string& name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return FT_AUTO;
  // The last dot counts and stays in the text, as the table's extensions have it: "take.v2.wav"
  // gives ".wav" and so FT_WAV.
  std::string ext = name.substr(dot);
  for (const FileTypeInfo& row : kTypes)
    if (row.extension[0] && EqualNoCase(ext, row.extension)) return row.type;
  // The name most other programs give AIFF files.
  if (EqualNoCase(ext, ".AIFF")) return FT_AIFF;
  if (EqualNoCase(ext, ".OGA")) return FT_OGG;  // Ogg audio's other name
  return FT_AUTO;
}

bool IsWritableType(std::int32_t type) {
  const FileTypeInfo* info = FileTypeInfoOf(type);
  return info && info->writable;
}

// Readable but without a detect rank is true of the five raw types. The readable test keeps out
// FT_AUTO and FT_CMD, which have rank 0 as well.
bool IsHeaderless(std::int32_t type) {
  const FileTypeInfo* info = FileTypeInfoOf(type);
  return info && info->readable && info->detectRank == 0;
}

// Null for an unknown number and for the rows without a codec, FT_AUTO and FT_CMD; callers must
// test for it.
std::unique_ptr<Codec> MakeCodec(std::int32_t type) {
  const FileTypeInfo* info = FileTypeInfoOf(type);
  return info && info->makeCodec ? info->makeCodec() : nullptr;
}

// Changes only the description, not the sample values. A zero style or size in the row keeps what
// the sample has: AU forces just the byte order, so u-law bytes stay u-law bytes.
void ApplyForcing(sample::SampleFormat& f, std::int32_t type) {
  const FileTypeInfo* info = FileTypeInfoOf(type);
  if (!info) return;
  const Forcing& r = info->forcing;
  // Must come before the style is chosen, since that choice looks at the size. For WAV, u-law
  // bytes become words here and then signed; without this step they would be described as unsigned
  // bytes.
  if (r.widenUlawBytes && f.style == STYLE_ULAW && f.size == SIZE_BYTE) f.size = SIZE_WORD;
  if (r.style == kStyleBySize) {
    if (f.size == SIZE_WORD) f.style = STYLE_SIGNED;
    else if (f.size == SIZE_BYTE) f.style = STYLE_UNSIGNED;
  } else if (r.style != 0) {
    f.style = r.style;
  }
  if (r.size != 0) f.size = r.size;
  if (r.byteOrder != kKeepByteOrder) f.byteOrder = r.byteOrder;
}

// Returns 0 when the type was taken and 1 with the record unchanged. W64 and CAF are refused, but
// AVI passes although it is not writable, so 0 does not promise that a save will work; StartSave
// tests that with IsWritableType.
int SetTargetType(sample::SampleStore& s, std::int32_t type) {
  const FileTypeInfo* info = FileTypeInfoOf(type);
  // The libsndfile types that are only read have no header settings to take.
  if (type == FT_AUTO || !info || (type > FT_CMD && !info->writable)) return 1;
  ApplyForcing(s.current.format, type);
  s.loadedType = type;
  s.saveTypeOverride = type;
  return 0;
}

// Empty for the codes that have no message. The other texts, except that of FE_NO_DATA, end in a
// blank line so that a path can follow; a code not listed gets the text for an unrecognized
// format.
std::string FileErrorText(std::int32_t code) {
  switch (code) {
    case FE_OK:
    case FE_NOT_WRITABLE:
    case FE_CANCELLED: return {};
    case FE_HEADER:
      return "The header of the specified file did not contain the necessary keywords to "
             "identify it.\n\n";
    case FE_DATA: return "An error was encountered when reading data in the specified file.\n\n";
    case FE_STYLE: return "The \"Style\" of the data in the specified file is unsupported.\n\n";
    case FE_SIZE: return "The \"Size\" of the data in the specified file is unsupported.\n\n";
    case FE_MEMORY:
      return "Not enough memory to load the specified file.  Try increasing the memory limit "
             "setting.\n\n";
    case FE_WRITE_FAILED: return "The operation specified cannot be performed on the file.\n\n";
    case FE_NO_DATA: return "There is no valid data in memory for this operation.";
    case FE_NO_LIBRARY:
      return "This type of file is read and written through the libsndfile library (Debian "
             "package \"libsndfile1\"), which is not installed.\n\n";
    case FE_CHANNELS:
      return "The specified file has more than four channels; a sample holds at most "
             "four.\n\n";
    case FE_RATE:
      return "This type of file cannot hold the sample's rate: Opus takes 8000, 12000, 16000, "
             "24000 or 48000 Hz, MP3 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100 or "
             "48000 Hz.  Change the rate first (Tools, Change Rate).\n\n";
    default: return "The specified file is not of a recognized format.\n\n";
  }
}

// The first call finds -1 and reads the setting, so the settings need not be loaded before that.
// The value is then loaded again because the call has replaced -1 with 0 or 1.
bool UnknownChunkWarnings() {
  int v = g_warnings.load();
  if (v < 0) {
    ApplyUnknownChunkSetting();
    v = g_warnings.load();
  }
  return v == 1;
}

void SetUnknownChunkWarnings(bool on) { g_warnings.store(on ? 1 : 0); }

// The setting says "ignore" and the switch says "warn", hence the negation. Call this again after
// the setting changes, as the stored value is not refreshed by itself; it also replaces what
// SetUnknownChunkWarnings stored.
void ApplyUnknownChunkSetting() {
  SetUnknownChunkWarnings(!settings::Global().TestFlag(settings::SF_IGNORE_UNKNOWN_BLOCKS));
}

}  // namespace formats
