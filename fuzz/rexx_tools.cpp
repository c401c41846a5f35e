// TOOLS and EDIT commands acting on a sample in memory, outside test mode, so every effect
// and editor operation really runs (on this thread, as a script's would).
//
// Input: a header, the sample, then command lines.
//   [0]     bit 0: the sample is loaded from bytes (else built from values); bit 1: the
//           load is told headerless .au files are allowed; bit 2: the whole sample starts
//           selected (else nothing is)
//   [1]     bits 0-1: channels - 1; bits 2-5: the file type asked for (0 = detect)
//   [2..5]  rate, little-endian, kept to 1..2^31-1 (raw types take it, and channels, too)
//   [6..7]  built: frames (at most 4096); loaded: how many bytes the file has
//   built:  [8] n, then n bytes of values (16-bit little-endian, repeated to fill)
//   loaded: the file's bytes
// The rest is split at line feeds (16 lines at most); a line that does not start with TOOLS
// or EDIT has TOOLS put before it. The memory limit is a first start's (AUTO) on a machine
// with a fixed amount free, so a replay decides the same everywhere.
#include <sys/resource.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "editor/operations.h"
#include "effects/effects.h"
#include "effects/selection.h"
#include "formats/codec.h"
#include "formats/dispatch.h"
#include "formats/filetypes.h"
#include "harness.h"
#include "pm/api.h"
#include "pm/headless.h"
#include "process/process.h"
#include "rexx/context.h"
#include "rexx/host.h"
#include "rexx/language.h"
#include "sample/sample.h"
#include "sample/stream.h"

