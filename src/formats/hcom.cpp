// Macintosh HCOM: 8-bit mono sound as the first byte and Huffman codes of the differences
// between successive bytes, inside a MacBinary wrapper.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <vector>

#include "formats/codec.h"
#include "formats/filetypes.h"
#include "os/thread.h"
#include "sample/convert.h"
#include "process/process.h"

namespace formats {

namespace {

// 256 possible differences make at most 256 leaves and 255 inner nodes, 511 entries in all.
constexpr int kMaxEntries = 512;
constexpr std::int64_t kStopEvery = 65536;

// A leaf has left -1 and the difference in right; an inner node has the indexes of its two
// children. Entry 0 is the root. The weight serves only while building and is not written.
struct Entry {
  std::int64_t weight = 0;
  std::int16_t left = 0;
  std::int16_t right = 0;
};

// Codes are built from counts of up to 2^31 values, so they can outgrow 32 bits.
struct Code {
  std::uint64_t bits = 0;  // bit j = branch taken at depth j, 1 = right
  int length = 0;
};

// Packs codes into 32-bit words, first bit highest, and adds each full word to a checksum that
// wraps at 32 bits.
class BitSink {
 public:
  BitSink(sample::Stream* out) : out_(out) {}
  // Emits the code's bits from the lowest up; each lands below the previous one.
  void Emit(const Code& c) {
    std::uint64_t code = c.bits;
    for (int left = c.length; left > 0;) {
      // A code may cross a word boundary: with 30 bits pending, a 5-bit code goes out as 2 bits
      // and then 3.
      const int n = std::min(left, 32 - bits_);
      // The next n bits of the code, first one most significant.
      std::uint32_t chunk = 0;
      // Reverses the order: left, right, right is stored as binary 110 and leaves as 011.
      for (int j = 0; j < n; ++j) {
        chunk = (chunk << 1) | static_cast<std::uint32_t>(code & 1);
        code >>= 1;
      }
      // A full 32 bits only come when the word is empty; shifting by 32 would be undefined, so the
      // chunk replaces it.
      acc_ = n == 32 ? chunk : (acc_ << n) | chunk;
      bits_ += n;
      left -= n;
      if (bits_ == 32) Flush();
    }
  }
  void Finish() {
    // Zero bits fill the last word, which makes Emit flush it.
    if (bits_ != 0) Emit({0, 32 - bits_});
  }
  std::uint32_t checksum() const { return checksum_; }

 private:
  void Flush() {
    checksum_ += acc_;
    if (out_) out_->WriteLong(acc_, 1);
    acc_ = 0;
    bits_ = 0;
  }
  sample::Stream* out_;
  std::uint32_t acc_ = 0;
  int bits_ = 0;
  std::uint32_t checksum_ = 0;
};

class HcomCodec : public ForcingCodec {
 public:
  bool Check(sample::Stream& in, LoadContext& ctx) override {
    HcomCodec probe;
    return CheckByReadingHeader(probe, in, ctx);
  }

  int ReadHeader(sample::Stream& in, sample::SampleStore& s, LoadContext&) override {
    auto& f = s.current.format;
    ApplyForcing(f, FT_HCOM);
    f.channels = 1;
    char tag[4];
    in.ClearEof();
    if (!in.Seek(65) || in.Read(tag, 4) != 4 || std::memcmp(tag, "FSSD", 4) != 0) return FE_HEADER;
    // The two fork lengths of the MacBinary header are read past and not used; the next seek sets
    // the position anew.
    in.Seek(83);
    in.ReadLong(1);
    in.ReadLong(1);
    if (!in.Seek(128) || in.Read(tag, 4) != 4 || std::memcmp(tag, "HCOM", 4) != 0)
      return FE_HEADER;
    // Held in 64 bits because it may exceed the 32-bit count field; ReadData works from this
    // value, not from the clipped count.
    announced_ = in.ReadLong(1);
    in.ReadLong(1);  // checksum, not verified
    const std::uint32_t compression = in.ReadLong(1);
    const std::uint32_t divisor = in.ReadLong(1);
    if (in.Eof() || compression != 1 || divisor == 0 || divisor > 4) return FE_HEADER;
    // Divisors 1 to 4 give 22050, 11025, 7350 and 5512, the same rates WriteHeader accepts.
    f.rate = static_cast<std::int32_t>(22050 / divisor);
    const std::uint16_t n = in.ReadWord(1);
    if (in.Eof() || n > kMaxEntries) return FE_HEADER;
    // Child indexes are taken unchecked here; ReadData tests each one as it follows it.
    dict_.assign(n, Entry{});
    for (auto& e : dict_) {
      e.left = static_cast<std::int16_t>(in.ReadWord(1));
      e.right = static_cast<std::int16_t>(in.ReadWord(1));
    }
    in.ReadByte();  // pad
    if (in.Eof()) return FE_HEADER;
    s.current.count =
        static_cast<std::int32_t>(std::min<std::int64_t>(announced_, std::numeric_limits<std::int32_t>::max()));
    return FE_OK;
  }

