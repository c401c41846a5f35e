// FLAC, MP3, Ogg Vorbis, Opus, Wave64, CAF, and the WAV, RF64 and AIFF encodings the native
// readers refuse (24 and 32 bits, float), through libsndfile over the program's own streams:
// a save still goes to the file beside the target that the save path renames.
#include "formats/sndfile_codec.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "formats/filetypes.h"
#include "formats/riff.h"
#include "formats/sndfile_lib.h"
#include "os/thread.h"
#include "process/process.h"
#include "sample/sample.h"

namespace formats::sndfile {

void IntsToValues(const std::int32_t* in, std::int16_t* out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t v = in[i];
    out[i] = v > 0x7FFF7FFF ? std::int16_t(32767)
                            : static_cast<std::int16_t>((std::int64_t(v) + 0x8000) >> 16);
  }
}

void FloatsToValues(const float* in, std::int16_t* out, std::size_t n) {
  // Offset so that truncation is the floor; double holds every float exactly.
  for (std::size_t i = 0; i < n; ++i) {
    double t = double(in[i]) * 32768.0 + 32768.5;
    t = t >= 0.0 ? t : (t < 0.0 ? 0.0 : 32768.5);  // NaN fails both: silence
    t = t < 65535.5 ? t : 65535.5;
    out[i] = static_cast<std::int16_t>(static_cast<std::int32_t>(t) - 32768);
  }
}

std::string TagText(const char* text, std::size_t n) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  bool valid = true;
  for (std::size_t i = 0; i < n && valid;) {
    const unsigned char c = p[i];
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > n) {
      valid = false;
      break;
    }
    std::uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) valid = false;
      cp = cp << 6 | (p[i + k] & 0x3F);
    }
    static const std::uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) valid = false;
    i += len;
  }
  if (valid) return std::string(text, n);
  std::string out;
  out.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] < 0x80) {
      out += char(p[i]);
    } else {
      out += char(0xC0 | p[i] >> 6);
      out += char(0x80 | (p[i] & 0x3F));
    }
  }
  return out;
}

