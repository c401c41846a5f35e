#include "editor/clipboard.h"

#include <vector>

#include "formats/wav.h"
#include "pm/api.h"

namespace editor {

bool ClipboardHasSound() { return pm::WinClipboardHasSound(); }

bool PutOnClipboard(const sample::SampleFormat& f, const std::int16_t* values, std::int32_t count,
                    const sample::Comment& comment) {
  if (count < 0) count = 0;
  return pm::WinPutSoundOnClipboard(
      formats::WriteWavImage(f, values, static_cast<std::uint32_t>(count), comment));
}

bool ReadClipboardImage(const std::uint8_t* image, std::size_t size, sample::SampleBuffer& out) {
  sample::SampleBuffer b;
  if (!formats::ReadWavImage(image, size, b)) return false;
  // The channel tables and every window index frames by these: a sound outside them is not
  // a sound this program can take in.
  if (b.format.channels < 1 || b.format.channels > 4 || b.format.rate < 1) return false;
  out = std::move(b);
  return true;
}

bool ReadClipboard(sample::SampleBuffer& out) {
  std::vector<std::uint8_t> image;
  if (!pm::WinReadSoundFromClipboard(image)) return false;
  return ReadClipboardImage(image.data(), image.size(), out);
}

void EmptyClipboard() { pm::WinEmptySoundClipboard(); }

}  // namespace editor
