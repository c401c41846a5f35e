// The 80-bit IEEE extended numbers AIFF stores its rate in.
#pragma once
#include <cstdint>

namespace formats {

// False for infinity or a value outside the 32-bit range.
bool ExtendedToRate(const std::uint8_t bytes[10], std::int32_t& rate);
void RateToExtended(std::int32_t rate, std::uint8_t bytes[10]);

}  // namespace formats
