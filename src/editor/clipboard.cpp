#include "editor/clipboard.h"

#include <vector>

#include "formats/wav.h"
#include "pm/api.h"

namespace editor {

bool ClipboardHasSound() { return pm::WinClipboardHasSound(); }

bool PutOnClipboard(const sample::SampleFormat& f, const std::int16_t* values, std::int32_t count,
                    const sample::Comment& comment) {
  if (count < 0) count = 0;
  // Built once, on the calling thread; the clipboard keeps this very image.
  return pm::WinPutSoundImage(std::make_shared<const std::vector<std::uint8_t>>(
      formats::WriteWavImage(f, values, static_cast<std::uint32_t>(count), comment)));
}

int ReadClipboardImage(const std::uint8_t* image, std::size_t size, sample::SampleBuffer& out) {
  sample::SampleBuffer b;
  if (!formats::ReadWavImage(image, size, b)) return CLIP_NONE;
  // The channel tables and every window index frames by these: a sound outside them is not
  // a sound this program can take in.
  if (b.format.channels < 1 || b.format.channels > 4 || b.format.rate < 1) return CLIP_NONE;
  if (b.count > 0 && !b.HasData()) return CLIP_NO_MEMORY;
  out = std::move(b);
  return CLIP_SOUND;
}

int ReadClipboard(sample::SampleBuffer& out) {
  // Decoded from the bytes the clipboard holds, on the calling thread.
  pm::SoundImage image;
  if (!pm::WinReadSoundImage(image)) return CLIP_NONE;
  return ReadClipboardImage(image.data, image.size, out);
}

void EmptyClipboard() { pm::WinEmptySoundClipboard(); }

}  // namespace editor
