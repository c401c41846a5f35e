// The common face of every sound file format: the reader steps (header check, header read,
// data read, finish) and the writer steps (header write, data write, finish).
//
// A codec object is made fresh for each load or save and holds that format's working
// record (the original's per-format codec state) as members.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "sample/convert.h"
#include "sample/file_error.h"
#include "sample/sample.h"
#include "sample/stream.h"

namespace formats {

enum FileType : std::int32_t {
  FT_AUTO = 0, FT_AIFF = 1, FT_AU = 2, FT_AVI = 3, FT_HCOM = 4, FT_UB = 5, FT_SB = 6,
  FT_UW = 7, FT_SW = 8, FT_UL = 9, FT_SF = 10, FT_VOC = 11, FT_SMP = 12, FT_WAV = 13,
  FT_IFF = 14, FT_CMD = 15,
  // Read and written through libsndfile (W64 and CAF read only).
  FT_FLAC = 16, FT_MP3 = 17, FT_OGG = 18, FT_OPUS = 19, FT_W64 = 20, FT_CAF = 21,
};

// The result of every load and save step (the value conversions below use it too).
using FileError = sample::FileError;
using enum sample::FileError;

// Load flag: a .au file without header may be read as raw u-law.
constexpr std::uint32_t LOAD_HEADERLESS_AU = 2;

struct LoadContext {
  std::string path;
  std::uint32_t flags = 0;
  // Defaults for headerless files (0 = not given), and what the rate prompt chose.
  std::int32_t rate = 0;
  std::int16_t channels = 0;
  std::int32_t byteOrder = 0;
  // The WAV/AVI unknown-chunk warning is shown only during the first such check of a load.
  bool warnUnknownChunks = true;
};

struct SaveContext {
  std::string path;
  int interactive = 1;        // 0 when the save comes from a script
  std::int32_t byteOrder = 0; // for formats that ask for one when not interactive
};

class Codec {
 public:
  virtual ~Codec() = default;

  // Header check: reads the header into scratch state, rewinds as the format needs, and
  // answers without touching the sample in memory. Formats without a header return false.
  virtual bool Check(sample::Stream& in, LoadContext& ctx) = 0;
  // Reader steps on the store's current buffer (already emptied by the caller).
  virtual int ReadHeader(sample::Stream& in, sample::SampleStore& s, LoadContext& ctx) = 0;
  virtual int ReadData(sample::Stream& in, sample::SampleStore& s, LoadContext& ctx) = 0;
  virtual int ReadFinish(sample::Stream& in, sample::SampleStore& s, LoadContext& ctx) {
    (void)in, (void)s, (void)ctx;
    return FE_OK;
  }
  // Runs before the target file is created, so a question the format must ask (the raw
  // word byte order) can cancel the save with nothing written. 0 = go on, else cancelled.
  virtual int PrepareSave(sample::SampleStore& s, SaveContext& ctx) {
    (void)s, (void)ctx;
    return 0;
  }
  // Whether the format's fields hold the sample's rate, channels and length as they are;
  // a save of one they cannot hold is refused before any file is touched.
  virtual bool CanHold(const sample::SampleBuffer& b) const {
    (void)b;
    return true;
  }
  // The code a save refused by CanHold reports; a format with a message of its own says so.
  virtual int CannotHoldCode(const sample::SampleBuffer& b) const {
    (void)b;
    return FE_WRITE_FAILED;
  }
  // Writer steps; a format that cannot be written returns FE_NOT_WRITABLE from WriteHeader.
  virtual int WriteHeader(sample::Stream& out, sample::SampleStore& s, SaveContext& ctx) = 0;
  virtual int WriteData(sample::Stream& out, sample::SampleStore& s, SaveContext& ctx) = 0;
  virtual int WriteFinish(sample::Stream& out, sample::SampleStore& s, SaveContext& ctx) = 0;
};

// One factory per format file.
std::unique_ptr<Codec> MakeAiffCodec();
std::unique_ptr<Codec> MakeAuCodec();
std::unique_ptr<Codec> MakeAviCodec();
std::unique_ptr<Codec> MakeHcomCodec();
std::unique_ptr<Codec> MakeRawCodec(std::int32_t type);  // 5 to 9
// The name the rate and byte-order prompts show for a raw type (".ub" ... ".ul").
const char* RawPromptName(std::int32_t type);
std::unique_ptr<Codec> MakeIrcamCodec();
std::unique_ptr<Codec> MakeVocCodec();
std::unique_ptr<Codec> MakeSmpCodec();
std::unique_ptr<Codec> MakeWavCodec();
std::unique_ptr<Codec> MakeSvxCodec();
// The libsndfile codec of one of its types (sndfile_codec.h has the hand-offs).
std::unique_ptr<Codec> MakeSndfileCodec(std::int32_t type);

// The registry's choice for a type (nullptr for 0, 15 and unknown values).
std::unique_ptr<Codec> MakeCodec(std::int32_t type);

// A writer that forces the description for its header: it keeps the saved values in saved_,
// writes the data block as the forced description says, and gives the description back.
class ForcingCodec : public Codec {
 public:
  int WriteData(sample::Stream& out, sample::SampleStore& s, SaveContext& ctx) override {
    (void)ctx;
    return sample::WriteValues(out, s.current);
  }
  int WriteFinish(sample::Stream& out, sample::SampleStore& s, SaveContext& ctx) override {
    (void)out, (void)ctx;
    sample::RestoreFormat(s.current.format, saved_);
    return FE_OK;
  }

 protected:
  sample::ForcedFormat saved_{};
};

// A header check that runs a fresh codec's own header read on a scratch store, so the
// check and the load can never disagree; the stream is rewound afterwards.
inline bool CheckByReadingHeader(Codec& probe, sample::Stream& in, LoadContext& ctx) {
  sample::SampleStore scratch;
  const bool ok = probe.ReadHeader(in, scratch, ctx) == FE_OK;
  sample::ReleaseBuffer(scratch.current);
  in.ClearEof();
  in.Seek(0);
  return ok;
}

}  // namespace formats