  int ReadData(sample::Stream& in, sample::SampleStore& s, LoadContext&) override {
    auto& b = s.current;
    b.count = 0;
    if (announced_ == 0) return FE_OK;
    // Every value after the first takes at least one bit of whole code words.
    const std::int64_t rest = in.Remaining();
    if (rest <= 0) {
      process::ReportProgress(process::ProgressMode::Post, 1, 1);
      return FE_HEADER;
    }
    const std::int64_t fillable = 1 + (rest - 1) / 4 * 32;
    const std::int64_t n = std::min(announced_, fillable);
    if (n > std::numeric_limits<std::int32_t>::max()) return FE_MEMORY;
    b.count = static_cast<std::int32_t>(n);
    if (sample::AllocateData(b) != 0) {
      b.count = 0;
      return FE_MEMORY;
    }
    std::int16_t* data = b.data.Mutable();
    std::uint32_t v = in.ReadByte();
    data[0] = static_cast<std::int16_t>((static_cast<int>(v) - 128) * 256);
    const std::int64_t entries = static_cast<std::int64_t>(dict_.size());
    if (n > 1 && entries == 0) return FE_SIZE;  // no root to start a code from
    std::uint32_t acc = 0;
    int avail = 0;
    process::ProgressTicker ticker(n);
    ticker.Update(0);
    std::int64_t nextTenth = ticker.NextTenth(0);
    for (std::int64_t i = 1; i < n; ++i) {
      if (i % kStopEvery == 0 && os::StopRequested()) return FE_HEADER;
      if (i >= nextTenth) {
        ticker.Update(i);
        nextTenth = ticker.NextTenth(i);
      }
      std::int64_t node = 0;
      do {
        if (avail == 0) {
          acc = in.ReadLong(1);
          if (in.Eof()) {
            process::ReportProgress(process::ProgressMode::Post, 1, 1);
            return FE_HEADER;
          }
          avail = 32;
        }
        node = (acc & 0x80000000u) ? dict_[static_cast<std::size_t>(node)].right
                                   : dict_[static_cast<std::size_t>(node)].left;
        if (node < 0 || node >= entries) return FE_SIZE;
        acc <<= 1;
        --avail;
      } while (dict_[static_cast<std::size_t>(node)].left >= 0);
      v = (v + static_cast<std::uint32_t>(dict_[static_cast<std::size_t>(node)].right)) & 0xFF;
      data[i] = v == 0 ? static_cast<std::int16_t>(-32512)
                         : static_cast<std::int16_t>((static_cast<int>(v) - 128) * 256);
    }
    ticker.Finish();
    return n < announced_ ? FE_HEADER : FE_OK;
  }

  // One channel at 22050 Hz divided by 1 to 4; the save is refused before the file is
  // touched, so a script's save shows the box the Save window shows.
  bool CanHold(const sample::SampleBuffer& b) const override { return Holds(b.format); }
  int CannotHoldCode(const sample::SampleBuffer&) const override { return FE_HEADER; }

  int WriteHeader(sample::Stream& out, sample::SampleStore& s, SaveContext&) override {
    auto& f = s.current.format;
    if (!Holds(f)) return FE_HEADER;
    saved_ = sample::SaveFormat(f);
    ApplyForcing(f, FT_HCOM);
    std::array<std::uint8_t, 132> head{};
    head[1] = 1;
    head[2] = 'A';
    std::memcpy(&head[65], "FSSD", 4);
    head[86] = 32;  // data fork length, big endian
    std::memcpy(&head[128], "HCOM", 4);
    out.Write(head.data(), head.size());
    return FE_OK;
  }

  int WriteData(sample::Stream& out, sample::SampleStore& s, SaveContext&) override {
    const auto& b = s.current;
    const std::int64_t count = b.data ? b.count : 0;
    BuildDictionary(b.data, count);
    AssignCodes();
    // One run counts 0 to 50 %, the other 50 to 100 %.
    process::ProgressTicker ticker(2 * count);
    std::uint32_t checksum = 0;
    // The checksum stands before the codes in the file, so a first run without output computes it
    // and a second one writes.
    if (int rc = Encode(nullptr, b.data, count, ticker, 0, &checksum)) return rc;
    out.WriteLong(static_cast<std::uint32_t>(count), 1);
    out.WriteLong(checksum, 1);
    out.WriteLong(1, 1);
    out.WriteLong(static_cast<std::uint32_t>(22050 / b.format.rate), 1);
    out.WriteWord(static_cast<std::uint16_t>(dict_.size()), 1);
    for (const auto& e : dict_) {
      out.WriteWord(static_cast<std::uint16_t>(e.left), 1);
      out.WriteWord(static_cast<std::uint16_t>(e.right), 1);
    }
    out.WriteByte(0);
    if (int rc = Encode(&out, b.data, count, ticker, count, nullptr)) return rc;
    ticker.Finish();
    return FE_OK;
  }

