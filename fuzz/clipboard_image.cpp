// Arbitrary bytes as another program's clipboard sound. Whatever is taken in must be a sound
// this program can hold and must survive being put back; pasting and merging it into a
// small sample over every channel choice must give exactly the sizes the tables promise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "editor/clipboard.h"
#include "editor/operations.h"
#include "formats/wav.h"
#include "pm/headless.h"
#include "process/process.h"
#include "sample/sample.h"
#include "settings/settings.h"

namespace {

// Aborts on a broken rule, so the fuzzer reports the input. Each input is first read directly as a
// clipboard image and, if accepted, sent through the clipboard and compared. The raw bytes then go
// on the headless clipboard, and every paste and merge starts from a new three-frame sample. At
// the end the outstanding memory must be back at its starting figure.
void Check(bool ok) {
  if (!ok) std::abort();
}

using FuzzWindows = pm::HeadlessWindowSystem;

// Holds three frames with the values 0, 1, 2 and so on; the vector only supplies the count.
// Clearing first keeps the result of the previous edit out of the next one.
void InstallSample(int channels) {
  std::vector<std::int16_t> v(std::size_t(channels) * 3, 1000);
  sample::Values d = sample::Values::Allocate(v.size());
  Check(d != nullptr);
  for (std::size_t i = 0; i < v.size(); ++i) d.Mutable()[i] = static_cast<std::int16_t>(i);
  sample::SampleFormat f;
  f.channels = static_cast<std::int16_t>(channels);
  f.rate = 8000;
  f.size = 16;
  f.style = sample::STYLE_SIGNED;
  sample::Shared().Clear();
  sample::Shared().Replace(f, static_cast<std::int32_t>(v.size()), sample::Comment(), d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzWindows windows;
  pm::SetWindowSystem(&windows);
  settings::Global().maxMemory = 16384;
  // Compared again only after the inner block has ended, so the buffers local to it are gone by
  // then.
  const std::int64_t before = process::Memory().OutstandingBytes();
  {
    sample::SampleBuffer clip;
    const int answer = editor::ReadClipboardImage(data, size, clip);
    Check(answer >= editor::CLIP_SOUND && answer <= editor::CLIP_NO_MEMORY);
    if (answer != editor::CLIP_SOUND) {
      Check(!clip.HasData() && clip.count == 0);
    } else {
      Check(clip.format.channels >= 1 && clip.format.channels <= 4 && clip.format.rate > 0);
      Check(clip.data.size() == std::size_t(clip.count));
      // Put back and read again: the same values.
      Check(editor::PutOnClipboard(clip.format, clip.data.get(), clip.count, clip.comment));
      sample::SampleBuffer again;
      Check(editor::ReadClipboard(again) == editor::CLIP_SOUND);
      Check(again.count == clip.count && again.format.channels == clip.format.channels);
      for (std::int32_t i = 0; i < clip.count; ++i) Check(again.data[i] == clip.data[i]);
    }
    // Replaces the image written by PutOnClipboard, so the edits read the raw input themselves.
    windows.Clipboard().Set(std::vector<std::uint8_t>(data, data + size));
    // A refused image leaves both counts at 0, and then every edit below has to return code 0.
    const std::int32_t pc = answer == editor::CLIP_SOUND ? clip.format.channels : 0;
    const std::int32_t pf = pc ? clip.count / pc : 0;
    const int rc = size ? 1 + data[0] % 4 : 2;
    for (int merge = 0; merge < 2; ++merge)
      for (int channel = 0; channel <= rc; ++channel) {
        InstallSample(rc);
        const std::int32_t start = size > 1 ? data[1] % 4 : 0;  // 3 is past the end: limited
        editor::EditResult r = merge ? editor::Merge({0, {start, start, channel}})
                                     : editor::Paste({0, {start, start, channel}});
        const sample::SampleBuffer now = sample::Shared().Current();
        // Code 0 means nothing was pasted, so the sample must still have its three frames.
        if (r.code == 0) {
          Check(now.count == rc * 3);
          continue;
        }
        Check(r.code == pf && pf > 0);
        // Only channel 0 can widen the sample: a stereo clip on a mono sample gives two channels
        // there, but one for channel 1.
        const std::int32_t out = channel == 0 && pc > rc ? pc : rc;
        // The start the edit reports is used, since the requested one may have been limited.
        const std::int32_t s = r.used.start;
        // A paste inserts and a merge overlays, growing the sample only past its end. With four
        // clip frames at start 2, a paste gives 7 frames and a merge 6.
        const std::int64_t frames = merge ? std::max<std::int64_t>(3, s + pf) : 3 + pf;
        Check(now.format.channels == out);
        Check(now.count == frames * out && now.data.size() == std::size_t(now.count));
      }
  }
  sample::Shared().Clear();
  Check(process::Memory().OutstandingBytes() == before);
  return 0;
}
