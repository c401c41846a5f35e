#include <atomic>
#include <cctype>

#include "formats/codec.h"
#include "formats/filetypes.h"
#include "settings/settings.h"

namespace formats {
namespace {

const FileTypeInfo kTypes[kFileTypeCount] = {
    {FT_AUTO, "", "*.*", "Auto (*.*)", true, false},
    {FT_AIFF, ".AIF", "*.AIF", "Amiga (*.AIF)", true, true},
    {FT_AU, ".AU", "*.AU", "Sun/NeXT (*.AU)", true, true},
    {FT_AVI, ".AVI", "*.AVI", "RIFF Movie (*.AVI)", true, false},
    {FT_HCOM, ".HCM", "*.HCM", "MAC (*.HCM)", true, true},
    {FT_UB, ".UB", "*.UB", "RAW U Byte (*.UB)", true, true},
    {FT_SB, ".SB", "*.SB", "RAW S Byte (*.SB)", true, true},
    {FT_UW, ".UW", "*.UW", "RAW U Word (*.UW)", true, true},
    {FT_SW, ".SW", "*.SW", "RAW S Word (*.SW)", true, true},
    {FT_UL, ".UL", "*.UL", "RAW U-Law (*.UL)", true, true},
    {FT_SF, ".SF", "*.SF", "IRACAM (*.SF)", true, true},
    {FT_VOC, ".VOC", "*.VOC", "PC (*.VOC)", true, true},
    {FT_SMP, ".SMP", "*.SMP", "SmpVs (*.SMP)", true, true},
    {FT_WAV, ".WAV", "*.WAV", "RIFF Sound (*.WAV)", true, true},
    {FT_IFF, ".IFF", "*.IFF", "8SVX (*.IFF)", true, true},
    {FT_CMD, ".CMD", "*.CMD", "REXX (*.CMD)", true, false},
};

// The order in which an extension is matched; AVI comes last.
const std::int32_t kExtensionOrder[] = {FT_AIFF, FT_AU,  FT_HCOM, FT_UB,  FT_SB,
                                        FT_UW,   FT_SW,  FT_UL,   FT_SF,  FT_VOC,
                                        FT_SMP,  FT_WAV, FT_IFF,  FT_CMD, FT_AVI};

bool EqualNoCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return i == a.size() && b[i] == 0;
}

// -1 = not yet read from the settings.
std::atomic<int> g_warnings{-1};

}  // namespace

const std::int32_t kDialogOrder[kFileTypeCount] = {
    FT_AUTO, FT_AVI, FT_AIFF, FT_AU, FT_VOC, FT_WAV, FT_HCOM, FT_UB,
    FT_SB,   FT_UW,  FT_SW,   FT_UL, FT_SF,  FT_SMP, FT_IFF,  FT_CMD};

const FileTypeInfo* FileTypeInfoOf(std::int32_t type) {
  if (type < 0 || type >= kFileTypeCount) return nullptr;
  return &kTypes[type];
}

std::int32_t TypeFromExtension(const std::string& name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return FT_AUTO;
  std::string ext = name.substr(dot);
  for (std::int32_t t : kExtensionOrder)
    if (EqualNoCase(ext, kTypes[t].extension)) return t;
  return FT_AUTO;
}

bool IsWritableType(std::int32_t type) {
  const FileTypeInfo* info = FileTypeInfoOf(type);
  return info && info->writable;
}

std::unique_ptr<Codec> MakeCodec(std::int32_t type) {
  switch (type) {
    case FT_AIFF: return MakeAiffCodec();
    case FT_AU: return MakeAuCodec();
    case FT_AVI: return MakeAviCodec();
    case FT_HCOM: return MakeHcomCodec();
    case FT_UB:
    case FT_SB:
    case FT_UW:
    case FT_SW:
    case FT_UL: return MakeRawCodec(type);
    case FT_SF: return MakeIrcamCodec();
    case FT_VOC: return MakeVocCodec();
    case FT_SMP: return MakeSmpCodec();
    case FT_WAV: return MakeWavCodec();
    case FT_IFF: return MakeSvxCodec();
    default: return nullptr;
  }
}

void ApplyForcing(sample::SampleFormat& f, std::int32_t type) {
  using namespace sample;
  auto set = [&f](std::int32_t style, std::int16_t size) {
    f.style = style;
    f.size = size;
  };
  switch (type) {
    case FT_AIFF:
      if (f.style == STYLE_ULAW && f.size == SIZE_BYTE) f.size = SIZE_WORD;
      f.style = STYLE_SIGNED;
      f.byteOrder = BIG_ENDIAN_ORDER;
      break;
    case FT_AU: f.byteOrder = BIG_ENDIAN_ORDER; break;
    case FT_AVI:
    case FT_WAV:
      if (f.style == STYLE_ULAW && f.size == SIZE_BYTE) f.size = SIZE_WORD;
      if (f.size == SIZE_WORD) f.style = STYLE_SIGNED;
      else if (f.size == SIZE_BYTE) f.style = STYLE_UNSIGNED;
      f.byteOrder = LITTLE_ENDIAN_ORDER;
      break;
    case FT_HCOM:
      set(STYLE_UNSIGNED, SIZE_BYTE);
      f.byteOrder = BIG_ENDIAN_ORDER;
      break;
    case FT_UB: set(STYLE_UNSIGNED, SIZE_BYTE); break;
    case FT_SB: set(STYLE_SIGNED, SIZE_BYTE); break;
    case FT_UW: set(STYLE_UNSIGNED, SIZE_WORD); break;
    case FT_SW: set(STYLE_SIGNED, SIZE_WORD); break;
    case FT_UL: set(STYLE_ULAW, SIZE_BYTE); break;
    case FT_SF: set(STYLE_SIGNED, SIZE_WORD); break;
    case FT_VOC:
      set(STYLE_UNSIGNED, SIZE_BYTE);
      f.byteOrder = LITTLE_ENDIAN_ORDER;
      break;
    case FT_SMP:
      set(STYLE_SIGNED, SIZE_WORD);
      f.byteOrder = LITTLE_ENDIAN_ORDER;
      break;
    case FT_IFF:
      set(STYLE_SIGNED, SIZE_BYTE);
      f.byteOrder = BIG_ENDIAN_ORDER;
      break;
    default: break;
  }
}

int SetTargetType(sample::SampleStore& s, std::int32_t type) {
  if (type < 1 || type > 15) return 1;
  ApplyForcing(s.current.format, type);
  s.loadedType = type;
  s.saveTypeOverride = type;
  return 0;
}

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
    default: return "The specified file is not of a recognized format.\n\n";
  }
}

bool UnknownChunkWarnings() {
  int v = g_warnings.load();
  if (v < 0) {
    ApplyUnknownChunkSetting();
    v = g_warnings.load();
  }
  return v == 1;
}

void SetUnknownChunkWarnings(bool on) { g_warnings.store(on ? 1 : 0); }

void ApplyUnknownChunkSetting() {
  SetUnknownChunkWarnings(!settings::Global().TestFlag(settings::SF_IGNORE_UNKNOWN_BLOCKS));
}

}  // namespace formats
