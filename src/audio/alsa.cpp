#include "audio/alsa.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>
#include <thread>

#include "audio/device.h"
#include "os/thread.h"

namespace audio::alsa {
namespace {

// libasound prints its complaints (an unknown PCM name, a busy card) to stderr; the device
// turns them into results instead.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

// Both times are requests. Granted exactly at 48000 Hz, they give a period of 1200 frames and a
// buffer of 4800, so four periods fit.
constexpr unsigned kPeriodUs = 25000;   // the device thread's step
constexpr unsigned kBufferUs = 100000;  // what is queued ahead of the ear

snd_pcm_format_t FormatOf(int bits) { return bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16; }

bool OpenFailedBusy(int err) { return err == -EBUSY || err == -EAGAIN; }

// Fills a parameter block from the PCM's current settings, changes a few and writes it back. Needs
// p.periodFrames, so SetHardware must have run. The first failure skips the remaining steps, but
// the block is freed on that path too.
int SetSoftware(const Library& lib, Pcm& p, bool capture) {
  snd_pcm_sw_params_t* sw = nullptr;
  if (lib.snd_pcm_sw_params_malloc(&sw) < 0) return -ENOMEM;
  int err = lib.snd_pcm_sw_params_current(p.pcm, sw);
  if (err >= 0) err = lib.snd_pcm_sw_params_set_avail_min(p.pcm, sw, p.periodFrames);
  if (err >= 0 && !capture) {
    // Starts with the first period, so the first sound comes at once; what the ear has
    // passed is filled with silence, so an underrun at the end never replays old data.
    snd_pcm_uframes_t boundary = 0;
    err = lib.snd_pcm_sw_params_set_start_threshold(p.pcm, sw, p.periodFrames);
    if (err >= 0) err = lib.snd_pcm_sw_params_get_boundary(sw, &boundary);
    if (err >= 0) err = lib.snd_pcm_sw_params_set_silence_threshold(p.pcm, sw, 0);
    if (err >= 0) err = lib.snd_pcm_sw_params_set_silence_size(p.pcm, sw, boundary);
  }
  if (err >= 0) err = lib.snd_pcm_sw_params(p.pcm, sw);
  lib.snd_pcm_sw_params_free(sw);
  return err;
}

// Each set call narrows the configurations still possible, so a failure means the layout does not
// fit together with the choices before it. The rate is asked for with direction 0, that is,
// exactly, while the two times may settle on near values. The sizes are therefore read back after
// the parameters are installed.
int SetHardware(const Library& lib, Pcm& p, const Config& cfg) {
  snd_pcm_hw_params_t* hw = nullptr;
  if (lib.snd_pcm_hw_params_malloc(&hw) < 0) return -ENOMEM;
  unsigned buffer = kBufferUs, period = kPeriodUs;
  int dir = 0;
  int err = lib.snd_pcm_hw_params_any(p.pcm, hw);
  if (err >= 0) err = lib.snd_pcm_hw_params_set_access(p.pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
  if (err >= 0) err = lib.snd_pcm_hw_params_set_format(p.pcm, hw, FormatOf(cfg.bits));
  if (err >= 0) err = lib.snd_pcm_hw_params_set_channels(p.pcm, hw, cfg.channels);
  if (err >= 0) err = lib.snd_pcm_hw_params_set_rate(p.pcm, hw, cfg.rate, 0);
  if (err >= 0) err = lib.snd_pcm_hw_params_set_buffer_time_near(p.pcm, hw, &buffer, &dir);
  if (err >= 0) err = lib.snd_pcm_hw_params_set_period_time_near(p.pcm, hw, &period, &dir);
  if (err >= 0) err = lib.snd_pcm_hw_params(p.pcm, hw);
  if (err >= 0) err = lib.snd_pcm_hw_params_get_period_size(hw, &p.periodFrames, &dir);
  if (err >= 0) err = lib.snd_pcm_hw_params_get_buffer_size(hw, &p.bufferFrames);
  lib.snd_pcm_hw_params_free(hw);
  // A period of zero frames would make the play and record loops take zero frames for the end of
  // the buffer and finish at once.
  if (err >= 0 && (p.periodFrames == 0 || p.bufferFrames < p.periodFrames)) err = -EINVAL;
  return err;
}

// snd_pcm_open and the first snd_pcm_hw_params can block despite SND_PCM_NONBLOCK (a file
// plugin whose file is a FIFO nobody reads opens it blocking), and no call interrupts
// them. So every open runs on a thread of its own and is waited for a bounded time; one
// that does not return is left to itself (it closes what it opened when it ever returns),
// its PCM name is refused at once until it has, and the library stays loaded for it. A
// waiter asked to stop gives up at once (without marking the name: its open may be fine).
constexpr auto kOpenLimit = std::chrono::seconds(2);

// The names whose open has not returned. A detached open may end while the process exits,
// so what it touches is never destroyed.
struct StuckNames {
  std::mutex m;
  std::set<std::string> names;
};
StuckNames& Stuck() {
  static StuckNames* s = new StuckNames;
  return *s;
}
std::atomic<int> g_pendingOpens{0};
std::atomic<std::uint64_t> g_opensBegun{0};

struct PendingOpen {
  std::mutex m;
  std::condition_variable_any cv;
  bool done = false;
  bool abandoned = false;
  int result = 0;
  Pcm pcm;
};

// Runs open (which fills a Pcm and returns 0 or an error) within the limit; -ETIMEDOUT
// when it did not return in time or the name is still stuck, -ECANCELED when the waiting
// thread was asked to stop meanwhile.
int OpenBounded(const Library& lib, const std::string& name, std::function<int(Pcm&)> open,
                Pcm& out) {
  out = Pcm{};
  {
    std::lock_guard<std::mutex> l(Stuck().m);
    if (Stuck().names.count(name)) return -ETIMEDOUT;
  }
  auto p = std::make_shared<PendingOpen>();
  auto close = lib.snd_pcm_close;
  ++g_pendingOpens;
  ++g_opensBegun;
  try {
    std::thread([p, close, name, open = std::move(open)] {
      Pcm got;
      int r = open(got);
      std::unique_lock<std::mutex> l(p->m);
      if (p->abandoned) {
        l.unlock();
        if (got.pcm) close(got.pcm);
        std::lock_guard<std::mutex> g(Stuck().m);
        Stuck().names.erase(name);
      } else {
        p->result = r;
        p->pcm = got;
        p->done = true;
        p->cv.notify_all();
      }
      --g_pendingOpens;
    }).detach();
  } catch (...) {
    --g_pendingOpens;
    return -ENOMEM;
  }
  std::unique_lock<std::mutex> l(p->m);
  const std::stop_token stop = os::CurrentStopToken();
  if (!p->cv.wait_for(l, stop, kOpenLimit, [&] { return p->done; })) {
    p->abandoned = true;
    if (stop.stop_requested()) return -ECANCELED;
    std::lock_guard<std::mutex> g(Stuck().m);
    Stuck().names.insert(name);
    return -ETIMEDOUT;
  }
  out = p->pcm;
  return p->result;
}

int OpenPcm(const Library& lib, snd_pcm_t** pcm, const std::string& name, snd_pcm_stream_t stream) {
  Pcm got;
  auto open = lib.snd_pcm_open;
  int r = OpenBounded(lib, name, [open, name, stream](Pcm& p) {
    return open(&p.pcm, name.c_str(), stream, SND_PCM_NONBLOCK);
  }, got);
  *pcm = got.pcm;
  return r;
}

}  // namespace

std::uint64_t OpensBegun() { return g_opensBegun.load(); }

void* Load(const std::string& libraryName, Library& lib) {
  void* handle = os::LoadModule(libraryName.c_str());
  if (!handle) return nullptr;
  bool complete = true;
#define VARNEK_ALSA_LOOKUP(name)                                                    \
  lib.name = reinterpret_cast<decltype(lib.name)>(os::QueryProcAddr(handle, #name)); \
  complete = complete && lib.name != nullptr;
  VARNEK_ALSA_ENTRIES(VARNEK_ALSA_LOOKUP)
#undef VARNEK_ALSA_LOOKUP
  if (!complete) {
    os::FreeModule(handle);
    lib = Library{};
    return nullptr;
  }
  lib.snd_config_update_free_global = reinterpret_cast<decltype(lib.snd_config_update_free_global)>(
      os::QueryProcAddr(handle, "snd_config_update_free_global"));
#define VARNEK_ALSA_OPTIONAL(name) \
  lib.name = reinterpret_cast<decltype(lib.name)>(os::QueryProcAddr(handle, #name));
  VARNEK_ALSA_OPTIONAL(snd_device_name_hint)
  VARNEK_ALSA_OPTIONAL(snd_device_name_get_hint)
  VARNEK_ALSA_OPTIONAL(snd_device_name_free_hint)
#undef VARNEK_ALSA_OPTIONAL
  lib.snd_lib_error_set_handler(&Quiet);
  return handle;
}

void Unload(void* handle, Library& lib) {
  if (!handle) return;
  // An open that never returned still runs inside the library.
  if (g_pendingOpens.load() > 0) {
    lib = Library{};
    return;
  }
  if (lib.snd_config_update_free_global) lib.snd_config_update_free_global();
  lib.snd_lib_error_set_handler(nullptr);
  os::FreeModule(handle);
  lib = Library{};
}

int Open(const Library& lib, const std::string& pcmName, bool capture, const Config& cfg,
         Pcm& out) {
  // Never blocks: a device another program holds answers at once.
  const auto stream = capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK;
  int r = OpenBounded(lib, pcmName, [lib, pcmName, stream, capture, cfg](Pcm& p) -> int {
    int err = lib.snd_pcm_open(&p.pcm, pcmName.c_str(), stream, SND_PCM_NONBLOCK);
    if (err < 0) {
      p.pcm = nullptr;
      p.error = -err;
      return OpenFailedBusy(err) ? static_cast<int>(kErrDeviceBusy) : static_cast<int>(kErrCannotOpen);
    }
    if (int e = SetHardware(lib, p, cfg); e < 0 || (e = SetSoftware(lib, p, capture)) < 0) {
      Close(lib, p);
      p.error = -e;
      return static_cast<int>(kErrFormat);
    }
    return 0;
  }, out);
  if (r == -ETIMEDOUT || r == -ENOMEM || r == -ECANCELED) {
    out.error = -r;
    return kErrCannotOpen;
  }
  return r;
}

// Drops what is queued instead of draining it. The reset at the end lets a second call, or one on
// a PCM that never opened, do nothing.
void Close(const Library& lib, Pcm& p) {
  if (p.pcm) {
    lib.snd_pcm_drop(p.pcm);
    lib.snd_pcm_close(p.pcm);
  }
  p = Pcm{};
}

int Check(const Library& lib, const std::string& pcmName, int bits, int rate, int channels,
          bool capture, int* sysError) {
  snd_pcm_t* pcm = nullptr;
  auto stream = capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK;
  int err = OpenPcm(lib, &pcm, pcmName, stream);
  if (err < 0 && sysError) *sysError = -err;
  if (err == -ETIMEDOUT || err == -ECANCELED) return kFormatNoDevice;
  if (err < 0) {
    // Held by another program: nothing can be asked; Acquire will say it is busy.
    if (OpenFailedBusy(err)) return kFormatSupported;
    auto other = capture ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
    if (OpenPcm(lib, &pcm, pcmName, other) < 0) return kFormatNoDevice;
    lib.snd_pcm_close(pcm);
    return kFormatMode;
  }
  int result = kFormatSupported;
  snd_pcm_hw_params_t* hw = nullptr;
  if (bits != 8 && bits != 16) {
    result = kFormatBits;
  } else if (lib.snd_pcm_hw_params_malloc(&hw) >= 0) {
    if (lib.snd_pcm_hw_params_any(pcm, hw) < 0 ||
        lib.snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0) {
      result = kFormatMode;
    } else if (lib.snd_pcm_hw_params_test_format(pcm, hw, FormatOf(bits)) < 0) {
      result = kFormatBits;
    } else if (lib.snd_pcm_hw_params_set_format(pcm, hw, FormatOf(bits)) < 0 || channels < 1 ||
               lib.snd_pcm_hw_params_test_channels(pcm, hw, channels) < 0) {
      result = kFormatChannels;
    } else if (lib.snd_pcm_hw_params_set_channels(pcm, hw, channels) < 0 || rate < 1 ||
               lib.snd_pcm_hw_params_test_rate(pcm, hw, rate, 0) < 0) {
      result = kFormatRate;
    }
    lib.snd_pcm_hw_params_free(hw);
  }
  lib.snd_pcm_close(pcm);
  return result;
}

std::vector<std::string> PcmNames(const Library& lib) {
  std::vector<std::string> names;
  if (!lib.snd_device_name_hint || !lib.snd_device_name_get_hint || !lib.snd_device_name_free_hint)
    return names;
  void** hints = nullptr;
  if (lib.snd_device_name_hint(-1, "pcm", &hints) < 0 || !hints) return names;
  for (void** h = hints; *h; ++h) {
    char* name = lib.snd_device_name_get_hint(*h, "NAME");
    if (name && *name && std::find(names.begin(), names.end(), name) == names.end())
      names.emplace_back(name);
    std::free(name);
  }
  lib.snd_device_name_free_hint(hints);
  return names;
}

}  // namespace audio::alsa