bool HoldsRate(std::int32_t type, std::int32_t rate) {
  static const std::int32_t kOpus[] = {8000, 12000, 16000, 24000, 48000};
  static const std::int32_t kMpeg[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
  auto in = [rate](const auto& list) { return std::find(std::begin(list), std::end(list), rate) != std::end(list); };
  switch (type) {
    case FT_OPUS: return in(kOpus);
    case FT_MP3: return in(kMpeg);
    case FT_OGG: return rate >= 8000 && rate <= 192000;
    case FT_FLAC: return rate >= 1 && rate <= 655350;
    default: return true;
  }
}

namespace {

// libsndfile reads and writes through the codec's stream.
sf_count_t IoLength(void* user) { return static_cast<sample::Stream*>(user)->Size(); }
sf_count_t IoSeek(sf_count_t offset, int whence, void* user) {
  auto* s = static_cast<sample::Stream*>(user);
  const sf_count_t base = whence == SEEK_CUR ? s->Tell() : whence == SEEK_END ? s->Size() : 0;
  if (!s->Seek(base + offset)) return -1;
  return s->Tell();
}
sf_count_t IoRead(void* ptr, sf_count_t count, void* user) {
  if (count <= 0) return 0;
  auto* s = static_cast<sample::Stream*>(user);
  const sf_count_t got = static_cast<sf_count_t>(s->Read(ptr, static_cast<std::size_t>(count)));
  s->ClearEof();
  return got;
}
sf_count_t IoWrite(const void* ptr, sf_count_t count, void* user) {
  if (count <= 0) return 0;
  return static_cast<sample::Stream*>(user)->Write(ptr, static_cast<std::size_t>(count)) ? count : 0;
}
sf_count_t IoTell(void* user) { return static_cast<sample::Stream*>(user)->Tell(); }

SF_VIRTUAL_IO g_io = {IoLength, IoSeek, IoRead, IoWrite, IoTell};

constexpr sf_count_t kBlockFrames = 1 << 15;

// How libsndfile's values reach 16 bits: as they are (16 bits or fewer), left-aligned
// integers (more bits), or float.
enum class Path { Shorts, Ints, Floats };
Path PathOf(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_24: case SF_FORMAT_PCM_32: case SF_FORMAT_DWVW_24: case SF_FORMAT_DWVW_N:
    case SF_FORMAT_ALAC_20: case SF_FORMAT_ALAC_24: case SF_FORMAT_ALAC_32:
      return Path::Ints;
    case SF_FORMAT_FLOAT: case SF_FORMAT_DOUBLE: case SF_FORMAT_VORBIS: case SF_FORMAT_OPUS:
    case SF_FORMAT_MPEG_LAYER_I: case SF_FORMAT_MPEG_LAYER_II: case SF_FORMAT_MPEG_LAYER_III:
      return Path::Floats;
    default:
      return Path::Shorts;
  }
}

// Reads frames [from, to) of a handle into a block of 16-bit values, in large blocks.
struct Decoder {
  Decoder(const Library* l, SNDFILE* f, Path p, int c) : lib(l), sf(f), path(p), channels(c) {}
  const Library* lib;
  SNDFILE* sf;
  Path path;
  int channels;
  std::vector<std::int32_t> ints;
  std::vector<float> floats;

  // Frames read (fewer at the end of the stream), -1 when a stop was asked for. Progress
  // goes to the ticker when there is one; `stop` is a second reason to stop.
  std::int64_t Into(std::int16_t* dst, std::int64_t from, std::int64_t to,
                    process::ProgressTicker* progress, const std::atomic<bool>* stop = nullptr,
                    std::atomic<std::int64_t>* done = nullptr) {
    const std::size_t ch = static_cast<std::size_t>(channels);
    if (path == Path::Ints && ints.empty()) ints.resize(kBlockFrames * ch);
    if (path == Path::Floats && floats.empty()) floats.resize(kBlockFrames * ch);
    std::int64_t at = from;
    while (at < to) {
      if ((progress && os::StopRequested()) || (stop && stop->load())) return -1;
      const sf_count_t want = std::min<sf_count_t>(kBlockFrames, to - at);
      std::int16_t* out = dst + at * channels;
      sf_count_t got = 0;
      if (path == Path::Shorts) {
        got = lib->sf_readf_short(sf, out, want);
      } else if (path == Path::Ints) {
        got = lib->sf_readf_int(sf, ints.data(), want);
        IntsToValues(ints.data(), out, static_cast<std::size_t>(std::max<sf_count_t>(got, 0)) * ch);
      } else {
        got = lib->sf_readf_float(sf, floats.data(), want);
        FloatsToValues(floats.data(), out, static_cast<std::size_t>(std::max<sf_count_t>(got, 0)) * ch);
      }
      if (got <= 0) break;
      at += got;
      if (done) *done += got;
      if (progress) progress->Update(done ? done->load() : at);
      if (got < want) break;
    }
    return at - from;
  }
};

// A long Ogg Vorbis stream is decoded in parts, each from a handle of its own that seeks to
// its part: libvorbis alone is slower than the decoders users compare with. Each later part
// also decodes the frames just before it, which must equal the end of the part before;
// where they do not (a seek that landed elsewhere), the part before reads on serially.
constexpr std::int64_t kParallelMinFrames = 1 << 21;
constexpr std::int64_t kCheckFrames = 4096;
std::atomic<int> g_parallelParts{0};  // 0: as many as the machine offers, up to 4
std::atomic<int> g_partsTaken{0};

class SndfileCodec : public Codec {
 public:
  // refusal: the code of a file libsndfile cannot open.
  SndfileCodec(std::int32_t type, int refusal) : type_(type), refusal_(refusal) {}
  ~SndfileCodec() override {
    CloseExtra();
    CloseFile();
  }

  bool Check(sample::Stream& in, LoadContext&) override { return Sniff(in) == type_; }

  int ReadHeader(sample::Stream& in, sample::SampleStore& s, LoadContext&) override {
    CloseFile();
    lib_ = Get();
    if (!lib_) return FE_NO_LIBRARY;
    in.ClearEof();
    in.Seek(0);
    info_ = SF_INFO{};
    sf_ = lib_->sf_open_virtual(&g_io, SFM_READ, &info_, &in);
    if (!sf_) return refusal_;
    if (info_.channels > 4) return FE_CHANNELS;
    if (info_.channels < 1 || info_.samplerate < 1) return FE_HEADER;
    sample::SampleBuffer& b = s.current;
    const int sub = info_.format & SF_FORMAT_SUBMASK;
    b.format.style = sample::STYLE_SIGNED;
    b.format.size = sub == SF_FORMAT_PCM_S8 || sub == SF_FORMAT_PCM_U8 ? sample::SIZE_BYTE
                                                                       : sample::SIZE_WORD;
    b.format.byteOrder = sample::LITTLE_ENDIAN_ORDER;
    b.format.channels = static_cast<std::int16_t>(info_.channels);
    b.format.rate = info_.samplerate;
    b.format.avgBytesPerSec = 0;
    // The comment if there is one, else the title (Vorbis comments, ID3, RIFF INFO).
    const char* text = lib_->sf_get_string(sf_, SF_STR_COMMENT);
    if (!text || !*text) text = lib_->sf_get_string(sf_, SF_STR_TITLE);
    if (text && *text) {
      const std::size_t len = std::min<std::size_t>(std::strlen(text), INT32_MAX);
      b.comment = sample::Comment::Copy(text, static_cast<std::int32_t>(len));
    }
    fileBytes_ = in.Size();
    return FE_OK;
  }

  int ReadData(sample::Stream& in, sample::SampleStore& s, LoadContext& ctx) override {
    sample::SampleBuffer& b = s.current;
    const std::int64_t channels = info_.channels;
    // What the header says, within what a sample holds and the file's bytes could carry;
    // a stream whose length is only estimated grows into a second block.
    const std::int64_t maxFrames = INT32_MAX / channels;
    std::int64_t expect = info_.frames > 0 ? info_.frames : 0;
    expect = std::min({expect, maxFrames, std::max<std::int64_t>(fileBytes_, 0) * 64 / channels + 65536});
    sample::Values block = sample::Values::Allocate(static_cast<std::size_t>(expect * channels));
    if (expect > 0 && !block) return Fail(b, FE_MEMORY);
    std::int16_t* dst = expect > 0 ? block.Mutable() : nullptr;
    process::ProgressTicker progress(expect);
    progress.Update(0);
    Decoder serial{lib_, sf_, PathOf(info_.format), info_.channels};
    std::int64_t frames = 0;
    SNDFILE* rest = sf_;  // the handle that reads on after the block is full
    if (ParallelFits(in, ctx, expect)) {
      const int r = ReadParallel(ctx.path, dst, expect, progress, frames, rest);
      if (r != FE_OK) return Fail(b, r);
    } else {
      const std::int64_t got = serial.Into(dst, 0, expect, &progress);
      if (got < 0) return Fail(b, FE_HEADER);
      frames = got;
    }
    // Past the announced length: a small read tells whether the stream goes on; the block
    // then grows by half through the memory tracker, so its limit holds for any file.
    std::int64_t capacity = expect;
    if (frames == expect) {
      Decoder tail{lib_, rest, serial.path, info_.channels};
      std::vector<std::int16_t> scratch(static_cast<std::size_t>(kBlockFrames * channels));
      for (;;) {
        if (os::StopRequested()) return Fail(b, FE_HEADER);
        const std::int64_t got = tail.Into(scratch.data(), 0, kBlockFrames, nullptr);
        if (got < 0) return Fail(b, FE_HEADER);
        if (got == 0) break;
        if (frames + got > maxFrames) return Fail(b, FE_MEMORY);
        if (frames + got > capacity) {
          const std::int64_t grown = std::min(
              maxFrames, std::max({capacity + capacity / 2, frames + got, capacity + kBlockFrames}));
          sample::Values bigger = sample::Values::Allocate(static_cast<std::size_t>(grown * channels));
          if (!bigger) return Fail(b, FE_MEMORY);
          if (frames > 0)
            std::memcpy(bigger.Mutable(), block.Mutable(), static_cast<std::size_t>(frames * channels) * 2);
          block = std::move(bigger);
          capacity = grown;
        }
        std::memcpy(block.Mutable() + frames * channels, scratch.data(),
                    static_cast<std::size_t>(got * channels) * 2);
        frames += got;
        if (got < kBlockFrames) break;
      }
    }
    CloseExtra();
    if (frames == capacity) {
      b.data = std::move(block);
    } else {
      // The stream ended before the block was full: one block of the length it has.
      sample::Values exact = sample::Values::Allocate(static_cast<std::size_t>(frames * channels));
      if (frames > 0 && !exact) return Fail(b, FE_MEMORY);
      if (frames > 0)
        std::memcpy(exact.Mutable(), block.Mutable(), static_cast<std::size_t>(frames * channels) * 2);
      b.data = std::move(exact);
    }
    b.count = static_cast<std::int32_t>(frames * channels);
    progress.Finish();
    CloseFile();
    return FE_OK;
  }

  int ReadFinish(sample::Stream&, sample::SampleStore&, LoadContext&) override {
    CloseExtra();
    CloseFile();
    return FE_OK;
  }

  bool CanHold(const sample::SampleBuffer& b) const override {
    // MPEG audio has mono and stereo modes only.
    const int most = type_ == FT_MP3 ? 2 : 4;
    return Get() != nullptr && HoldsRate(type_, b.format.rate) && b.format.channels >= 1 &&
           b.format.channels <= most;
  }
  int CannotHoldCode(const sample::SampleBuffer& b) const override {
    if (!Get()) return FE_NO_LIBRARY;
    return HoldsRate(type_, b.format.rate) ? FE_WRITE_FAILED : FE_RATE;
  }

  int WriteHeader(sample::Stream& out, sample::SampleStore& s, SaveContext&) override {
    CloseFile();
    sample::SampleBuffer& b = s.current;
    saved_ = sample::SaveFormat(b.format);
    ApplyForcing(b.format, type_);
    lib_ = Get();
    if (!lib_) return FE_NO_LIBRARY;
    info_ = SF_INFO{};
    info_.samplerate = b.format.rate;
    info_.channels = b.format.channels;
    switch (type_) {
      case FT_FLAC:
        info_.format = SF_FORMAT_FLAC |
                       (b.format.size == sample::SIZE_BYTE ? SF_FORMAT_PCM_S8 : SF_FORMAT_PCM_16);
        break;
      case FT_OGG: info_.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS; break;
      case FT_OPUS: info_.format = SF_FORMAT_OGG | SF_FORMAT_OPUS; break;
      case FT_MP3: info_.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III; break;
      default: return FE_NOT_WRITABLE;
    }
    sf_ = lib_->sf_open_virtual(&g_io, SFM_WRITE, &info_, &out);
    if (!sf_) return FE_WRITE_FAILED;
    // Vorbis at quality 0.5, Opus at 128 kbit/s, MP3 at a constant 192 kbit/s (the most an
    // MPEG-2 rate allows below 32000 Hz). The half steps keep the library's truncation of
    // the bit rate off the value below.
    if (type_ == FT_OGG) {
      double level = 0.5;
      lib_->sf_command(sf_, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
    } else if (type_ == FT_OPUS) {
      double perChannel = 128000.0 / info_.channels;
      double level = 1.0 - (perChannel - 6000.0 + 0.5) / 250000.0;
      lib_->sf_command(sf_, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
    } else if (type_ == FT_MP3) {
      int mode = SF_BITRATE_MODE_CONSTANT;
      lib_->sf_command(sf_, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
      double level = info_.samplerate >= 32000 ? (320.0 - 192.0 - 0.5) / 288.0 : 0.0;
      lib_->sf_command(sf_, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
    }
    // The tags hold UTF-8; libFLAC crashes on anything else, so other bytes go as Latin-1.
    // A WAVE file's INFO list gives its comment item, not the list's bytes.
    const std::string comment = riff::CommentTextOf(b.comment);
    if (!comment.empty()) {
      const std::string tag = TagText(comment.data(), comment.size());
      lib_->sf_set_string(sf_, SF_STR_COMMENT, tag.c_str());
    }
    return FE_OK;
  }

  int WriteData(sample::Stream&, sample::SampleStore& s, SaveContext&) override {
    const sample::SampleBuffer& b = s.current;
    const std::int64_t frames = b.Frames();
    const std::int16_t* values = b.data;
    std::vector<float> floats(type_ == FT_FLAC ? 0 : std::size_t(kBlockFrames * info_.channels));
    process::ProgressTicker progress(frames);
    progress.Update(0);
    for (std::int64_t done = 0; done < frames;) {
      if (os::StopRequested()) {
        CloseFile();
        return FE_HEADER;
      }
      const sf_count_t n = std::min<sf_count_t>(kBlockFrames, frames - done);
      const std::int16_t* from = values + done * info_.channels;
      sf_count_t put;
      if (type_ == FT_FLAC) {
        put = lib_->sf_writef_short(sf_, from, n);
      } else {
        // The lossy encoders take float; libsndfile 1.2's MP3 path for 16-bit stereo
        // values garbles them.
        for (std::size_t i = 0; i < std::size_t(n * info_.channels); ++i)
          floats[i] = from[i] * (1.0f / 32768.0f);
        put = lib_->sf_writef_float(sf_, floats.data(), n);
      }
      if (put != n) {
        CloseFile();
        return FE_WRITE_FAILED;
      }
      done += n;
      progress.Update(done);
    }
    progress.Finish();
    // Closing writes what the encoder still holds.
    return CloseFile() ? FE_OK : FE_WRITE_FAILED;
  }

  int WriteFinish(sample::Stream&, sample::SampleStore& s, SaveContext&) override {
    CloseFile();
    sample::RestoreFormat(s.current.format, saved_);
    return FE_OK;
  }

 private:
  int Fail(sample::SampleBuffer& b, int code) {
    b.count = 0;
    b.data = nullptr;
    CloseExtra();
    CloseFile();
    return code;
  }

  int Parts() const {
    const int asked = g_parallelParts.load();
    if (asked > 0) return asked;
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  }

  bool ParallelFits(sample::Stream& in, const LoadContext& ctx, std::int64_t expect) const {
    return (info_.format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS && expect == info_.frames &&
           expect >= kParallelMinFrames && in.File() != nullptr && !ctx.path.empty() &&
           Parts() > 1;
  }

  // One later part: its own stream and handle on the same file.
  struct Part {
    sample::Stream stream;
    SNDFILE* sf = nullptr;
    std::int64_t from = 0, to = 0, got = -1;
    std::vector<std::int16_t> check;  // the kCheckFrames frames before `from`
  };

  int ReadParallel(const std::string& path, std::int16_t* dst, std::int64_t expect,
                   process::ProgressTicker& progress, std::int64_t& frames, SNDFILE*& rest) {
    const int n = Parts();
    const int ch = info_.channels;
    parts_.clear();
    for (int i = 1; i < n; ++i) {
      auto p = std::make_unique<Part>();
      p->from = expect * i / n;
      p->to = expect * (i + 1) / n;
      SF_INFO other{};
      if (p->stream.Open(path, "rb"))
        p->sf = lib_->sf_open_virtual(&g_io, SFM_READ, &other, &p->stream);
      if (p->sf && (other.frames != info_.frames || other.channels != ch ||
                    other.format != info_.format)) {
        lib_->sf_close(p->sf);
        p->sf = nullptr;
      }
      parts_.push_back(std::move(p));
    }
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> done{0};
    std::vector<std::thread> workers;
    for (auto& part : parts_) {
      if (!part->sf) continue;
      Part* p = part.get();
      workers.emplace_back([this, p, dst, ch, &stop, &done] {
        Decoder d{lib_, p->sf, Path::Floats, ch};
        const std::int64_t start = p->from - kCheckFrames;
        if (lib_->sf_seek(p->sf, start, SEEK_SET) != start) return;
        p->check.resize(static_cast<std::size_t>(kCheckFrames * ch));
        if (d.Into(p->check.data(), 0, kCheckFrames, nullptr, &stop) != kCheckFrames) return;
        p->got = d.Into(dst, p->from, p->to, nullptr, &stop, &done);
      });
    }
    Decoder first{lib_, sf_, Path::Floats, ch};
    const std::int64_t head = parts_.empty() ? expect : parts_.front()->from;
    const std::int64_t got = first.Into(dst, 0, head, &progress, &stop, &done);
    if (got < 0) stop = true;
    for (std::thread& w : workers) w.join();
    if (got < 0 || os::StopRequested()) return FE_HEADER;
    frames = got;
    rest = sf_;
    bool ended = got < head;
    int taken = 1;
    // In order: a part whose check window agrees with what came before is taken; from the
    // first that does not, the handle before it reads on.
    for (auto& part : parts_) {
      if (ended) break;
      const Part& p = *part;
      const bool agrees =
          frames == p.from && p.sf && p.got >= 0 &&
          std::memcmp(p.check.data(), dst + (p.from - kCheckFrames) * ch,
                      p.check.size() * sizeof(std::int16_t)) == 0 &&
          (p.got == p.to - p.from || &part == &parts_.back());
      if (!agrees) break;
      frames = p.from + p.got;
      rest = p.sf;
      ended = p.got < p.to - p.from;  // the stream ended in the last part
      ++taken;
    }
    g_partsTaken = taken;
    if (!ended && frames < expect) {
      Decoder on{lib_, rest, Path::Floats, ch};
      const std::int64_t more = on.Into(dst, frames, expect, &progress, nullptr, &done);
      if (more < 0) return FE_HEADER;
      frames += more;
    }
    return FE_OK;
  }

  void CloseExtra() {
    for (auto& p : parts_)
      if (p->sf) lib_->sf_close(p->sf);
    parts_.clear();
  }

  bool CloseFile() {
    if (!sf_) return true;
    const bool ok = lib_->sf_close(sf_) == 0;
    sf_ = nullptr;
    return ok;
  }

  std::int32_t type_;
  int refusal_;
  const Library* lib_ = nullptr;
  SNDFILE* sf_ = nullptr;
  SF_INFO info_{};
  std::int64_t fileBytes_ = 0;
  sample::ForcedFormat saved_{};
  std::vector<std::unique_ptr<Part>> parts_;
};

}  // namespace

std::unique_ptr<Codec> HandOffByContent(sample::Stream& in, std::int32_t& type) {
  const std::int32_t t = Sniff(in);
  if (t != FT_WAV && t != FT_AIFF) return nullptr;
  type = t;
  return std::make_unique<SndfileCodec>(t, FE_STYLE);
}

std::unique_ptr<Codec> HandOffByEncoding(std::int32_t type, int refusal) {
  if (type != FT_WAV) return nullptr;
  return std::make_unique<SndfileCodec>(type, refusal);
}

}  // namespace formats::sndfile

namespace formats {

std::unique_ptr<Codec> MakeSndfileCodec(std::int32_t type) {
  return std::make_unique<sndfile::SndfileCodec>(type, FE_STYLE);
}

}  // namespace formats

namespace formats::sndfile {

void SetParallelParts(int parts) { g_parallelParts = parts; }
int PartsTaken() { return g_partsTaken; }

}  // namespace formats::sndfile
