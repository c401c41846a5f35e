// A stand-in for libasound whose one device keeps time like a sound card: what is written
// drains at the rate, a full buffer refuses more, a recording delivers frames as time
// passes, and the PCM can pause. The device tests load it in place of the real library to
// run the paths a desktop takes (the file plugin over null takes no time at all).
//
// PCM names: "card" plays and records; "busy" is held by another program; "stuck" opens
// but never takes nor gives a frame; anything else does not exist.
#include <alsa/asoundlib.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

// snd_pcm_hw_params_any copies these defaults back in. The two frame counts stay 0 until
// snd_pcm_hw_params works them out from the rate and the two times.
struct _snd_pcm_hw_params {
  snd_pcm_format_t format = SND_PCM_FORMAT_S16;
  unsigned channels = 2, rate = 44100, periodUs = 25000, bufferUs = 100000;
  snd_pcm_uframes_t period = 0, buffer = 0;
};
struct _snd_pcm_sw_params {
  snd_pcm_uframes_t start = 1;
};

// Both positions count frames, not bytes. In a playback hwPos follows appl, and the gap is what is
// still queued; in a recording hwPos leads, and the gap is what waits to be read.
struct _snd_pcm {
  std::string name;
  snd_pcm_stream_t stream = SND_PCM_STREAM_PLAYBACK;
  _snd_pcm_hw_params hw;
  snd_pcm_uframes_t startThreshold = 1;
  snd_pcm_state_t state = SND_PCM_STATE_OPEN;
  Clock::time_point t0;
  std::uint64_t base = 0;  // frames the device had passed when the clock was last set
  std::uint64_t appl = 0;  // frames written or read since prepare
  std::uint64_t hwPos = 0;
  // Bytes of one sample times the channels: 16-bit stereo gives 2 * 2 = 4.
  std::size_t FrameBytes() const { return (hw.format == SND_PCM_FORMAT_U8 ? 1 : 2) * hw.channels; }
  bool Stuck() const { return name == "stuck"; }
};

namespace {
// Guards the two counters below, which every open PCM shares. The fields of a PCM are not under
// it.
std::mutex g_m;
std::vector<unsigned char> g_played;
std::uint64_t g_recorded = 0;  // frames delivered by recordings so far

// Where the device is now; a playback that has played everything runs dry (an xrun).
void Update(snd_pcm_t* p) {
  // Only a running PCM moves, so a paused one keeps its place. "stuck" stays at 0 and therefore
  // never runs dry either.
  if (p->state != SND_PCM_STATE_RUNNING || p->Stuck()) return;
  auto elapsed = std::chrono::duration<double>(Clock::now() - p->t0).count();
  // Worked out afresh from base and t0, not added up call by call, so cut-off fractions do not
  // pile up. At 8000 Hz, a quarter second after base 1000 gives 3000.
  p->hwPos = p->base + static_cast<std::uint64_t>(elapsed * p->hw.rate);
  if (p->stream == SND_PCM_STREAM_PLAYBACK && p->hwPos >= p->appl) {
    // The device cannot have played frames nobody wrote, so the position is held at appl.
    p->hwPos = p->appl;
    p->state = SND_PCM_STATE_XRUN;
  }
  // More unread frames than the buffer holds means the recording overran. The subtraction is
  // unsigned and relies on reads never passing hwPos.
  if (p->stream == SND_PCM_STREAM_CAPTURE && p->hwPos - p->appl > p->hw.buffer)
    p->state = SND_PCM_STATE_XRUN;
}

// Starts and resumes alike: the current position becomes the base and the clock begins again, so
// time spent stopped or paused moves nothing.
void Run(snd_pcm_t* p) {
  p->state = SND_PCM_STATE_RUNNING;
  p->t0 = Clock::now();
  p->base = p->hwPos;
}

// Free room for a playback, frames waiting for a recording, or -EPIPE after an xrun. With a buffer
// of 800, 1000 written and 400 played, the room is 800 - 600 = 200.
snd_pcm_sframes_t Avail(snd_pcm_t* p) {
  Update(p);
  if (p->state == SND_PCM_STATE_XRUN) return -EPIPE;
  if (p->stream == SND_PCM_STREAM_PLAYBACK)
    return p->Stuck() ? 0 : static_cast<snd_pcm_sframes_t>(p->hw.buffer - (p->appl - p->hwPos));
  return p->Stuck() ? 0 : static_cast<snd_pcm_sframes_t>(p->hwPos - p->appl);
}
}  // namespace

