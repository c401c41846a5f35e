// Helpers for the file-format tests: a clean global sample, loading bytes through the
// load dispatch, saving through the save dispatch, and big-endian/little-endian builders.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/scripted_ws.h"
#include "formats/dispatch.h"
#include "sample/sample.h"

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

// Puts the global sample and the settings flags back to a known state, before and after.
class FormatsFixtureState {
 public:
  FormatsFixtureState();
  ~FormatsFixtureState();
};

// Installs values into the global store's current buffer (modified flag as given).
void InstallSample(const std::vector<std::int16_t>& values, std::int32_t rate,
                   std::int16_t channels, std::int32_t style, std::int16_t size,
                   std::int32_t byteOrder = 0, const std::string& comment = "",
                   std::int32_t modified = 0);
std::vector<std::int16_t> CurrentValues();
std::string CurrentComment();

// The load dispatch on a memory image (current buffer emptied first).
int LoadImage(const Bytes& image, std::int32_t type, std::uint32_t flags = 0,
              std::int32_t rate = 0, std::int16_t channels = 0, std::int32_t byteOrder = 0,
              const std::string& path = "test");
// The save dispatch into memory; code through *code.
Bytes SaveImage(std::int32_t type, int* code = nullptr, int interactive = 0,
                std::int32_t byteOrder = 0);

// Byte builders.
struct ByteWriter {
  Bytes b;
  ByteWriter& Id(const char* four);
  ByteWriter& Be32(std::uint32_t v);
  ByteWriter& Be16(std::uint16_t v);
  ByteWriter& Le32(std::uint32_t v);
  ByteWriter& Le16(std::uint16_t v);
  ByteWriter& U8(std::uint8_t v);
  ByteWriter& Raw(const Bytes& more);
  ByteWriter& Text(const std::string& s);
};
std::uint32_t Be32At(const Bytes& b, std::size_t at);
std::uint32_t Le32At(const Bytes& b, std::size_t at);
std::uint16_t Le16At(const Bytes& b, std::size_t at);

}  // namespace testing_support
