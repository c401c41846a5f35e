#include "audio/device.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "audio/alsa.h"
#include "ids.h"
#include "process/process.h"

namespace audio {
namespace {

using Clock = std::chrono::steady_clock;

// Guards the library name alone. Bind takes it while holding the device lock, so code holding this
// one must not ask for the device lock.
std::mutex g_nameMutex;
std::string g_libraryName = "libasound.so.2";

// A device that takes or gives no frame for this long has failed: the play or recording
// ends with its notification instead of waiting for ever.
constexpr auto kStallLimit = std::chrono::seconds(2);

// The lengths are compared first, so the loop stays inside both strings. "WAVEAUDIO" equals
// "Waveaudio", while "Waveaudio1" is one character too long.
bool EqualNoCase(const std::string& a, const char* b) {
  std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Three rates have a code of their own; another one, such as 48000, gives 0. The value goes into
// the header, and playback takes its rate from samplesPerSec instead.
std::uint32_t ContentType(std::int32_t rate) {
  switch (rate) {
    case 11025: return 1;
    case 22050: return 2;
    case 44100: return 4;
    default: return 0;
  }
}

// Packs two 16-bit halves into one message parameter: Halves(1, 2) gives 0x00010002. Higher bits
// of either argument are cut off.
pm::MPARAM Halves(std::uint32_t high, std::uint32_t low) {
  return static_cast<pm::MPARAM>((high & 0xFFFFu) << 16 | (low & 0xFFFFu));
}

// Scales bytes of values (8-bit unsigned or 16-bit signed) by percent, toward zero.
void Scale(std::uint8_t* p, std::size_t bytes, int bits, int percent) {
  if (percent >= 100) return;
  if (bits == 8) {
    // Silence is 128 in unsigned bytes, so the distance from 128 is scaled: 28 at 50 percent is
    // -100, then -50, and is stored as 78.
    for (std::size_t i = 0; i < bytes; ++i)
      p[i] = static_cast<std::uint8_t>((p[i] - 128) * percent / 100 + 128);
  } else {
    auto* v = reinterpret_cast<std::int16_t*>(p);
    for (std::size_t i = 0; i < bytes / 2; ++i) v[i] = static_cast<std::int16_t>(v[i] * percent / 100);
  }
}

}  // namespace

// An empty name and the two Waveaudio names select ALSA's "default" PCM; another name is passed on
// unchanged as a PCM name.
std::string PcmName(const std::string& deviceName) {
  if (deviceName.empty() || EqualNoCase(deviceName, "Waveaudio") ||
      EqualNoCase(deviceName, "Waveaudio01"))
    return "default";
  return deviceName;
}

struct AudioDevice::State {
  mutable std::mutex m;
  std::condition_variable cv;  // wakes the device thread on every order

  void* library = nullptr;
  alsa::Library lib;

  // What plays: frames of the source from sourceStart, converted one period at a time
  // (the source's handle keeps its block); or the recording's own buffer.
  sample::SampleBuffer source;
  std::int32_t sourceStart = 0;
  int sourceChannel = 0;  // 0 all channels, else that one alone
  std::uint8_t* buffer = nullptr;  // recording only
  std::size_t bufferBytes = 0;     // the bytes to play or the recording's room
  bool hasSource = false;
  AudioHeader header{};

  // The open device.
  std::uint16_t id = 0;
  // The next open takes the number after this one, passing over 0, because an id of 0 means that
  // no device is open.
  std::uint16_t lastId = 0;
  bool openDone = false;
  std::string pcmName;
  alsa::Config cfg;
  // A byte offset in the buffer; its message is posted once the heard position has passed it. -1
  // means no cue.
  std::int64_t cue = -1;
  pm::HWND cueWindow = 0;

  // The device thread and its orders.
  os::Thread thread;
  bool threadAlive = false;
  alsa::Pcm pcm;      // the thread's while it runs
  alsa::Pcm monitor;  // recording: the playback side, when it opened
  bool acquired = false;
  enum Mode { kIdle, kPlay, kRecord } mode = kIdle;
  bool paused = false;
  bool quit = false;
  bool restart = false;  // drop what is queued and go on from pos
  bool cueDone = false;
  std::uint32_t pos = 0;  // the next byte of the buffer to play or to record into
  std::int64_t heardFrames = 0;  // of the play: frames that have left the PCM
  pm::HWND playWindow = 0;
  std::uint16_t playNumber = 0;
  int volume = 100;
  int lastError = 0;  // errno of the failure a kNotifyError reported
  int openError = 0;  // errno of the last open that failed

  // Recording.
  bool recordStarted = false;
  pm::HWND recordWindow = 0;
  int gain = 100;
  int connector = 0;

