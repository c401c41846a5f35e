// query(group, keyword): one setting or one property of the sample as text.
#include "formats/filetypes.h"
#include "rexx/context.h"
#include "rexx/groups.h"
#include "rexx/host.h"
#include "rexx/mmpm.h"
#include "sample/sample.h"
#include "settings/settings.h"

namespace rexx {
namespace {

const char* YesNo(bool b) { return b ? "YES" : "NO"; }

// Status bits answered as YES/NO by PROPERTIES.
std::uint32_t PropertyBit(int k) {
  // Mirrors the flag table of the PROPERTIES command; a new flag needs an entry in both, or it can
  // be set but not queried.
  switch (k) {
    case K_FOOTNOTES: return settings::SF_FOOTNOTE;
    case K_SAVE_POSITIONS: return settings::SF_SAVE_PLACEMENTS;
    case K_SAVE_OPENPATH: return settings::SF_SAVE_OPEN_PATHS;
    case K_SAVE_SAVEPATH: return settings::SF_SAVE_SAVE_PATHS;
    case K_ENABLE_MMPM: return settings::SF_MMPM;
    case K_SHARE_AUDIO: return settings::SF_SHARE_AUDIO;
    case K_PLAY_FROM_COMMANDLINE: return settings::SF_PLAY_CMDLINE;
    case K_PLAY_ON_LOAD: return settings::SF_PLAY_ON_LOAD;
    case K_EXIT_AFTER_COMMANDLINE_PLAY: return settings::SF_EXIT_AFTER_CMDLINE;
    case K_PLAY_16ON8: return settings::SF_PLAY16_AS_8;
    case K_UNDO: return settings::SF_UNDO;
    case K_IGNORE_HEADER_STYLE: return settings::SF_IGNORE_UNKNOWN_BLOCKS;
    case K_REQUIRE_AU_HEADER: return settings::SF_REQUIRE_AU_HEADER;
    // 0 tells PropertiesValue that the keyword is no plain flag and must be looked up in its own
    // switch.
    default: return 0;
  }
}

// false when the group does not answer the keyword.
bool FileValue(const ScriptContext& ctx, int k, std::string& v) {
  switch (k) {
    case K_OPENPATH: v = ctx.openPath; return true;
    case K_SAVEPATH: v = ctx.savePath; return true;
    case K_FILENAME: v = sample::Shared().Name(); return true;
    default: return false;
  }
}

bool AudioValue(int k, std::string& v) {
  const settings::Settings& s = settings::Global();
  // Copies the recording options out in one Read, so that values computed from several of them,
  // such as TIME and MEMORY, come from the same state.
  const settings::RecordOptions r = s.Read([](const settings::Values& v) { return v.recordOptions; });
  switch (k) {
    case K_REPEAT: v = YesNo(s.TestFlag(settings::SF_REPEAT)); return true;
    case K_CHANNEL_SELECTION: v = YesNo(s.TestFlag(settings::SF_CHANNEL_SELECTION)); return true;
    case K_RANGE_SELECTION: v = YesNo(s.TestFlag(settings::SF_RANGE_SELECTION)); return true;
    case K_RATE: v = std::to_string(r.rate); return true;
    case K_COUNT: v = std::to_string(r.limit); return true;
    case K_TIME: v = FramesToTime(r.limit, r.rate); return true;
    case K_MEMORY: {
      // Bytes per sample: 1 when the bit that QUALITY reports as 8 is set, otherwise 2. With 2
      // bytes, 2 channels and a limit of 1000 frames the answer is 4000.
      long bytes = (r.flags & 0x100) ? 1 : 2;
      v = std::to_string(bytes * r.channels * static_cast<long>(r.limit));
      return true;
    }
    case K_INPUT: v = (r.flags & 0x10) ? "MIC" : (r.flags & 0x20) ? "LINE" : "Unknown"; return true;
    case K_QUALITY: v = (r.flags & 0x100) ? "8" : (r.flags & 0x200) ? "16" : "Unknown"; return true;
    case K_CHANNELS: v = r.channels == 1 ? "1" : r.channels == 2 ? "2" : "Unknown"; return true;
    case K_OVERWRITE: v = YesNo(r.overwrite != 0); return true;
    case K_MONITOR: v = YesNo(r.monitor != 0); return true;
    case K_VOLUME: v = std::to_string(r.volume); return true;
    default: return false;
  }
}

bool PropertiesValue(int k, std::string& v) {
  // A batch run finds audio support out (and clears the flag without it) when asked.
  if (k == K_ENABLE_MMPM) MmpmLoaded();
  const settings::Settings& s = settings::Global();
  const settings::Values values = s.Snapshot();
  // Flags are read live from the settings object, while the paths, the device and the history
  // below come from the snapshot.
  if (std::uint32_t bit = PropertyBit(k)) {
    v = YesNo(s.TestFlag(bit));
    return true;
  }
  switch (k) {
    case K_INI_PATH: v = settings::TextOf(values.iniPath); return true;
    case K_FORCE_ULAW:
      v = s.TestFlag(settings::SF_AU_ULAW_FORCE)       ? "YES"
          : s.TestFlag(settings::SF_AU_ULAW_UNDECIDED) ? "MAYBE"
                                                         : "NO";
      return true;
    case K_MEMORY: {
      std::int32_t pages = s.maxMemory;  // one read: it may change meanwhile
      v = pages == 0 ? "AUTO" : std::to_string(pages);
      return true;
    }
    case K_DEVICE: v = settings::TextOf(values.device); return true;
    case K_REXX_DISPLAY_HISTORY:
      // Answered as a signed 16-bit number: the 64 to 32767 that the PROPERTIES command stores
      // pass unchanged, while a stored 40000 would read as -25536.
      v = std::to_string(static_cast<std::int16_t>(values.rexxOptions.history & 0xFFFF));
      return true;
    default: return false;
  }
}

bool VarnekValue(int k, std::string& v) {
  Host& h = TheHost();
  switch (k) {
    case K_IGNORE_SYNTAX_ERRORS: v = YesNo(h.ignoreSyntaxErrors); return true;
    case K_TEST_MODE: v = YesNo(h.testMode); return true;
    case K_OUTPUT: v = YesNo(h.echoCommands); return true;
    case K_ERROR_OCCURRED: v = YesNo(h.errorShown); return true;
    // The host keeps the opposite sense, so a true keepWindow is answered as NO.
    case K_CLOSE: v = YesNo(!h.keepWindow); return true;
    case K_VERSION: v = VARNEK_VERSION; return true;
    default: return false;
  }
}

bool InfoValue(int k, std::string& v) {
  // One snapshot serves the whole answer, so count, format and comment belong to the same sample
  // even if it is replaced meanwhile.
  const sample::SampleStore s = sample::Shared().Snapshot();
  const sample::SampleBuffer& b = s.current;
  const sample::SampleFormat& f = b.format;
  switch (k) {
    // Samples are held as 16-bit values whatever DATASIZE says, hence two bytes each. The count
    // covers all channels, and it is widened before doubling so that a large one does not overflow
    // 32 bits.
    case K_MEMORY: v = std::to_string(static_cast<long long>(b.count) * 2); return true;
    case K_FORMAT: {
      v = formats::TypeShortName(s.loadedType);
      return true;
    }
    case K_RATE: v = std::to_string(f.rate); return true;
    case K_TIME:
      // A sample without channels or rate answers 0, which avoids a division by zero. Otherwise
      // the count is first turned into frames: 88200 values in 2 channels are 44100 frames, one
      // second at a rate of 44100.
      v = f.channels == 0 || f.rate == 0 ? "0" : FramesToTime(b.count / f.channels, f.rate);
      return true;
    case K_CHANNELS:
      v = f.channels == 1 ? "1" : f.channels == 2 ? "2" : f.channels == 4 ? "4" : "Unknown";
      return true;
    case K_DATASTYLE: {
      static const char* const styles[] = {"Unsigned", "Signed", "U-Law", "A-Law"};
      // Styles are numbered from 1, so style 3 picks styles[2], U-Law; the range test keeps other
      // numbers from indexing outside the table.
      v = f.style >= 1 && f.style <= 4 ? styles[f.style - 1] : "Unknown";
      return true;
    }
    case K_DATASIZE:
      v = f.size == 8 ? "BYTE" : f.size == 16 ? "WORD" : f.size == 32 ? "LONG" : "Unknown";
      return true;
    case K_SAMPLES: v = f.channels == 0 ? "0" : std::to_string(b.count / f.channels); return true;
    case K_COMMENT:
      v = b.comment.size() == 0 ? std::string("NONE")
                                : std::string(b.comment, static_cast<std::size_t>(b.comment.size()));
      return true;
    case K_BYTEORDER: v = f.byteOrder == sample::BIG_ENDIAN_ORDER ? "BIG" : "LITTLE"; return true;
    default: return false;
  }
}

}  // namespace

// Reads the value while parsing and lets the action merely hand over that text, so the answer is
// the state at parse time. Test mode is not consulted, so a query answers there as well.
Request ParseQuery(ScriptContext& ctx, const Tokens& args, std::string& result) {
  if (args.empty()) {
    result = msg::kNoCommand;
    return Code(B_QUERY, E_NO_GROUP);
  }
  int g = LookupGroup(&args[0]);
  // Other group words exist, such as TOOLS, so the ones that can be queried are listed here. A
  // group added to this test also needs a case below, since the default takes it for INFO.
  if (g != G_FILE && g != G_AUDIO && g != G_PROPERTIES && g != G_VARNEK && g != G_INFO) {
    result = Format(msg::kUnknownGroup, args[0]);
    return Code(B_QUERY, E_UNKNOWN_GROUP);
  }
  if (args.size() < 2) {
    result = msg::kMissingKeyword;
    return Code(B_QUERY, E_MISSING_KEYWORD);
  }
  int k = LookupKeyword(&args[1]);
  std::string v;
  bool known = false;
  switch (g) {
    case G_FILE: known = FileValue(ctx, k, v); break;
    case G_AUDIO: known = AudioValue(k, v); break;
    case G_PROPERTIES: known = PropertiesValue(k, v); break;
    case G_VARNEK: known = VarnekValue(k, v); break;
    default: known = InfoValue(k, v); break;
  }
  if (!known) {
    result = Format(msg::kNotApply, args[1]);
    return Code(B_QUERY, E_NOT_APPLY);
  }
  return Request::Accept(2, [v](std::string& r) {
    r = v;
    return 0;
  });
}

}  // namespace rexx
