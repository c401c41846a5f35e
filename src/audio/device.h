// The audio device: a media-control style device over an ALSA PCM.
//
// The program talks to sound hardware only through AudioDevice. It keeps the command set,
// the results and the event messages of the waveaudio device the program was written for;
// underneath, libasound is loaded at run time (no ALSA, no audio: the program still runs)
// and a device thread plays the device buffer, or records into it, one period at a time.
//
// Threads:
// - Every operation may be called from any thread; one mutex guards the device. In the
//   program the panel calls them on the window thread, and Prepare and OpenForPlayback run
//   on the panel's transfer thread (an open that blocks holds only that thread). No operation waits for the window thread, and none waits
//   longer than a device open plus about one period: the device thread checks its orders
//   at least once a period and every ALSA call it makes is non-blocking or has a timeout.
// - The device thread exists while a device is acquired (playing, paused, drained) or
//   recording. It never touches a window: it only posts MM_COMMAND_DONE and MM_CUE_POINT
//   (src/ids.h) to the callback window given with the command.
// - Stop, Pause and Close take effect within one period.
//
// Device names: "Waveaudio01" (the stored default), "Waveaudio" and "" mean the ALSA
// `default` PCM; any other name is an ALSA PCM name ("null", "hw:0,0", "plughw:1", "pulse").
//
// Volume and recording gain are applied to the values written or read (0 to 100 percent);
// the system mixer is never touched. Inputs (Mic, Line, CD) are kept as a setting: the
// default PCM cannot switch them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "os/thread.h"
#include "pm/api.h"
#include "sample/sample.h"

namespace audio {

// ---- Numbers ----------------------------------------------------------------------------

// Command numbers: the high half of mp2 of MM_COMMAND_DONE names the completed command.
enum Command : std::uint16_t {
  kCmdOpen = 1,
  kCmdClose = 2,
  kCmdPlay = 4,
  kCmdStop = 6,
  kCmdPause = 7,
  kCmdSet = 12,
  kCmdRecord = 14,
  kCmdCuePoint = 19,
  kCmdAcquire = 23,
  kCmdRelease = 24,
  kCmdConnector = 28,
  kCmdResume = 29,
  kCmdConnection = 33,
};

// User parameters carried by the events (high half of mp1).
constexpr std::uint16_t kUserPlay = 0x2006;    // plays and the cue point
constexpr std::uint16_t kUserRecord = 0x2016;  // recordings

// Notification codes (low half of mp1 of MM_COMMAND_DONE).
enum Notify : std::uint16_t {
  kNotifySuccessful = 0,  // played to the end; recorded up to the limit
  kNotifyAborted = 2,     // ended by Stop
  kNotifyError = 3,       // the device failed or stopped taking data while playing or recording
  kNotifyInputEnded = 5082,  // the input stopped delivering; what was recorded is kept
};

// Results of the operations besides 0 (success) and 1 (no source, no memory, bad range).
enum Error : int {
  kErrNoDevice = 5011,       // no device open
  kErrCannotOpen = 5014,     // the PCM cannot be opened (no such device, no library)
  kErrDeviceBusy = 5032,     // Acquire: another program holds the device
  kErrFormat = 5040,         // the PCM refused the sample's format
  kErrNotBound = 5046,       // libasound or one of its entry points is missing
  kErrConnector = 5052,      // not one of the input connectors
};

// CheckFormat results.
enum FormatCheck : int {
  kFormatSupported = 0,
  kFormatRate = 1,
  kFormatBits = 2,
  kFormatChannels = 3,
  kFormatMode = 4,
  kFormatNoDevice = 99,
};

// Input connector types of StartRecording.
constexpr int kConnectorCd = 2;
constexpr int kConnectorMic = 8;
constexpr int kConnectorLine = 9;

// The description of the device buffer, 40 bytes.
struct AudioHeader {
  std::uint32_t headerLength = 40;
  std::uint32_t contentType = 0;  // 1: 11025 Hz, 2: 22050 Hz, 4: 44100 Hz, else 0
  std::uint32_t mediaType = 2;    // audio
  std::uint16_t formatTag = 1;    // PCM
  std::uint16_t channels = 0;     // 1 when one channel is selected
  std::uint32_t samplesPerSec = 0;
  std::uint32_t avgBytesPerSec = 0;  // the sample's channels × bits × rate ÷ 8
  std::uint16_t blockAlign = 0;      // bits × the sample's channels ÷ 8
  std::uint16_t bitsPerSample = 0;   // 8 or 16
  std::uint32_t lengthMs = 0;        // frames × 1000 ÷ rate, truncated
  std::uint32_t lengthBytes = 0;     // the device buffer's size
  std::uint32_t reserved = 0;
};
static_assert(sizeof(AudioHeader) == 40);

// The ALSA PCM a device name stands for.
std::string PcmName(const std::string& deviceName);

class AudioDevice {
 public:
  AudioDevice();
  ~AudioDevice();  // closes the device, joins its thread, unbinds
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // ---- The library (at start-up and exit, while no other operation runs)
  // Loads libasound and looks its entry points up by name. 0 = bound (also when it already
  // was), kErrNotBound when the library or an entry point is missing. Every operation that
  // needs the library answers kErrNotBound (CheckFormat 99) while it is not bound.
  int Bind();
  // 0 = unbound; 1 when nothing was bound. Closes the device first.
  int Unbind();
  bool Bound() const;
  // The library Bind loads ("libasound.so.2"); tests name one that does not exist.
  static void SetLibraryName(const std::string& name);

