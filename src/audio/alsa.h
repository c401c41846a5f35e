// libasound, loaded at run time: its entry points looked up by name, and the few PCM steps
// the device is made of. Only the declarations of <alsa/asoundlib.h> are used; the program
// does not link against the library, so it starts on a machine without it.
#pragma once
#include <alsa/asoundlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace audio::alsa {

// Each entry has the type of the library function of the same name.
#define VARNEK_ALSA_ENTRIES(X)                                                            \
  X(snd_pcm_open) X(snd_pcm_close) X(snd_pcm_hw_params_malloc)                         \
  X(snd_pcm_hw_params_free) X(snd_pcm_hw_params_any) X(snd_pcm_hw_params_set_access)   \
  X(snd_pcm_hw_params_test_format) X(snd_pcm_hw_params_set_format)                      \
  X(snd_pcm_hw_params_test_channels) X(snd_pcm_hw_params_set_channels)                  \
  X(snd_pcm_hw_params_test_rate) X(snd_pcm_hw_params_set_rate)                          \
  X(snd_pcm_hw_params_set_period_time_near) X(snd_pcm_hw_params_set_buffer_time_near)   \
  X(snd_pcm_hw_params)                                                                  \
  X(snd_pcm_hw_params_get_period_size) X(snd_pcm_hw_params_get_buffer_size)             \
  X(snd_pcm_sw_params_malloc) X(snd_pcm_sw_params_free) X(snd_pcm_sw_params_current)    \
  X(snd_pcm_sw_params_set_start_threshold) X(snd_pcm_sw_params_set_avail_min)           \
  X(snd_pcm_sw_params_get_boundary) X(snd_pcm_sw_params_set_silence_threshold)          \
  X(snd_pcm_sw_params_set_silence_size) X(snd_pcm_sw_params) X(snd_pcm_writei)          \
  X(snd_pcm_readi) X(snd_pcm_avail_update) X(snd_pcm_delay) X(snd_pcm_wait)             \
  X(snd_pcm_prepare) X(snd_pcm_start) X(snd_pcm_drop) X(snd_pcm_recover) X(snd_pcm_pause) \
  X(snd_lib_error_set_handler)

struct Library {
#define VARNEK_ALSA_FIELD(name) decltype(&::name) name = nullptr;
  VARNEK_ALSA_ENTRIES(VARNEK_ALSA_FIELD)
#undef VARNEK_ALSA_FIELD
  // Optional: frees the library's configuration cache before the library goes.
  decltype(&::snd_config_update_free_global) snd_config_update_free_global = nullptr;
  // Optional: the device list.
  decltype(&::snd_device_name_hint) snd_device_name_hint = nullptr;
  decltype(&::snd_device_name_get_hint) snd_device_name_get_hint = nullptr;
  decltype(&::snd_device_name_free_hint) snd_device_name_free_hint = nullptr;
};

// Loads the library and looks up every entry; nullptr when the library or an entry is
// missing (nothing stays loaded then). The library's own error printing is silenced.
void* Load(const std::string& libraryName, Library& lib);
void Unload(void* handle, Library& lib);

// The layout of one stream.
struct Config {
  int bits = 16;  // 8 = unsigned bytes, 16 = signed native words
  int channels = 1;
  int rate = 0;
  int FrameBytes() const { return bits / 8 * channels; }
};

// An open, configured PCM.
struct Pcm {
  snd_pcm_t* pcm = nullptr;
  snd_pcm_uframes_t periodFrames = 0;
  snd_pcm_uframes_t bufferFrames = 0;
  int error = 0;  // after a failed Open: the system's reason (errno), 0 when none is known
};

// Opens the named PCM without blocking and configures it for the layout. 0 or one of the
// device errors: kErrDeviceBusy, kErrCannotOpen, kErrFormat (nothing stays open then).
int Open(const Library& lib, const std::string& pcmName, bool capture, const Config& cfg,
         Pcm& out);
void Close(const Library& lib, Pcm& p);
// How many opens have begun in this process (tests see an open under way by it).
std::uint64_t OpensBegun();

// The capability check on the named PCM (see AudioDevice::CheckFormat). When the PCM cannot
// be opened, sysError (when given) receives the system's reason (errno).
int Check(const Library& lib, const std::string& pcmName, int bits, int rate, int channels,
          bool capture, int* sysError = nullptr);

// The PCM names the configuration lists (snd_device_name_hint), each once, in its order;
// none without the entry points.
std::vector<std::string> PcmNames(const Library& lib);

}  // namespace audio::alsa