 private:
  static bool Holds(const sample::SampleFormat& f) {
    return f.channels == 1 &&
           (f.rate == 5512 || f.rate == 7350 || f.rate == 11025 || f.rate == 22050);
  }
  static int High(const std::int16_t* data, std::int64_t i) { return data[i] >> 8; }
  static int Diff(const std::int16_t* data, std::int64_t i) {
    return (High(data, i) - High(data, i - 1)) & 0xFF;
  }

  void BuildDictionary(const std::int16_t* data, std::int64_t count) {
    std::array<std::int64_t, 256> hist{};
    for (std::int64_t i = 1; i < count; ++i) ++hist[static_cast<std::size_t>(Diff(data, i))];
    std::vector<Entry> e(kMaxEntries);
    int k = 0;
    // Counts go in negated, so sorting by ascending weight puts the most frequent difference first
    // and the rarest last.
    for (int d = 0; d < 256; ++d)
      if (hist[static_cast<std::size_t>(d)] != 0) e[k++] = {-hist[static_cast<std::size_t>(d)], -1, static_cast<std::int16_t>(d)};
    // One difference value alone would get a code of no bits, which no reader can decode;
    // an unused second leaf gives it a one-bit code. A sample without differences (one
    // value) still gets that two-leaf dictionary, since readers refuse an empty one.
    if (k == 0) e[k++] = {0, -1, 0};
    if (k == 1) e[k++] = {0, -1, static_cast<std::int16_t>((e[0].right + 1) & 0xFF)};
    for (int p = 0; p < k; ++p)
      for (int q = p + 1; q < k; ++q)
        if (e[q].weight < e[p].weight) std::swap(e[p], e[q]);
    // Joins the two rarest of the first a entries. The one at a - 2 moves to the end, the one at a
    // - 1 stays for good, and their parent is inserted in order before it, so stored child indexes
    // remain valid. Counts 5, 3, 2 give root 0 with children 1 and 4, and node 1 with children 2
    // and 3.
    for (int a = k; a > 1; --a, ++k) {
      e[k] = e[a - 2];
      const std::int64_t c = e[a - 1].weight + e[a - 2].weight;
      int m = a - 3;
      while (m >= 0 && e[m].weight > c) {
        e[m + 1] = e[m];
        --m;
      }
      e[m + 1] = {c, static_cast<std::int16_t>(a - 1), static_cast<std::int16_t>(k)};
    }
    e.resize(k);
    dict_ = std::move(e);
  }

  void AssignCodes() {
    codes_.fill(Code{});
    if (dict_.empty()) return;
    struct Step {
      int node;
      std::uint64_t code;
      int length;
    };
    // Walks the tree from the root with its own stack. Differences that do not occur keep a code
    // of length 0, which Encode does not look up.
    std::vector<Step> todo{{0, 0, 0}};
    while (!todo.empty()) {
      const Step st = todo.back();
      todo.pop_back();
      const Entry& e = dict_[static_cast<std::size_t>(st.node)];
      if (e.left < 0) {
        codes_[static_cast<std::size_t>(e.right & 0xFF)] = {st.code, st.length};
        continue;
      }
      // Shifting a 64-bit value by 64 or more is undefined, hence the test.
      const std::uint64_t bit = st.length < 64 ? std::uint64_t{1} << st.length : 0;
      todo.push_back({e.left, st.code, st.length + 1});
      todo.push_back({e.right, st.code + bit, st.length + 1});
    }
  }

  // One encoder run; out null only sums the words. Progress runs from `base` on the ticker.
  int Encode(sample::Stream* out, const std::int16_t* data, std::int64_t count,
             process::ProgressTicker& ticker, std::int64_t base, std::uint32_t* checksum) {
    BitSink sink(out);
    // The first value goes out as an unsigned byte outside the checksum: -128 becomes 0 and 0
    // becomes 128, and an empty sample writes 128.
    if (out) out->WriteByte(static_cast<std::uint8_t>(count > 0 ? High(data, 0) - 128 : 0x80));
    ticker.Update(base);
    std::int64_t nextTenth = ticker.NextTenth(base);
    for (std::int64_t i = 1; i < count; ++i) {
      if (i % kStopEvery == 0 && os::StopRequested()) return FE_HEADER;
      if (base + i >= nextTenth) {
        ticker.Update(base + i);
        nextTenth = ticker.NextTenth(base + i);
      }
      sink.Emit(codes_[static_cast<std::size_t>(Diff(data, i))]);
    }
    sink.Finish();
    if (checksum) *checksum = sink.checksum();
    return FE_OK;
  }

  // Set by ReadHeader and needed by ReadData, so both must run on the same instance.
  std::int64_t announced_ = 0;
  // Filled by ReadHeader on a load and by BuildDictionary on a save.
  std::vector<Entry> dict_;
  // Indexed by the difference, 0 to 255.
  std::array<Code, 256> codes_{};
};

}  // namespace

std::unique_ptr<Codec> MakeHcomCodec() { return std::make_unique<HcomCodec>(); }

}  // namespace formats
