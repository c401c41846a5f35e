// A sound file through the load the Open dialog and the command line start: a real file on
// disk whose extension picks the type (or leaves it to detection), the sample lock, the
// settings of a first start, the box for a file without data and what a failed load leaves
// behind. What loaded is saved in every writable format to real files, each loaded back.
//
// Input: byte 0 = options, byte 1 = raw file parameters, the rest = the file.
//   options bits 0-3: the extension (0: none known, detection; 15: ".aiff", also detected)
//           bit 4: undo on; bit 5: a sample is in memory before the load
//   raw bits 0-2: rate, bits 3-4: channels, bit 5: big endian, bit 6: no parameters (the
//           rate prompt, which is cancelled without a window)
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/codec.h"
#include "formats/filetypes.h"
#include "formats/loadsave.h"
#include "harness.h"
#include "sample/sample.h"

namespace {

using fuzz::Check;

std::string Extension(int type) {
  if (type == formats::FT_AUTO) return ".dat";
  if (type == formats::FT_CMD) return ".aiff";
  std::string e = formats::FileTypeInfoOf(type)->extension;
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

struct RawParams {
  std::int32_t rate = 0;
  std::int16_t channels = 0;
  std::int32_t byteOrder = 0;
};

RawParams Raw(std::uint8_t b) {
  static const std::int32_t rates[] = {8000, 11025, 22050, 44100, 96000, 1, 65535, 3000};
  static const std::int16_t channels[] = {1, 2, 4, 3};
  if (b & 0x40) return {};
  return {rates[b & 7], channels[(b >> 3) & 3], (b & 0x20) ? 1 : 0};
}

void InstallPrior() {
  std::vector<std::int16_t> v = {0, 1000, -1000, 32767, -32768, 7};
  sample::Values data = sample::Values::Allocate(v.size());
  Check(data != nullptr);
  for (std::size_t i = 0; i < v.size(); ++i) data.Mutable()[i] = v[i];
  sample::SampleFormat f;
  f.channels = 2;
  f.rate = 8000;
  f.style = sample::STYLE_SIGNED;
  f.size = sample::SIZE_WORD;
  f.originType = formats::FT_WAV;
  sample::Shared().Replace(f, static_cast<std::int32_t>(v.size()),
                           sample::Comment::Copy("prior", 5), std::move(data));
  sample::Shared().SetName("/prior.wav");
}

bool LockFree() { return process::Lock().Query(process::SampleLock::kSilent) == 0; }

int Load(const std::string& name, const RawParams& raw) {
  formats::FileRequest req;
  const bool given = raw.rate != 0;
  formats::StartLoad({.dir = fuzz::WorkDir() + "/",
                      .name = name,
                      .type = formats::FT_AUTO,
                      .origin = given ? formats::ORIGIN_REXX : formats::ORIGIN_DIALOG,
                      .rate = raw.rate,
                      .channels = raw.channels,
                      .byteOrder = raw.byteOrder},
                     req);
  Check(LockFree());
  return req.result;
}

// Every writable format, saved to a file and loaded back. Large samples are left out, so
// no input is written back at a cost out of all proportion to its size.
void RoundTrips(const RawParams& loadRaw) {
  const sample::SampleStore loaded = sample::Shared().Snapshot();
  if (loaded.current.count > (1 << 20)) return;
  // A rate below 1 (an SMP file can announce one) cannot be given to the load of a
  // headerless file, which would ask for it instead.
  if (loaded.current.format.rate < 1) return;
  for (std::int32_t type = 1; type < formats::kFileTypeCount; ++type) {
    if (!formats::IsWritableType(type)) continue;
    sample::Shared().Commit(loaded);
    const std::string name = "out" + Extension(type);
    unlink((fuzz::WorkDir() + "/" + name).c_str());
    formats::FileRequest req;
    // A save refused before it starts (a rate Opus cannot hold) writes nothing.
    const int started = formats::StartSave(0, 0, fuzz::WorkDir() + "/", name, type,
                                           formats::ORIGIN_REXX, loadRaw.byteOrder, req);
    Check(LockFree());
    if (started != 0 || req.result != formats::FE_OK) {
      const sample::SampleBuffer kept = sample::Shared().Current();
      Check(kept.data.get() == loaded.current.data.get());
      continue;
    }
    // A save that reported success wrote a file this program reads back.
    const sample::SampleFormat f = loaded.current.format;
    RawParams raw{f.rate, f.channels, loadRaw.byteOrder};
    Check(Load(name, raw) == formats::FE_OK);
    Check(sample::Shared().Current().HasData());
  }
  sample::Shared().Commit(loaded);
}

void Run(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t options = data[0];
  const RawParams raw = Raw(data[1]);
  settings::Global().SetFlag(settings::SF_UNDO, (options & 0x10) ? 1 : 0);
  sample::Shared().Clear();
  if (options & 0x20) InstallPrior();
  const sample::SampleBuffer before = sample::Shared().Current();
  const std::string beforeName = sample::Shared().Name();

  const std::string name = "in" + Extension(options & 15);
  fuzz::WriteFile(fuzz::WorkDir() + "/" + name, data + 2, size - 2);
  const int code = Load(name, raw);
  const sample::SampleBuffer now = sample::Shared().Current();
  if (code != formats::FE_OK) {
    // A failed load leaves the sample in memory as it was.
    Check(now.data.get() == before.data.get() && now.count == before.count);
    Check(sample::Shared().Name() == beforeName);
  } else if (now.HasData()) {
    Check(now.count > 0);
    Check(sample::Shared().Name() == fuzz::WorkDir() + "/" + name);
    // With undo on, the sample that was in memory is the undo copy of the new one.
    if ((options & 0x10) && before.HasData()) {
      const sample::SampleStore after = sample::Shared().Snapshot();
      Check(after.undo.data.get() == before.data.get());
    }
    RoundTrips(raw);
  } else {
    // A file without values: its box was shown and nothing is kept.
    Check(now.count == 0 && !sample::Shared().UndoAvailable());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::FirstStart();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  fuzz::ResetToFirstStart();
  Run(data, size);
  sample::Shared().Clear();
  // Every block of the load, the saves and the loads back has gone.
  Check(process::Memory().OutstandingBytes() == 0);
  return 0;
}
