#include "audio/alsa_home.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace audio_test {

AlsaHome& AlsaHome::Get() {
  static AlsaHome home;
  return home;
}

AlsaHome::AlsaHome() {
  const std::string d = dir_.path();
  std::ofstream rc(dir_.File(".asoundrc"));
  // default: played bytes go to played.raw, a recording reads source.raw.
  // monitored: the same, with the playback side in a file of its own.
  // twochannels: takes two channels and nothing else. playonly: cannot record.
  rc << "pcm.!default {\n"
        "  type file\n"
        "  slave.pcm \"null\"\n"
        "  file \"" << d << "/played.raw\"\n"
        "  infile \"" << d << "/source.raw\"\n"
        "  format \"raw\"\n"
        "}\n"
        "pcm.monitored {\n"
        "  type asym\n"
        "  playback.pcm { type file slave.pcm \"null\" file \"" << d << "/monitored.raw\" format \"raw\" }\n"
        "  capture.pcm { type file slave.pcm \"null\" file \"/dev/null\" infile \"" << d << "/source.raw\" format \"raw\" }\n"
        "}\n"
        "pcm.twochannels {\n"
        "  type multi\n"
        "  slaves.a { pcm \"null\" channels 2 }\n"
        "  bindings.0 { slave a channel 0 }\n"
        "  bindings.1 { slave a channel 1 }\n"
        "}\n"
        "pcm.playonly {\n"
        "  type asym\n"
        "  playback.pcm \"null\"\n"
        "}\n"
        // blocking: its open waits for a reader of the FIFO that never comes.
        "pcm.blocking { type file slave.pcm \"null\" file \"" << d << "/fifo\" format \"raw\" }\n"
        // nofolder, full: fail after the first periods, for playing and recording.
        "pcm.nofolder { type file slave.pcm \"null\" file \"" << d << "/missing/played.raw\" format \"raw\" }\n"
        "pcm.full { type file slave.pcm \"null\" file \"/dev/full\" infile \"" << d << "/source.raw\" format \"raw\" }\n";
  rc.close();
  mkfifo(dir_.File("fifo").c_str(), 0600);
  testing_support::WriteFileBytes(Source(), std::vector<unsigned char>(16, 0x80));
  setenv("HOME", d.c_str(), 1);
  setenv("XDG_CONFIG_HOME", d.c_str(), 1);
  unsetenv("ALSA_CONFIG_PATH");
}

}  // namespace audio_test