  void Post(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    if (hwnd) pm::WinPostMsg(hwnd, msg, mp1, mp2);
  }
  // The command picks both the window and the user code. The first parameter holds user code and
  // result, the second command and play number, high half first.
  void PostDone(std::uint16_t code, std::uint16_t command) {
    bool record = command == kCmdRecord;
    Post(record ? recordWindow : playWindow, ids::MM_COMMAND_DONE,
         Halves(record ? kUserRecord : kUserPlay, code), Halves(command, playNumber));
  }
  void PostCue() {
    // Set even without a window to post to, so the cue counts as passed and is not tried again on
    // each turn of the loop.
    cueDone = true;
    Post(cueWindow, ids::MM_CUE_POINT, Halves(kUserPlay, playNumber), static_cast<pm::MPARAM>(cue));
  }

  // Ends whatever runs and joins the thread; the lock is given up meanwhile.
  void StopThread(std::unique_lock<std::mutex>& lk) {
    quit = true;
    cv.notify_all();
    lk.unlock();
    thread.Join();
    lk.lock();
    quit = false;
    threadAlive = false;
    mode = kIdle;
    paused = false;
    acquired = false;
  }
  // The thread that ended by itself (released, recording done) is joined before a new one.
  void JoinEnded(std::unique_lock<std::mutex>& lk) {
    if (!threadAlive && thread.Joinable()) {
      lk.unlock();
      thread.Join();
      lk.lock();
    }
  }
  int CloseLocked(std::unique_lock<std::mutex>& lk) {
    if (thread.Joinable()) StopThread(lk);
    id = 0;
    cue = -1;
    return 0;
  }
  void FreeLocked(std::unique_lock<std::mutex>& lk) {
    if (threadAlive) CloseLocked(lk);
    if (buffer) process::Memory().Free(buffer, bufferBytes);
    buffer = nullptr;
    source = sample::SampleBuffer{};
    bufferBytes = 0;
    hasSource = false;
    recordStarted = false;
    header = AudioHeader{};
  }
  int AcquireLocked(std::unique_lock<std::mutex>& lk);
  void Convert(std::size_t firstFrame, std::size_t frames, std::uint8_t* out) const;
  void Run();
  void Play(std::unique_lock<std::mutex>& lk);
  void Record(std::unique_lock<std::mutex>& lk);
};

AudioDevice::AudioDevice() : s_(std::make_unique<State>()) {}

// The thread is joined first, because it calls into the library and uses the buffer that the next
// two steps release.
AudioDevice::~AudioDevice() {
  Close();
  Unbind();
  FreeBuffer();
}

AudioDevice& Device() {
  static AudioDevice device;
  return device;
}

// ---- The library ------------------------------------------------------------------------

void AudioDevice::SetLibraryName(const std::string& name) {
  // Takes effect at the next Bind that really loads; a library already bound stays until Unbind.
  std::lock_guard<std::mutex> g(g_nameMutex);
  g_libraryName = name;
}

int AudioDevice::Bind() {
  std::lock_guard<std::mutex> lk(s_->m);
  if (s_->library) return 0;
  std::string name;
  {
    std::lock_guard<std::mutex> g(g_nameMutex);
    name = g_libraryName;
  }
  s_->library = alsa::Load(name, s_->lib);
  return s_->library ? 0 : kErrNotBound;
}

int AudioDevice::Unbind() {
  std::unique_lock<std::mutex> lk(s_->m);
  if (!s_->library) return 1;
  // Joins the device thread before the entry points it calls are cleared and their code is
  // unmapped.
  s_->CloseLocked(lk);
  alsa::Unload(s_->library, s_->lib);
  s_->library = nullptr;
  return 0;
}

bool AudioDevice::Bound() const {
  std::lock_guard<std::mutex> lk(s_->m);
  return s_->library != nullptr;
}

int AudioDevice::CheckFormat(const std::string& deviceName, int bits, int rate, int channels,
                             bool record) {
  // The entry points stay put while bound; the check runs without the device lock, so a
  // device thread that is playing is not held up by a slow open.
  alsa::Library lib;
  {
    std::lock_guard<std::mutex> lk(s_->m);
    if (!s_->library) return kFormatNoDevice;
    lib = s_->lib;
  }
  int err = 0;
  int r = alsa::Check(lib, PcmName(deviceName), bits, rate, channels, record, &err);
  if (r == kFormatNoDevice) {
    std::lock_guard<std::mutex> lk(s_->m);
    s_->openError = err;
  }
  return r;
}

// ---- Playback ---------------------------------------------------------------------------

int AudioDevice::Prepare(const sample::SampleBuffer& source, std::int32_t start,
                         std::int32_t end, int channel, bool play16as8) {
  std::unique_lock<std::mutex> lk(s_->m);
  s_->FreeLocked(lk);
  const int size = source.format.size;
  const int channels = source.format.channels;
  if (!source.HasData() || source.count <= 0 || (size != 8 && size != 16) || channels < 1) return 1;
  if (channel < 0 || channel > channels) return 1;
  if (channel == 0 && channels != 1 && channels != 2 && channels != 4) return 1;
  if (start < 0 || end > source.Frames() || start >= end) return 1;

  const int bits = (size == 8 || play16as8) ? 8 : 16;
  const int outChannels = channel ? 1 : channels;
  const std::size_t frames = static_cast<std::size_t>(end - start);
  const std::size_t bytes = frames * outChannels * (bits / 8);
  if (bytes > UINT32_MAX) return 1;

  AudioHeader h;
  h.contentType = ContentType(source.format.rate);
  h.channels = static_cast<std::uint16_t>(outChannels);
  h.samplesPerSec = static_cast<std::uint32_t>(source.format.rate);
  h.avgBytesPerSec = static_cast<std::uint32_t>(
      static_cast<std::int64_t>(channels) * bits * source.format.rate / 8);
  h.blockAlign = static_cast<std::uint16_t>(bits * channels / 8);
  h.bitsPerSample = static_cast<std::uint16_t>(bits);
  h.lengthMs = source.format.rate > 0
                   ? static_cast<std::uint32_t>(frames * 1000.0 / source.format.rate)
                   : 0;
  h.lengthBytes = static_cast<std::uint32_t>(bytes);

  // The block is never written once shared: the device thread converts from it one period
  // at a time, so nothing is copied up front.
  s_->source = source;
  s_->sourceStart = start;
  s_->sourceChannel = channel;
  s_->bufferBytes = bytes;
  s_->header = h;
  s_->hasSource = true;
  lk.unlock();
  process::ProgressTicker(1).Finish();
  return 0;
}

int AudioDevice::OpenForPlayback(pm::HWND callback, const std::string& deviceName, bool) {
  std::unique_lock<std::mutex> lk(s_->m);
  if (s_->id) s_->CloseLocked(lk);
  if (!s_->library) return kErrNotBound;
  if (!s_->hasSource || !s_->source.HasData()) return 1;  // nothing to play (or a recording)
  alsa::Config cfg{s_->header.bitsPerSample, s_->header.channels,
                   static_cast<int>(s_->header.samplesPerSec)};
  std::string name = PcmName(deviceName);
  // The probe runs without the device lock (the entry points stay put while bound): an open
  // that is slow or stuck holds up no other operation meanwhile.
  const alsa::Library lib = s_->lib;
  lk.unlock();
  alsa::Pcm probe;
  int r = alsa::Open(lib, name, false, cfg, probe);
  const int err = probe.error;
  alsa::Close(lib, probe);
  lk.lock();
  if (r != 0 && r != kErrDeviceBusy) {
    s_->openError = err;
    return r;
  }
  // Another open, or the source going, while the lock was given up.
  if (s_->id || !s_->hasSource || !s_->source.HasData()) return 1;
  s_->pcmName = name;
  s_->cfg = cfg;
  s_->id = ++s_->lastId ? s_->lastId : ++s_->lastId;
  s_->openDone = true;
  s_->cue = static_cast<std::int64_t>(s_->header.lengthBytes) - 1;
  s_->cueWindow = callback;
  s_->pos = 0;
  return 0;
}

int AudioDevice::State::AcquireLocked(std::unique_lock<std::mutex>& lk) {
  if (!library) return kErrNotBound;
  if (!id) return kErrNoDevice;
  if (threadAlive) {
    acquired = true;
    return 0;
  }
  JoinEnded(lk);
  int r = alsa::Open(lib, pcmName, mode == kRecord, cfg, pcm);
  if (r != 0) {
    openError = pcm.error;
    pcm = alsa::Pcm{};
    return r;
  }
  quit = false;
  threadAlive = true;
  acquired = true;
  if (!thread.Start([this] { Run(); })) {
    alsa::Close(lib, pcm);
    threadAlive = acquired = false;
    return kErrCannotOpen;
  }
  return 0;
}

int AudioDevice::Acquire(bool) {
  std::unique_lock<std::mutex> lk(s_->m);
  return s_->AcquireLocked(lk);
}

int AudioDevice::Release() {
  std::lock_guard<std::mutex> lk(s_->m);
  if (!s_->id) return kErrNoDevice;
  // Does not wait or cut anything short: the thread sees this once it has no play to do, then
  // returns and closes the PCM.
  s_->acquired = false;
  s_->cv.notify_all();
  return 0;
}

int AudioDevice::PlayFromStart(pm::HWND callback, int volume) {
  std::unique_lock<std::mutex> lk(s_->m);
  if (!s_->hasSource || !s_->source.HasData()) return 1;
  s_->volume = std::clamp(volume, 0, 100);
  if (int r = s_->AcquireLocked(lk); r != 0) return r;
  s_->pos = 0;
  s_->heardFrames = 0;
  s_->restart = true;
  s_->cueDone = false;
  s_->mode = State::kPlay;
  s_->paused = false;
  s_->playWindow = callback;
  ++s_->playNumber;
  s_->cv.notify_all();
  return 0;
}

int AudioDevice::Stop() {
  std::lock_guard<std::mutex> lk(s_->m);
  if (!s_->hasSource) return 1;
  // Posted before mode changes, because mode tells which command is being aborted. An idle device
  // posts nothing.
  if (s_->mode == State::kPlay) s_->PostDone(kNotifyAborted, kCmdPlay);
  if (s_->mode == State::kRecord) s_->PostDone(kNotifyAborted, kCmdRecord);
  s_->mode = State::kIdle;
  s_->paused = false;
  s_->cv.notify_all();
  return 0;
}

int AudioDevice::Pause() {
  std::lock_guard<std::mutex> lk(s_->m);
  if (!s_->hasSource) return 1;
  // A pause on an idle device is ignored and does not hold back a later play.
  if (s_->mode != State::kIdle) s_->paused = true;
  s_->cv.notify_all();
  return 0;
}

int AudioDevice::Resume() {
  std::lock_guard<std::mutex> lk(s_->m);
  if (!s_->hasSource) return 1;
  s_->paused = false;
  s_->cv.notify_all();
  return 0;
}

int AudioDevice::SetVolume(int volume) {
  std::lock_guard<std::mutex> lk(s_->m);
  // No wake-up is needed, since the loop picks the value up with the next period it writes.
  s_->volume = std::clamp(volume, 0, 100);
  return 0;
}

// ---- Recording --------------------------------------------------------------------------

int AudioDevice::StartRecording(pm::HWND callback, std::int32_t limitFrames, int connector,
                                const sample::SampleFormat& target, int gain,
                                const std::string& deviceName, bool monitor) {
  std::unique_lock<std::mutex> lk(s_->m);
  if (target.rate <= 0 || limitFrames <= 0 || target.channels < 1) return 1;
  // The old buffer goes before the library and connector are checked, so those failures leave the
  // device without one.
  s_->FreeLocked(lk);
  if (s_->id) s_->CloseLocked(lk);
  if (!s_->library) return kErrNotBound;
  if (connector != kConnectorMic && connector != kConnectorLine && connector != kConnectorCd)
    return kErrConnector;
  const int bits = target.size == 8 ? 8 : 16;
  // What a sample can hold: its value count is 32 bits.
  const std::size_t values = static_cast<std::size_t>(limitFrames) * static_cast<std::size_t>(target.channels);
  // Example: for stereo the limit is 1073741823 frames. The product is formed in size_t, ahead of
  // this comparison.
  if (values > static_cast<std::size_t>(INT32_MAX)) return 1;
  const std::size_t bytes = values * (bits / 8);
  auto* block = static_cast<std::uint8_t*>(process::Memory().Allocate(bytes));
  if (!block) return 1;
  s_->buffer = block;
  s_->bufferBytes = bytes;
  s_->hasSource = true;

  s_->pcmName = PcmName(deviceName);
  s_->cfg = alsa::Config{bits, target.channels, target.rate};
  s_->id = ++s_->lastId ? s_->lastId : ++s_->lastId;
  // Has to come before AcquireLocked, which opens the capture side for this mode, and before Run,
  // which picks its loop by it.
  s_->mode = State::kRecord;
  s_->pos = 0;
  s_->paused = false;
  s_->recordWindow = callback;
  s_->gain = std::clamp(gain, 0, 100);
  s_->connector = connector;
  // Hearing the input is optional: when the playback side does not open, the recording goes on
  // without it.
  if (monitor && alsa::Open(s_->lib, s_->pcmName, false, s_->cfg, s_->monitor) != 0)
    s_->monitor = alsa::Pcm{};
  int r = s_->AcquireLocked(lk);
  if (r != 0) {
    // No thread took over the monitor PCM, so it is closed here; the id and the buffer are given
    // back as well.
    alsa::Close(s_->lib, s_->monitor);
    s_->mode = State::kIdle;
    s_->id = 0;
    s_->FreeLocked(lk);
    return r;
  }
  // The thread ends with the recording; Finish recording takes what it left.
  s_->acquired = false;
  s_->recordStarted = true;
  return 0;
}

// Ends the recording whether or not stop is set; the flag decides if one still running is reported
// as aborted. Fills data and count of the target but not its format, which is the caller's to set.
// An empty recording or a failed allocation gives no data and still returns 0.
int AudioDevice::FinishRecording(sample::SampleBuffer& target, bool stop) {
  std::unique_lock<std::mutex> lk(s_->m);
  if (!s_->recordStarted) return 1;
  if (stop && s_->mode == State::kRecord) s_->PostDone(kNotifyAborted, kCmdRecord);
  s_->mode = State::kIdle;
  // Joins the thread, after which pos and the buffer no longer change.
  s_->CloseLocked(lk);
  const std::size_t bytes = s_->pos;
  const bool eight = s_->cfg.bits == 8;
  const std::size_t count = eight ? bytes : bytes / 2;
  sample::Values v = count ? sample::Values::Allocate(count) : sample::Values();
  if (v.size() == count && count) {
    std::int16_t* dst = v.Mutable();
    if (eight) {
      // Puts unsigned bytes back on the 16-bit scale: 0 becomes -32768, 128 becomes 0 and 255
      // becomes 32512.
      for (std::size_t i = 0; i < count; ++i) dst[i] = static_cast<std::int16_t>(s_->buffer[i] * 256 - 32768);
    } else {
      std::memcpy(dst, s_->buffer, count * 2);
    }
    target.data = std::move(v);
    // Counts values, not frames: one second of 44100 Hz stereo is 88200.
    target.count = static_cast<std::int32_t>(count);
  } else {
    target.data = nullptr;
    target.count = 0;
  }
  // Clears recordStarted too, so a second call returns 1.
  s_->FreeLocked(lk);
  return 0;
}

// ---- Ending -----------------------------------------------------------------------------

int AudioDevice::Close() {
  std::unique_lock<std::mutex> lk(s_->m);
  return s_->CloseLocked(lk);
}

void AudioDevice::FreeBuffer() {
  std::unique_lock<std::mutex> lk(s_->m);
  s_->FreeLocked(lk);
}

// ---- State ------------------------------------------------------------------------------

bool AudioDevice::HasSource() const {
  std::lock_guard<std::mutex> lk(s_->m);
  return s_->hasSource;
}
AudioHeader AudioDevice::Header() const {
  std::lock_guard<std::mutex> lk(s_->m);
  return s_->header;
}
std::uint16_t AudioDevice::DeviceId() const {
  std::lock_guard<std::mutex> lk(s_->m);
  return s_->id;
}
bool AudioDevice::OpenDone() const {
  std::lock_guard<std::mutex> lk(s_->m);
  return s_->openDone;
}
std::int64_t AudioDevice::CuePoint() const {
  std::lock_guard<std::mutex> lk(s_->m);
  return s_->cue;
}
std::uint32_t AudioDevice::Position() const {
  std::lock_guard<std::mutex> lk(s_->m);
  return s_->pos;
}
std::int64_t AudioDevice::FramesPlayed() const {
  std::lock_guard<std::mutex> lk(s_->m);
  return s_->mode == State::kPlay ? s_->heardFrames : -1;
}
bool AudioDevice::Playing() const {
  std::lock_guard<std::mutex> lk(s_->m);
  return s_->mode == State::kPlay;
}
bool AudioDevice::Recording() const {
  std::lock_guard<std::mutex> lk(s_->m);
  return s_->mode == State::kRecord;
}
bool AudioDevice::Paused() const {
  std::lock_guard<std::mutex> lk(s_->m);
  return s_->paused && s_->mode != State::kIdle;
}
int AudioDevice::OpenError() const {
  std::lock_guard<std::mutex> lk(s_->m);
  return s_->openError;
}
std::vector<std::string> AudioDevice::PcmNames() const {
  alsa::Library lib;
  {
    std::lock_guard<std::mutex> lk(s_->m);
    if (!s_->library) return {};
    lib = s_->lib;
  }
  return alsa::PcmNames(lib);
}
int AudioDevice::LastError() const {
  std::lock_guard<std::mutex> lk(s_->m);
  return s_->lastError;
}
std::uint16_t AudioDevice::PlayNumber() const {
  std::lock_guard<std::mutex> lk(s_->m);
  return s_->playNumber;
}
std::int64_t AudioDevice::ThreadCpuNanoseconds() const {
  std::lock_guard<std::mutex> lk(s_->m);
  if (!s_->thread.Joinable()) return 0;
  clockid_t cid;
  if (pthread_getcpuclockid(s_->thread.NativeHandle(), &cid) != 0) return 0;
  timespec ts{};
  if (clock_gettime(cid, &ts) != 0) return 0;
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// ---- The device thread ------------------------------------------------------------------

// Frames [firstFrame, firstFrame + frames) of what plays, in the device's format: 8 bits as
// the high byte with its top bit inverted, 16 bits copied, one channel or all.
void AudioDevice::State::Convert(std::size_t firstFrame, std::size_t frames, std::uint8_t* out) const {
  const int channels = source.format.channels;
  const std::size_t step = sourceChannel ? channels : 1;
  const std::size_t values = frames * (sourceChannel ? 1 : channels);
  const std::int16_t* src = source.data.get() +
                            (static_cast<std::size_t>(sourceStart) + firstFrame) * channels +
                            (sourceChannel ? sourceChannel - 1 : 0);
  if (cfg.bits == 16 && step == 1) {
    std::memcpy(out, src, values * 2);
  } else if (cfg.bits == 16) {
    auto* dst = reinterpret_cast<std::int16_t*>(out);
    for (std::size_t i = 0; i < values; ++i) dst[i] = src[i * step];
  } else {
    for (std::size_t i = 0; i < values; ++i)
      out[i] = static_cast<std::uint8_t>((src[i * step] >> 8) ^ 0x80);
  }
}

void AudioDevice::State::Run() {
  // The loop is chosen once, so one thread either plays or records for its whole life. A thread
  // acquired while idle takes the playback loop and waits there for a play.
  std::unique_lock<std::mutex> lk(m);
  if (mode == kRecord) Record(lk);
  else Play(lk);
  alsa::Close(lib, pcm);
  alsa::Close(lib, monitor);
  // Cleared under the lock after both PCMs are closed, so whoever sees it false finds the device
  // given back.
  threadAlive = false;
  mode = kIdle;
}

// A device that takes no time to play or record (null, a file) is paced by the clock, so
// that playing and recording take their real time everywhere; a sound card paces itself.
void AudioDevice::State::Play(std::unique_lock<std::mutex>& lk) {
  const int frameBytes = cfg.FrameBytes();
  const long rate = cfg.rate;
  const auto periodTime = std::chrono::microseconds(pcm.periodFrames * 1000000 / rate);
  const int periodMs = std::max(1, static_cast<int>(pcm.periodFrames * 1000 / rate));
  std::vector<std::uint8_t> scratch(pcm.periodFrames * frameBytes);

  bool running = false;    // prepared, with data queued since
  bool paceKnown = false;  // whether the device keeps time was seen at the first write
  bool byClock = false;
  Clock::time_point t0{}, lastProgress{};
  std::uint64_t written = 0;  // frames since the PCM was prepared
  std::uint32_t runStart = 0;  // the byte those frames started at
  // A pause holds what is queued: the clock stands still, or the PCM pauses. Only a PCM
  // that cannot pause drops its queue and goes back to what was heard.
  enum { kNotHeld, kClockHeld, kPcmHeld } hold = kNotHeld;
  Clock::time_point heldAt{};

  auto queued = [&]() -> std::uint64_t {
    if (!running || written == 0) return 0;
    if (byClock) {
      Clock::time_point now = hold == kClockHeld ? heldAt : Clock::now();
      auto elapsed = std::chrono::duration<double>(now - t0).count() * rate;
      return elapsed >= static_cast<double>(written) ? 0 : written - static_cast<std::uint64_t>(elapsed);
    }
    snd_pcm_sframes_t d = 0;
    if (lib.snd_pcm_delay(pcm.pcm, &d) < 0 || d < 0) return 0;
    return std::min<std::uint64_t>(static_cast<std::uint64_t>(d), written);
  };
  auto heard = [&] { return runStart + static_cast<std::uint32_t>((written - queued()) * frameBytes); };
  auto halt = [&] {  // drops what is queued; pos goes back to what was heard
    if (!running) return;
    if (!restart) pos = std::min<std::uint32_t>(heard(), static_cast<std::uint32_t>(bufferBytes));
    lib.snd_pcm_drop(pcm.pcm);
    running = false;
    hold = kNotHeld;
  };

  while (!quit) {
    if (mode != kPlay || restart) {
      halt();
      restart = false;
      if (mode == kPlay) continue;
      if (!acquired) return;  // released: the PCM goes back
      cv.wait(lk);
      continue;
    }
    if (paused) {
      if (running && hold == kNotHeld) {
        if (byClock) {
          hold = kClockHeld;
          heldAt = Clock::now();
        } else if (lib.snd_pcm_pause(pcm.pcm, 1) == 0) {
          hold = kPcmHeld;
        } else {
          halt();
        }
      }
      cv.wait(lk);
      continue;
    }
    if (hold == kClockHeld) t0 += Clock::now() - heldAt;
    if (hold == kPcmHeld && lib.snd_pcm_pause(pcm.pcm, 0) < 0) halt();
    hold = kNotHeld;
    if (!running) {
      if (int err = lib.snd_pcm_prepare(pcm.pcm); err < 0) {
        mode = kIdle;
        lastError = -err;
        PostDone(kNotifyError, kCmdPlay);
        continue;
      }
      running = true;
      written = 0;
      runStart = pos;
      paceKnown = false;
      lastProgress = Clock::now();
    }
    const std::uint32_t at = heard();
    heardFrames = at / frameBytes;
    if (cue >= 0 && !cueDone && at > cue) PostCue();

    if (pos >= bufferBytes) {
      // All written: the play ends when the last frame has been heard.
      std::uint64_t q = queued();
      if (q > 0 && Clock::now() - lastProgress < kStallLimit + periodTime * 8) {
        auto wait = std::chrono::microseconds(static_cast<std::int64_t>(q) * 1000000 / rate);
        cv.wait_for(lk, std::min<std::chrono::microseconds>(wait + std::chrono::microseconds(500), periodTime));
        continue;
      }
      lib.snd_pcm_drop(pcm.pcm);
      running = false;
      if (cue >= 0 && !cueDone) PostCue();
      mode = kIdle;
      PostDone(kNotifySuccessful, kCmdPlay);
      continue;
    }

    const std::size_t left = (bufferBytes - pos) / frameBytes;
    const std::size_t frames = std::min<std::size_t>(pcm.periodFrames, left);
    if (frames == 0) {  // a torn last frame
      pos = static_cast<std::uint32_t>(bufferBytes);
      continue;
    }
    // Room for the period?
    if (byClock) {
      std::uint64_t q = queued();
      if (q + frames > pcm.bufferFrames) {
        auto wait = std::chrono::microseconds(
            static_cast<std::int64_t>(q + frames - pcm.bufferFrames) * 1000000 / rate);
        cv.wait_for(lk, wait);
        continue;
      }
    } else if (paceKnown) {
      snd_pcm_sframes_t avail = lib.snd_pcm_avail_update(pcm.pcm);
      if (avail >= 0 && static_cast<std::size_t>(avail) < frames) {
        if (Clock::now() - lastProgress > kStallLimit) {
          halt();
          mode = kIdle;
          lastError = ETIMEDOUT;
          PostDone(kNotifyError, kCmdPlay);
          continue;
        }
        lk.unlock();
        lib.snd_pcm_wait(pcm.pcm, periodMs);
        lk.lock();
        continue;
      }
    }
    const std::size_t bytes = frames * frameBytes;
    Convert(pos / frameBytes, frames, scratch.data());
    Scale(scratch.data(), bytes, cfg.bits, volume);
    lk.unlock();
    snd_pcm_sframes_t n = lib.snd_pcm_writei(pcm.pcm, scratch.data(), frames);
    if (n == -EPIPE || n == -ESTRPIPE) {
      // An underrun (or a suspend): prepare again and write the period anew.
      n = lib.snd_pcm_recover(pcm.pcm, static_cast<int>(n), 1) < 0 ? n : 0;
    }
    lk.lock();
    if (n == -EAGAIN) n = 0;
    if (n < 0) {
      halt();
      mode = kIdle;
      lastError = static_cast<int>(-n);
      PostDone(kNotifyError, kCmdPlay);
      continue;
    }
    if (n == 0) {
      if (Clock::now() - lastProgress > kStallLimit) {
        halt();
        mode = kIdle;
        lastError = ETIMEDOUT;
        PostDone(kNotifyError, kCmdPlay);
      } else if (!byClock) {
        lk.unlock();
        lib.snd_pcm_wait(pcm.pcm, periodMs);
        lk.lock();
      }
      continue;
    }
    if (!paceKnown) {
      // A device that keeps time holds what was written; one that swallows it at once is
      // paced by the clock from here on.
      snd_pcm_sframes_t d = 0;
      byClock = lib.snd_pcm_delay(pcm.pcm, &d) < 0 || d < n / 2;
      paceKnown = true;
      t0 = Clock::now();
    }
    written += static_cast<std::uint64_t>(n);
    lastProgress = Clock::now();
    if (!restart) pos += static_cast<std::uint32_t>(n * frameBytes);
  }
  halt();
}

void AudioDevice::State::Record(std::unique_lock<std::mutex>& lk) {
  const int frameBytes = cfg.FrameBytes();
  const long rate = cfg.rate;
  const int periodMs = std::max(1, static_cast<int>(pcm.periodFrames * 1000 / rate));
  const auto periodTime = std::chrono::microseconds(pcm.periodFrames * 1000000 / rate);
  std::vector<std::uint8_t> scratch(pcm.periodFrames * frameBytes);
  std::vector<std::uint8_t> echo;

  bool running = false;
  bool paceKnown = false;
  bool byClock = false;
  Clock::time_point t0{}, lastProgress{};
  std::uint64_t got = 0;  // frames read since the PCM was started

  auto ended = [&](std::uint16_t code) {
    lib.snd_pcm_drop(pcm.pcm);
    running = false;
    mode = kIdle;
    PostDone(code, kCmdRecord);
  };

  while (!quit) {
    if (mode != kRecord || paused) {
      if (running) {
        lib.snd_pcm_drop(pcm.pcm);
        running = false;
      }
      if (mode == kIdle) return;
      cv.wait(lk);
      continue;
    }
    if (!running) {
      if (int err = lib.snd_pcm_prepare(pcm.pcm); err < 0 || (err = lib.snd_pcm_start(pcm.pcm)) < 0) {
        lastError = -err;
        ended(kNotifyError);
        continue;
      }
      if (monitor.pcm) lib.snd_pcm_prepare(monitor.pcm);
      running = true;
      got = 0;
      paceKnown = false;
      t0 = lastProgress = Clock::now();
    }
    if (pos >= bufferBytes) {
      ended(kNotifySuccessful);
      continue;
    }
    const std::size_t frames =
        std::min<std::size_t>(pcm.periodFrames, (bufferBytes - pos) / frameBytes);
    if (frames == 0) {
      ended(kNotifySuccessful);
      continue;
    }
    if (byClock) {
      auto due = t0 + std::chrono::microseconds(static_cast<std::int64_t>(got + frames) * 1000000 / rate);
      if (Clock::now() < due) {
        cv.wait_until(lk, due);
        continue;
      }
    }
    lk.unlock();
    snd_pcm_sframes_t n = lib.snd_pcm_readi(pcm.pcm, scratch.data(), frames);
    if (n == -EAGAIN) {
      lib.snd_pcm_wait(pcm.pcm, periodMs);
    } else if (n == -EPIPE || n == -ESTRPIPE) {
      // An overrun: what was lost is lost; go on recording.
      n = lib.snd_pcm_recover(pcm.pcm, static_cast<int>(n), 1) < 0 ? n : -EAGAIN;
      if (n == -EAGAIN) lib.snd_pcm_start(pcm.pcm);
    }
    lk.lock();
    if (n == -EAGAIN || n == 0) {
      if (Clock::now() - lastProgress > kStallLimit) ended(kNotifyInputEnded);
      continue;
    }
    if (n < 0) {
      // The device failed (not an input that merely stopped delivering).
      lastError = static_cast<int>(-n);
      ended(kNotifyError);
      continue;
    }
    if (!paceKnown) {
      // Real input arrives in real time; a whole period at once is a file or silence.
      byClock = n == static_cast<snd_pcm_sframes_t>(frames) && Clock::now() - t0 < periodTime / 2;
      paceKnown = true;
    }
    got += static_cast<std::uint64_t>(n);
    lastProgress = Clock::now();
    const std::size_t bytes = static_cast<std::size_t>(n) * frameBytes;
    Scale(scratch.data(), bytes, cfg.bits, gain);
    if (mode != kRecord) continue;  // stopped while reading: the period is dropped
    std::memcpy(buffer + pos, scratch.data(), bytes);
    pos += static_cast<std::uint32_t>(bytes);
    if (monitor.pcm) {
      echo.assign(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(bytes));
      Scale(echo.data(), bytes, cfg.bits, volume);
      snd_pcm_sframes_t w = lib.snd_pcm_writei(monitor.pcm, echo.data(), static_cast<snd_pcm_uframes_t>(n));
      if (w == -EPIPE || w == -ESTRPIPE) lib.snd_pcm_recover(monitor.pcm, static_cast<int>(w), 1);
    }
  }
  if (running) lib.snd_pcm_drop(pcm.pcm);
}

// ---- The transfer -----------------------------------------------------------------------

Transfer::~Transfer() { Stop(); }

bool Transfer::Start(AudioDevice& device, pm::HWND notify, pm::ULONG doneMsg,
                     sample::SampleBuffer source, std::int32_t start, std::int32_t end,
                     int channel, bool play16as8) {
  // An earlier transfer is stopped and joined first, so one runs at a time. The source is moved
  // into the new thread's function, but the device is held by reference and has to outlive the
  // thread.
  Stop();
  return thread_.Start([&device, notify, doneMsg, source = std::move(source), start, end,
                        channel, play16as8] {
    if (!process::Lock().Acquire()) return;  // stopped while it waited
    int r = device.Prepare(source, start, end, channel, play16as8);
    // Read before the result is posted: a stopped transfer sends no completion message. Otherwise
    // the last parameter is 0 for success and 1 for failure.
    bool stopped = os::StopRequested();
    process::Lock().Release();
    if (!stopped) pm::WinPostMsg(notify, doneMsg, 0, r == 0 ? 0 : 1);
  });
}

bool Transfer::Stop() {
  // Asked before the join, after which the answer would be false. It decides the return value and
  // whether a closing progress of 100 is sent.
  bool running = thread_.Running();
  thread_.RequestStop();
  thread_.Join();
  if (running) process::DeliverProgress(process::ProgressMode::Post, 100);
  return running;
}

bool Transfer::Running() const { return thread_.Running(); }

}  // namespace audio