namespace {

constexpr std::int64_t kFreeMemory = std::int64_t{128} << 20;
// Far above what the tracker lets a run hold (the sample, its undo copy, an effect's output
// and the clipboard's image): only an allocation that bypasses it gets here.
constexpr long kPeakKilobytes = 1536L << 10;
constexpr std::int32_t kMaxFrames = 4096;
constexpr int kMaxCommands = 16;

// The machine's free memory as the tracker's AUTO limit sees it: what is held is gone.
std::int64_t Available() { return kFreeMemory - process::Memory().OutstandingBytes(); }

std::uint32_t Le(const std::uint8_t* p, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

struct Reader {
  const std::uint8_t* p;
  std::size_t left;
  std::uint32_t Take(int n) {
    std::uint8_t b[4] = {};
    for (int i = 0; i < n && left; ++i, --left) b[i] = *p++;
    return Le(b, n);
  }
  const std::uint8_t* Skip(std::size_t& n) {
    if (n > left) n = left;
    const std::uint8_t* at = p;
    p += n;
    left -= n;
    return at;
  }
};

void Build(Reader& r, std::int16_t channels, std::int32_t rate) {
  const auto frames = static_cast<std::int32_t>(r.Take(2) % (kMaxFrames + 1));
  std::size_t n = r.Take(1);
  const std::uint8_t* pattern = r.Skip(n);
  const std::int32_t count = frames * channels;
  if (count == 0) return;
  std::int16_t* data = process::AllocateValues(static_cast<std::size_t>(count));
  fuzz::Check(data != nullptr);
  for (std::int32_t i = 0; i < count; ++i) {
    if (n < 2) {
      data[i] = static_cast<std::int16_t>(i * 97);
    } else {
      const std::size_t at = (static_cast<std::size_t>(i) * 2) % (n & ~std::size_t{1});
      data[i] = static_cast<std::int16_t>(Le(pattern + at, 2));
    }
  }
  sample::SampleFormat f;
  f.channels = channels;
  f.rate = rate;
  f.style = sample::STYLE_SIGNED;
  f.size = sample::SIZE_WORD;
  f.originType = formats::FT_WAV;
  sample::Shared().Replace(f, count, nullptr, 0, data);
}

// False when the reader handed over a description no sample may have: the readers' own
// target holds them to that.
bool Load(Reader& r, std::int32_t type, std::uint32_t flags, std::int16_t channels,
          std::int32_t rate) {
  std::size_t n = r.Take(2);
  const std::uint8_t* file = r.Skip(n);
  sample::SampleStore s = sample::Shared().Snapshot();
  sample::Stream in;
  in.OpenMemory(file, n);
  formats::LoadDispatch(s, in, type, "fuzz", flags, rate, channels, 0);
  const sample::SampleBuffer& b = s.current;
  const bool sound = !b.HasData() || (b.format.channels >= 1 && b.format.channels <= 4 &&
                                      b.format.rate > 0 && b.count > 0 &&
                                      b.count % b.format.channels == 0);
  sample::Shared().Commit(std::move(s));
  return sound;
}

void CheckSample() {
  const sample::SampleBuffer b = sample::Shared().Current();
  if (!b.HasData()) {
    fuzz::Check(b.count == 0);
    return;
  }
  fuzz::Check(b.format.channels >= 1 && b.format.channels <= 4);
  fuzz::Check(b.format.rate > 0);
  fuzz::Check(b.count > 0 && b.count % b.format.channels == 0);
  fuzz::Check(b.data.size() == static_cast<std::size_t>(b.count));
  const sample::SampleBuffer u = [] {
    sample::SampleStore s = sample::Shared().Snapshot();
    return s.undo;
  }();
  if (u.HasData()) fuzz::Check(u.data.size() == static_cast<std::size_t>(u.count));
}

bool StartsWithGroup(const std::string& line) {
  std::size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos) return false;
  std::size_t j = line.find_first_of(" \t", i);
  std::string word = line.substr(i, j == std::string::npos ? std::string::npos : j - i);
  for (char& c : word) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return word == "TOOLS" || word == "EDIT";
}

void Reset() {
  sample::Shared().Clear();
  editor::ClearClipboard();
  effects::SetSelection({});
  rexx::TheHost().effectFailed = false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::FirstStart();
  static pm::HeadlessWindowSystem windows;
  pm::SetWindowSystem(&windows);
  process::Memory().SetAvailableSource(Available);
  rexx::TheHost().testMode = false;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetToFirstStart();
  Reset();
  const std::int64_t held = process::Memory().OutstandingBytes();
  Reader r{data, size};
  const std::uint32_t kind = r.Take(1);
  const std::uint32_t shape = r.Take(1);
  const auto channels = static_cast<std::int16_t>(1 + (shape & 3));
  std::int32_t rate = static_cast<std::int32_t>(r.Take(4) & 0x7FFFFFFF);
  if (rate == 0) rate = 1;
  if (kind & 1) {
    const std::uint32_t flags = (kind & 2) ? formats::LOAD_HEADERLESS_AU : 0;
    if (!Load(r, static_cast<std::int32_t>(shape >> 2 & 15), flags, channels, rate)) {
      Reset();
      return 0;
    }
  } else {
    Build(r, channels, rate);
  }
  if (kind & 4) effects::SetSelection({0, sample::Shared().Current().Frames(), 0});
  CheckSample();

  std::string script(reinterpret_cast<const char*>(r.p), r.left);
  rexx::ScriptContext ctx;
  std::size_t at = 0;
  for (int n = 0; n < kMaxCommands && at <= script.size(); ++n) {
    std::size_t end = script.find('\n', at);
    if (end == std::string::npos) end = script.size();
    std::string line = script.substr(at, end - at);
    at = end + 1;
    if (!StartsWithGroup(line)) line = "TOOLS " + line;
    std::string result;
    rexx::DispatchCommand(ctx, line.data(), static_cast<long>(line.size()), result);
    fuzz::Check(result.size() < rexx::kResultSize);
    CheckSample();
    fuzz::Check(process::Lock().Query(process::SampleLock::kSilent) == 0);
    fuzz::Check(!ctx.holdsLock && ctx.runningEffect == 0);
    fuzz::Check(!effects::Job().busy);
    fuzz::Check(process::Memory().OutstandingBytes() <= kFreeMemory);
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    fuzz::Check(use.ru_maxrss < kPeakKilobytes);
  }
  Reset();
  // Every block an effect or edit took has gone back with the sample.
  fuzz::Check(process::Memory().OutstandingBytes() == held);
  return 0;
}
