#include "shell/lifecycle.h"

#include <string>

#include "audio/device.h"
#include "process/process.h"
#include "rexx/mmpm.h"
#include "sample/sample.h"
#include "settings/settings.h"
#include "shell/runstate.h"

namespace shell {

void StartCore(const ProgramOptions& opt, AudioBinding binding) {
  settings::Settings& s = settings::Global();
  // The audio library is bound at run time; without it there is no audio, and no message.
  if (binding == AudioBinding::Now) {
    SetMmpmAvailable(audio::Device().Bind() == 0);
  } else {
    // Until it is asked for, the settings read as with audio; its absence clears the flag.
    SetMmpmBinder([&s] {
      const bool bound = audio::Device().Bind() == 0;
      if (!bound) s.SetFlag(settings::SF_MMPM, 0);
      return bound;
    });
  }
  rexx::SetMmpmLoadedQuery([] { return MmpmAvailable(); });
  const bool assumeAudio = binding == AudioBinding::WhenAsked || MmpmAvailable();
  s.Load(opt.programPath, assumeAudio);
  if (binding == AudioBinding::Now && !MmpmAvailable()) s.SetFlag(settings::SF_MMPM, 0);
}

void ReleaseSample(pm::HWND owner) {
  sample::Shared().Clear();
  std::string report = process::Memory().Report();
  if (report.empty()) return;
  if (report.size() > 259) report.resize(259);
  pm::WinMessageBox(owner, report, "Memory Error", pm::MB_OK | pm::MB_ERROR | pm::MB_SYSTEMMODAL);
}

void EndAudio() {
  if (!audio::Device().Bound()) return;  // a batch run may never have bound it
  audio::Device().FreeBuffer();
  audio::Device().Unbind();
}

}  // namespace shell