  // ---- Capabilities
  // bits 8 or 16, rate, channels, for recording or playing: kFormat... (0 supported, 1 rate,
  // 2 bits, 3 channels, 4 mode: the PCM cannot play or cannot record, 99 the PCM cannot be
  // opened). Bits other than 8 and 16 answer 2 once the device opened. A device another
  // program holds cannot be asked and answers 0: Acquire then tells it is busy.
  int CheckFormat(const std::string& deviceName, int bits, int rate, int channels,
                  bool record);

  // ---- Playback
  // Makes frames [start, end) of the source what plays. Nothing is copied: the device keeps
  // a handle of the source's block (never written once shared) and converts one period at a
  // time while playing: 8 bits when the source's size is 8 or play16as8 is set (the high
  // byte with its top bit inverted), else 16 bits copied; channel 1..channels plays that
  // channel alone, 0 all of them. The header describes the converted bytes (the device
  // buffer). Posts CMD_PROGRESS 100 to the main window. What played before is forgotten
  // first. 0 = done (the device has a source), 1 = failed: no data, a size other than 8 or
  // 16, a channel count other than 1, 2 or 4 without a channel, a bad range.
  int Prepare(const sample::SampleBuffer& source, std::int32_t start, std::int32_t end,
              int channel, bool play16as8);
  // Opens the device over the buffer: checks that the PCM takes the header's format, gives
  // the device an id, sets the cue point at the buffer's last byte (reported to callback).
  // A device already open is closed first. 0, 1 (no buffer), kErrCannotOpen, kErrFormat.
  // A device another program holds opens (Acquire refuses it later). The PCM is opened
  // without the device lock; a caller asked to stop (os::StopRequested) stops waiting for it.
  int OpenForPlayback(pm::HWND callback, const std::string& deviceName, bool share);
  // Takes the PCM for this program (the device thread starts, idle). 0, kErrNoDevice (not
  // opened for playback), kErrDeviceBusy when another program holds it (the panel's
  // "Error:  Cannot Acquire"), kErrCannotOpen, kErrFormat. Share is ALSA's business (dmix,
  // PipeWire); it changes nothing here.
  int Acquire(bool share);
  // Gives the PCM back. A play in progress keeps it until it ends or is stopped.
  int Release();
  // Plays the buffer from byte 0 at the volume, posting MM_COMMAND_DONE (kCmdPlay) at the
  // end: the cue point first, then kNotifySuccessful (so a handler that restarts on the
  // cue point sees the completion of a play that is over: compare PlayNumber). A play that
  // a later Play replaces posts nothing of its own. Acquires the PCM when it was not:
  // 1 without a source, else Acquire's results.
  int PlayFromStart(pm::HWND callback, int volume);
  // Stop: the play or recording ends (kNotifyAborted for its command). Pause, Resume: the
  // position stays. 1 without a source.
  int Stop();
  int Pause();
  int Resume();
  // 0..100, applied from the next period on (also to what monitoring plays).
  int SetVolume(int volume);

