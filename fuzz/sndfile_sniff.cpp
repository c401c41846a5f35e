// Arbitrary bytes through the content check of the libsndfile types: it must answer one of
// its types or none, read nothing it was not given, and leave the stream at its start.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats/codec.h"
#include "formats/sndfile_codec.h"
#include "sample/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sample::Stream in;
  in.OpenMemory(data, size);
  const std::int32_t t = formats::sndfile::Sniff(in);
  switch (t) {
    case 0: case formats::FT_FLAC: case formats::FT_OGG: case formats::FT_OPUS:
    case formats::FT_MP3: case formats::FT_W64: case formats::FT_CAF: case formats::FT_WAV:
    case formats::FT_AIFF:
      break;
    default:
      std::abort();
  }
  if (in.Tell() != 0 || in.Eof()) std::abort();
  // The same answer a second time: the check keeps no state.
  if (formats::sndfile::Sniff(in) != t) std::abort();
  return 0;
}
