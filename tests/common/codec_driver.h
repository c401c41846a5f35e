// Helpers for driving one format codec directly: load bytes through the reader steps, save
// the sample through the writer steps, and compare values with what sox decodes.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/codec.h"
#include "sample/sample.h"

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;
using CodecFactory = std::function<std::unique_ptr<formats::Codec>()>;

// A sample store of its own that frees what it holds.
struct OwnedStore {
  sample::SampleStore s;
  OwnedStore() = default;
  OwnedStore(const OwnedStore&) = delete;
  ~OwnedStore() { Reset(); }
  void Reset();
  // Installs values with a description (copied), replacing what was there.
  void Set(const std::vector<std::int16_t>& values, std::int32_t rate, std::int16_t channels,
           std::int32_t style = sample::STYLE_SIGNED, std::int16_t size = 16,
           std::int32_t byteOrder = 0, const std::string& comment = "");
  std::vector<std::int16_t> Values() const;
  std::string Comment() const;
  sample::SampleFormat& Format() { return s.current.format; }
};

struct LoadOutcome {
  bool checked = false;  // header check answer
  int header = -1;       // header read result
  int data = -1;         // data read result (-1 when not reached)
};

// Runs check, header read, data read and finish on the bytes (a memory stream).
LoadOutcome LoadBytes(formats::Codec& c, const Bytes& bytes, OwnedStore& into,
                      formats::LoadContext ctx = {});
// The same on a file.
LoadOutcome LoadFile(formats::Codec& c, const std::string& path, OwnedStore& into,
                     formats::LoadContext ctx = {});

struct SaveOutcome {
  int prepare = 0, header = -1, data = -1;
  Bytes bytes;
};
// Runs prepare, header write, data write and finish into memory; stops where a step fails.
SaveOutcome SaveBytes(formats::Codec& c, OwnedStore& from, formats::SaveContext ctx = {});

// Loads the bytes on a worker whose stop has already been requested, as an aborted
// background load would; returns the data read result.
int LoadDataWhileStopping(const CodecFactory& make, const Bytes& bytes,
                          formats::LoadContext ctx = {});

// sox helpers (tests skip when sox is missing).
bool HaveSox();
// Decodes a file with sox into signed 16-bit values (all channels interleaved).
std::vector<std::int16_t> SoxDecode(const std::string& path, const std::string& typeArgs = "");
// Writes values as a signed 16-bit little-endian raw file.
void WriteS16(const std::string& path, const std::vector<std::int16_t>& v);

// A deterministic test signal: a few mixed sines with a ramp, full range.
std::vector<std::int16_t> TestSignal(std::size_t n, unsigned seed = 1);

}  // namespace testing_support