  // ---- Recording
  // Records up to limitFrames frames in the target's format (channels, rate, size 8 =
  // unsigned bytes, else signed 16 bits) from the input: opens the PCM for capture (never
  // shared), keeps the connector (kConnector...), scales by gain (0..100) and, with monitor,
  // plays the captured periods through the playback side of the same PCM when it opens.
  // Posts MM_COMMAND_DONE (kCmdRecord) when the limit is reached (kNotifySuccessful) or the
  // input stops delivering (kNotifyInputEnded). 1: rate 0, no memory, a limit not positive
  // or more values than a sample holds; kErrConnector, kErrDeviceBusy, kErrCannotOpen,
  // kErrFormat. On failure nothing stays open.
  int StartRecording(pm::HWND callback, std::int32_t limitFrames, int connector,
                     const sample::SampleFormat& target, int gain,
                     const std::string& deviceName, bool monitor);
  // Moves what was recorded into target.data/count (8-bit bytes b become b × 256 − 32768,
  // 16-bit values are copied; count 0 and no data when nothing was recorded or there is no
  // memory), stopping the recording first when stop is set; closes the device and frees the
  // buffer. 1 when no recording was started.
  int FinishRecording(sample::SampleBuffer& target, bool stop);

  // ---- Ending
  // Stops whatever runs (no event), joins the device thread, gives the PCM back, forgets
  // the id. Returns 0 (also when nothing was open).
  int Close();
  // Returns the recording buffer to the MemoryTracker and forgets the source (closes first
  // when the device is running on it).
  void FreeBuffer();

  // ---- State, for the panel and tests
  bool HasSource() const;
  AudioHeader Header() const;
  std::uint16_t DeviceId() const;  // 0 = not open
  bool OpenDone() const;           // a playback open succeeded once
  std::int64_t CuePoint() const;   // byte position, −1 = none
  // The byte of the buffer the play has come to (written to the PCM; after Stop, or a pause
  // on a PCM that cannot pause, what was heard), or the bytes recorded.
  std::uint32_t Position() const;
  // While a play runs (also paused): the frames of the range heard so far (written minus
  // what the PCM still holds, from snd_pcm_delay; by the clock on a device that takes no
  // time), updated about once a period; -1 when no play runs.
  std::int64_t FramesPlayed() const;
  bool Playing() const;    // a play runs (also while paused)
  bool Recording() const;  // a recording runs (also while paused)
  bool Paused() const;
  // The system error (errno) of the last play or recording that ended with kNotifyError.
  int LastError() const;
  // The system error (errno) of the last open that failed (CheckFormat answering 99,
  // OpenForPlayback, Acquire); 0 when the library gave none.
  int OpenError() const;
  // The PCMs this machine's ALSA configuration lists, each once (about a millisecond with
  // no card; empty while unbound or when the library has no device list).
  std::vector<std::string> PcmNames() const;
  // The number of the current play, in the low half of mp2 of MM_COMMAND_DONE and of mp1
  // of MM_CUE_POINT: an event whose number differs belongs to a play that is over.
  std::uint16_t PlayNumber() const;
  // CPU time the device thread has used, in nanoseconds (0 without a thread).
  std::int64_t ThreadCpuNanoseconds() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// The program's one device.
AudioDevice& Device();

// The panel's transfer: hands the sample to the device (Prepare) on a thread of its own.
// The thread takes the SampleLock, runs Prepare, releases the lock and posts doneMsg to
// the window with mp2 = 0 (done) or 1 (failed). Stopped before it ends, it unwinds: the
// lock is released by the thread that holds it and nothing is posted.
class Transfer {
 public:
  ~Transfer();  // stops and joins
  // Stops a transfer that still runs first. False when the thread cannot start.
  bool Start(AudioDevice& device, pm::HWND notify, pm::ULONG doneMsg, sample::SampleBuffer source,
             std::int32_t start, std::int32_t end, int channel, bool play16as8);
  // Requests the stop and joins. When a transfer was still running it posts CMD_PROGRESS
  // 100 to the main window (the busy pointer goes) and returns true.
  bool Stop();
  bool Running() const;

 private:
  os::Thread thread_;
};

}  // namespace audio