extern "C" {

// For the tests: every byte played since the last reset.
__attribute__((visibility("default"))) std::size_t fake_asound_played(unsigned char* out,
                                                                      std::size_t max) {
  std::lock_guard<std::mutex> g(g_m);
  std::size_t n = std::min(max, g_played.size());
  if (out && n) std::memcpy(out, g_played.data(), n);
  // The full size comes back even when max cut the copy short, so a caller can pass null first to
  // learn how much there is.
  return g_played.size();
}
__attribute__((visibility("default"))) void fake_asound_reset() {
  std::lock_guard<std::mutex> g(g_m);
  g_played.clear();
  g_recorded = 0;
}

int snd_lib_error_set_handler(snd_lib_error_handler_t) { return 0; }

int snd_pcm_open(snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream, int) {
  std::string n = name;
  // Refusals come before the allocation, so on failure *pcm is left as it was and there is nothing
  // to close.
  if (n == "busy") return -EBUSY;
  if (n != "card" && n != "stuck") return -ENOENT;
  auto* p = new _snd_pcm;
  p->name = n;
  p->stream = stream;
  *pcm = p;
  return 0;
}
int snd_pcm_close(snd_pcm_t* pcm) {
  delete pcm;
  return 0;
}

int snd_pcm_hw_params_malloc(snd_pcm_hw_params_t** p) {
  *p = new _snd_pcm_hw_params;
  return 0;
}
void snd_pcm_hw_params_free(snd_pcm_hw_params_t* p) { delete p; }
int snd_pcm_hw_params_any(snd_pcm_t*, snd_pcm_hw_params_t* p) {
  *p = _snd_pcm_hw_params{};
  return 0;
}
int snd_pcm_hw_params_set_access(snd_pcm_t*, snd_pcm_hw_params_t*, snd_pcm_access_t a) {
  return a == SND_PCM_ACCESS_RW_INTERLEAVED ? 0 : -EINVAL;
}
int snd_pcm_hw_params_test_format(snd_pcm_t*, snd_pcm_hw_params_t*, snd_pcm_format_t f) {
  return f == SND_PCM_FORMAT_U8 || f == SND_PCM_FORMAT_S16 ? 0 : -EINVAL;
}
int snd_pcm_hw_params_set_format(snd_pcm_t* pcm, snd_pcm_hw_params_t* p, snd_pcm_format_t f) {
  // The setters share their check with the matching test call, and a refused value leaves the
  // parameters unchanged.
  if (snd_pcm_hw_params_test_format(pcm, p, f) < 0) return -EINVAL;
  p->format = f;
  return 0;
}
int snd_pcm_hw_params_test_channels(snd_pcm_t*, snd_pcm_hw_params_t*, unsigned int c) {
  return c >= 1 && c <= 8 ? 0 : -EINVAL;
}
int snd_pcm_hw_params_set_channels(snd_pcm_t* pcm, snd_pcm_hw_params_t* p, unsigned int c) {
  if (snd_pcm_hw_params_test_channels(pcm, p, c) < 0) return -EINVAL;
  p->channels = c;
  return 0;
}
int snd_pcm_hw_params_test_rate(snd_pcm_t*, snd_pcm_hw_params_t*, unsigned int r, int) {
  return r >= 4000 && r <= 192000 ? 0 : -EINVAL;
}
int snd_pcm_hw_params_set_rate(snd_pcm_t* pcm, snd_pcm_hw_params_t* p, unsigned int r, int d) {
  if (snd_pcm_hw_params_test_rate(pcm, p, r, d) < 0) return -EINVAL;
  p->rate = r;
  return 0;
}
int snd_pcm_hw_params_set_period_time_near(snd_pcm_t*, snd_pcm_hw_params_t* p, unsigned int* us, int*) {
  // The wish is taken exactly and *us is not rewritten, so the caller reads back the time it asked
  // for.
  p->periodUs = *us;
  return 0;
}
int snd_pcm_hw_params_set_buffer_time_near(snd_pcm_t*, snd_pcm_hw_params_t* p, unsigned int* us, int*) {
  p->bufferUs = *us;
  return 0;
}
int snd_pcm_hw_params(snd_pcm_t* pcm, snd_pcm_hw_params_t* p) {
  // The product needs 64 bits: 192000 * 25000 is already 4.8 billion. Fractions are cut, so 44100
  // Hz and 25000 us give 1102 frames. The results go into p as well, where the size getters look
  // for them.
  p->period = static_cast<snd_pcm_uframes_t>(static_cast<std::uint64_t>(p->rate) * p->periodUs / 1000000);
  p->buffer = static_cast<snd_pcm_uframes_t>(static_cast<std::uint64_t>(p->rate) * p->bufferUs / 1000000);
  pcm->hw = *p;
  pcm->state = SND_PCM_STATE_PREPARED;
  return 0;
}
int snd_pcm_hw_params_get_period_size(const snd_pcm_hw_params_t* p, snd_pcm_uframes_t* v, int*) {
  *v = p->period;
  return 0;
}
int snd_pcm_hw_params_get_buffer_size(const snd_pcm_hw_params_t* p, snd_pcm_uframes_t* v) {
  *v = p->buffer;
  return 0;
}

int snd_pcm_sw_params_malloc(snd_pcm_sw_params_t** p) {
  *p = new _snd_pcm_sw_params;
  return 0;
}
void snd_pcm_sw_params_free(snd_pcm_sw_params_t* p) { delete p; }
int snd_pcm_sw_params_current(snd_pcm_t*, snd_pcm_sw_params_t*) { return 0; }
int snd_pcm_sw_params_set_start_threshold(snd_pcm_t*, snd_pcm_sw_params_t* p, snd_pcm_uframes_t v) {
  p->start = v;
  return 0;
}
int snd_pcm_sw_params_set_avail_min(snd_pcm_t*, snd_pcm_sw_params_t*, snd_pcm_uframes_t) { return 0; }
// A start threshold this large is not reached by a short playback, which leaves the start to
// snd_pcm_start.
int snd_pcm_sw_params_get_boundary(const snd_pcm_sw_params_t*, snd_pcm_uframes_t* v) {
  *v = 1u << 30;
  return 0;
}
int snd_pcm_sw_params_set_silence_threshold(snd_pcm_t*, snd_pcm_sw_params_t*, snd_pcm_uframes_t) { return 0; }
int snd_pcm_sw_params_set_silence_size(snd_pcm_t*, snd_pcm_sw_params_t*, snd_pcm_uframes_t) { return 0; }
int snd_pcm_sw_params(snd_pcm_t* pcm, snd_pcm_sw_params_t* p) {
  // The start threshold is the one software setting with an effect here; the other setters accept
  // their value and drop it.
  pcm->startThreshold = p->start;
  return 0;
}

snd_pcm_sframes_t snd_pcm_writei(snd_pcm_t* pcm, const void* buffer, snd_pcm_uframes_t size) {
  // An xrun passes this check on purpose: Avail then answers -EPIPE, which snd_pcm_recover can
  // handle, where -EBADFD would not be.
  if (pcm->state != SND_PCM_STATE_PREPARED && pcm->state != SND_PCM_STATE_RUNNING &&
      pcm->state != SND_PCM_STATE_XRUN)
    return -EBADFD;
  snd_pcm_sframes_t avail = Avail(pcm);
  if (avail < 0) return avail;
  // A write larger than the room is cut, not refused; the caller has to send the rest later.
  snd_pcm_uframes_t n = std::min<snd_pcm_uframes_t>(size, static_cast<snd_pcm_uframes_t>(avail));
  if (n == 0) return -EAGAIN;
  {
    std::lock_guard<std::mutex> g(g_m);
    auto* b = static_cast<const unsigned char*>(buffer);
    // Bytes are logged when they are accepted, not when their time comes, so a later drop does not
    // take them out.
    g_played.insert(g_played.end(), b, b + n * pcm->FrameBytes());
  }
  pcm->appl += n;
  // appl must be raised first, since it decides whether the threshold is met. With a threshold of
  // 400, two writes of 200 start the device on the second.
  if (pcm->state == SND_PCM_STATE_PREPARED && pcm->appl >= pcm->startThreshold) Run(pcm);
  return static_cast<snd_pcm_sframes_t>(n);
}

// A recording gets the frame count: value i of a 16-bit recording is i, of an 8-bit one i
// modulo 256 (all channels alike), counted over every recording since the last reset.
snd_pcm_sframes_t snd_pcm_readi(snd_pcm_t* pcm, void* buffer, snd_pcm_uframes_t size) {
  // Unlike a write, a read does not start the device: a prepared recording needs snd_pcm_start
  // first.
  if (pcm->state != SND_PCM_STATE_RUNNING && pcm->state != SND_PCM_STATE_XRUN) return -EBADFD;
  snd_pcm_sframes_t avail = Avail(pcm);
  if (avail < 0) return avail;
  snd_pcm_uframes_t n = std::min<snd_pcm_uframes_t>(size, static_cast<snd_pcm_uframes_t>(avail));
  if (n == 0) return -EAGAIN;
  std::lock_guard<std::mutex> g(g_m);
  // The counter moves once per frame, outside the channel loop, which is what makes the channels
  // of a frame alike.
  for (snd_pcm_uframes_t f = 0; f < n; ++f, ++g_recorded)
    for (unsigned c = 0; c < pcm->hw.channels; ++c) {
      if (pcm->hw.format == SND_PCM_FORMAT_U8) {
        static_cast<unsigned char*>(buffer)[f * pcm->hw.channels + c] = static_cast<unsigned char>(g_recorded);
      } else {
        static_cast<std::int16_t*>(buffer)[f * pcm->hw.channels + c] = static_cast<std::int16_t>(g_recorded);
      }
    }
  pcm->appl += n;
  return static_cast<snd_pcm_sframes_t>(n);
}

snd_pcm_sframes_t snd_pcm_avail_update(snd_pcm_t* pcm) { return Avail(pcm); }
int snd_pcm_delay(snd_pcm_t* pcm, snd_pcm_sframes_t* d) {
  Update(pcm);
  if (pcm->state == SND_PCM_STATE_XRUN) return -EPIPE;
  *d = static_cast<snd_pcm_sframes_t>(pcm->stream == SND_PCM_STREAM_PLAYBACK ? pcm->appl - pcm->hwPos
                                                                              : pcm->hwPos - pcm->appl);
  return 0;
}
// Returns 1 once a whole period is available, 0 when the time is up and a negative code on an
// xrun. A timeout of 0 returns 0 without looking.
int snd_pcm_wait(snd_pcm_t* pcm, int timeout) {
  auto end = Clock::now() + std::chrono::milliseconds(timeout);
  while (Clock::now() < end) {
    snd_pcm_sframes_t a = Avail(pcm);
    if (a < 0) return static_cast<int>(a);
    if (static_cast<snd_pcm_uframes_t>(a) >= pcm->hw.period) return 1;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return 0;
}
int snd_pcm_prepare(snd_pcm_t* pcm) {
  pcm->state = SND_PCM_STATE_PREPARED;
  // All three go back together. An old hwPos beside a fresh appl would count as an xrun at the
  // first update.
  pcm->appl = pcm->hwPos = pcm->base = 0;
  return 0;
}
int snd_pcm_start(snd_pcm_t* pcm) {
  if (pcm->state != SND_PCM_STATE_PREPARED) return -EBADFD;
  // A playback started with nothing written runs dry at the next update, because 0 played already
  // equals 0 written.
  Run(pcm);
  return 0;
}
int snd_pcm_drop(snd_pcm_t* pcm) {
  pcm->state = SND_PCM_STATE_SETUP;
  return 0;
}
int snd_pcm_pause(snd_pcm_t* pcm, int enable) {
  if (enable) {
    if (pcm->state != SND_PCM_STATE_RUNNING) return -EBADFD;
    // Brings hwPos up to this moment before it freezes. The update may find that the playback ran
    // dry, hence the second look at the state.
    Update(pcm);
    if (pcm->state != SND_PCM_STATE_RUNNING) return -EPIPE;
    pcm->state = SND_PCM_STATE_PAUSED;
    return 0;
  }
  if (pcm->state != SND_PCM_STATE_PAUSED) return -EBADFD;
  // Run counts on from the frozen position, so a pause of two seconds costs no frames.
  Run(pcm);
  return 0;
}
int snd_pcm_recover(snd_pcm_t* pcm, int err, int) {
  // Only an xrun or a suspend is cured by preparing again; other errors go back to the caller
  // unchanged.
  if (err != -EPIPE && err != -ESTRPIPE) return err;
  return snd_pcm_prepare(pcm);
}

}  // extern "C"
