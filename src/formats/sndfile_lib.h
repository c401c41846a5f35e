// libsndfile, bound at first use: the program does not link it, so a run that never opens
// such a file never loads it, and the program runs where it is missing. Only the few types
// and constants used here are declared; their values are the library's ABI (version 1).
#pragma once
#include <cstdint>
#include <string>
#include <type_traits>

namespace formats::sndfile {

using sf_count_t = std::int64_t;
struct SNDFILE;

struct SF_INFO {
  sf_count_t frames;
  int samplerate;
  int channels;
  int format;
  int sections;
  int seekable;
};

struct SF_VIRTUAL_IO {
  sf_count_t (*get_filelen)(void* user);
  sf_count_t (*seek)(sf_count_t offset, int whence, void* user);
  sf_count_t (*read)(void* ptr, sf_count_t count, void* user);
  sf_count_t (*write)(const void* ptr, sf_count_t count, void* user);
  sf_count_t (*tell)(void* user);
};

enum : int {
  SFM_READ = 0x10, SFM_WRITE = 0x20,

  SF_FORMAT_WAV = 0x010000, SF_FORMAT_AIFF = 0x020000, SF_FORMAT_W64 = 0x0B0000,
  SF_FORMAT_WAVEX = 0x130000, SF_FORMAT_FLAC = 0x170000, SF_FORMAT_CAF = 0x180000,
  SF_FORMAT_OGG = 0x200000, SF_FORMAT_RF64 = 0x220000, SF_FORMAT_MPEG = 0x230000,

  SF_FORMAT_PCM_S8 = 0x0001, SF_FORMAT_PCM_16 = 0x0002, SF_FORMAT_PCM_24 = 0x0003,
  SF_FORMAT_PCM_32 = 0x0004, SF_FORMAT_PCM_U8 = 0x0005, SF_FORMAT_FLOAT = 0x0006,
  SF_FORMAT_DOUBLE = 0x0007, SF_FORMAT_DWVW_24 = 0x0042, SF_FORMAT_DWVW_N = 0x0043,
  SF_FORMAT_VORBIS = 0x0060, SF_FORMAT_OPUS = 0x0064,
  SF_FORMAT_ALAC_20 = 0x0071, SF_FORMAT_ALAC_24 = 0x0072, SF_FORMAT_ALAC_32 = 0x0073,
  SF_FORMAT_MPEG_LAYER_I = 0x0080, SF_FORMAT_MPEG_LAYER_II = 0x0081,
  SF_FORMAT_MPEG_LAYER_III = 0x0082,

  SF_FORMAT_SUBMASK = 0x0000FFFF, SF_FORMAT_TYPEMASK = 0x0FFF0000,

  SF_STR_TITLE = 0x01, SF_STR_COMMENT = 0x05,

  SFC_SET_NORM_FLOAT = 0x1013, SFC_SET_VBR_ENCODING_QUALITY = 0x1300,
  SFC_SET_COMPRESSION_LEVEL = 0x1301, SFC_SET_BITRATE_MODE = 0x1305,
  SF_BITRATE_MODE_CONSTANT = 0,
};

// Each entry has the type of the library function of the same name.
#define VARNEK_SNDFILE_ENTRIES(X)                                                         \
  X(sf_open_virtual, SNDFILE*(SF_VIRTUAL_IO*, int, SF_INFO*, void*))                  \
  X(sf_close, int(SNDFILE*))                                                          \
  X(sf_strerror, const char*(SNDFILE*))                                               \
  X(sf_command, int(SNDFILE*, int, void*, int))                                       \
  X(sf_get_string, const char*(SNDFILE*, int))                                        \
  X(sf_set_string, int(SNDFILE*, int, const char*))                                   \
  X(sf_seek, sf_count_t(SNDFILE*, sf_count_t, int))                                     \
  X(sf_readf_short, sf_count_t(SNDFILE*, short*, sf_count_t))                         \
  X(sf_readf_int, sf_count_t(SNDFILE*, int*, sf_count_t))                             \
  X(sf_readf_float, sf_count_t(SNDFILE*, float*, sf_count_t))                         \
  X(sf_writef_short, sf_count_t(SNDFILE*, const short*, sf_count_t))                     \
  X(sf_writef_float, sf_count_t(SNDFILE*, const float*, sf_count_t))

struct Library {
#define VARNEK_SNDFILE_FIELD(name, type) std::add_pointer_t<type> name = nullptr;
  VARNEK_SNDFILE_ENTRIES(VARNEK_SNDFILE_FIELD)
#undef VARNEK_SNDFILE_FIELD
};

// The library, loaded and looked up on the first call; nullptr when it or an entry is
// missing (asked again on the next call). Safe from any thread.
const Library* Get();
// Whether a Get() has bound it in this process.
bool Bound();
// The Debian package that holds the library, named in the message when it is missing.
constexpr const char* kPackage = "libsndfile1";

// Test hook: the file Get() loads ("libsndfile.so.1"); a name that does not exist stands
// for a machine without the library. Only while no file of the library's is open.
void SetLibraryName(const std::string& name);

}  // namespace formats::sndfile
