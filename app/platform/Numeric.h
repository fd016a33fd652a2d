#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "Error.h"

namespace platform {

// 32-bit float division with the runtime's traps: C++ yields infinity or NaN silently, the
// runtime raises an error instead.
inline float DivideSingle(float dividend, float divisor) {
  if (divisor == 0.0f) {
    if (dividend == 0.0f || std::isnan(dividend)) {
      throw RuntimeError("Overflow", error_number::kOverflow);
    }
    throw RuntimeError("Division by zero", error_number::kDivisionByZero);
  }
  const float quotient = dividend / divisor;
  if (!std::isfinite(quotient)) {
    throw RuntimeError("Overflow", error_number::kOverflow);
  }
  return quotient;
}

// Conversion of a 32-bit integer to the runtime's 16-bit Integer.
inline std::int16_t ToInteger16(std::int32_t value) {
  if (value < std::numeric_limits<std::int16_t>::min() ||
      value > std::numeric_limits<std::int16_t>::max()) {
    throw RuntimeError("Overflow", error_number::kOverflow);
  }
  return static_cast<std::int16_t>(value);
}

// 16-bit Integer addition, as the runtime does it for a For counter.
inline std::int16_t AddInteger16(std::int16_t left, std::int16_t right) {
  return ToInteger16(static_cast<std::int32_t>(left) + static_cast<std::int32_t>(right));
}

}  // namespace platform
