// The result of every load and save step, from the value conversions up to the formats.
#pragma once
#include <cstdint>

namespace sample {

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
  // Our own: the file could not be written completely, or the format cannot hold the
  // sample's rate, channels or length; the old file is untouched.
  FE_WRITE_FAILED = 7,
  // Our own: a save with no sample values in memory; nothing is written.
  FE_NO_DATA = 8,
  // Our own: the file needs libsndfile, which cannot be loaded.
  FE_NO_LIBRARY = 9,
  // Our own: the file has more channels than a sample holds.
  FE_CHANNELS = 10,
  // Our own: the type cannot hold the sample's rate (Opus, MP3); nothing is written.
  FE_RATE = 11,
};

}  // namespace sample
