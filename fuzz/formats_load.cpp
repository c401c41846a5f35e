// Arbitrary bytes through the load dispatch announced as every type (raw types get their
// rate and channels from the caller, so no prompt is needed), with the memory limit of a
// first start. The first sample decoded, from detection or from a type picked by the first
// byte, is written back once in every writable format and through the clipboard image; the
// type detection chose is not decoded a second time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/dispatch.h"
#include "formats/filetypes.h"
#include "formats/wav.h"
#include "harness.h"
#include "sample/sample.h"
#include "sample/stream.h"
#include "settings/settings.h"

namespace {

void WriteBack(sample::SampleStore& s) {
  for (std::int32_t t = 1; t <= 14; ++t) {
    if (!formats::IsWritableType(t)) continue;
    sample::Stream out;
    out.OpenMemoryWrite();
    formats::SaveDispatch(s, out, t, "fuzz", 0, 0);
  }
  std::vector<std::uint8_t> image = formats::WriteWavImage(s.current);
  sample::SampleBuffer back;
  if (!formats::ReadWavImage(image.data(), image.size(), back)) std::abort();
  if (back.count != s.current.count) std::abort();
  sample::ReleaseBuffer(back);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::FirstStart();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetToFirstStart();
  sample::SampleStore s;
  const std::int32_t picked = size ? data[0] % 16 : 0;
  const std::uint32_t flags = (size & 1) ? formats::LOAD_HEADERLESS_AU : 0;
  std::int32_t detected = -1;
  bool written = false;
  for (std::int32_t type = 0; type <= 15; ++type) {
    if (type == detected) continue;
    sample::Clear(s);
    sample::Replace(s, sample::SampleFormat{}, 0, nullptr, 0, nullptr);
    sample::Stream in;
    in.OpenMemory(data, size);
    int code = formats::LoadDispatch(s, in, type, "fuzz", flags, 8000, 1, 0);
    if ((code < 0 || code > 5) && code != formats::FE_NO_LIBRARY && code != formats::FE_CHANNELS)
      std::abort();
    if (type == 0 && code == formats::FE_OK) detected = s.loadedType;
    // Never more values than the input could expand to (HCOM codes are bits). VOC silence
    // blocks are the one legitimate expansion of the native formats: a few bytes announce up
    // to 65535 frames; FLAC and the lossy codecs expand as far as the memory limit lets them.
    if (s.current.count < 0) std::abort();
    const bool expands = s.loadedType == formats::FT_VOC || s.loadedType == formats::FT_FLAC ||
                         s.loadedType == formats::FT_MP3 || s.loadedType == formats::FT_OGG ||
                         s.loadedType == formats::FT_OPUS;
    if (!expands && std::size_t(s.current.count) > (size + 64) * 8) std::abort();
    if (!written && s.current.HasData() && (type == 0 || type == picked)) {
      WriteBack(s);
      written = true;
    }
  }
  sample::SampleBuffer clip;
  if (formats::ReadWavImage(data, size, clip)) sample::ReleaseBuffer(clip);
  sample::Clear(s);
  return 0;
}
