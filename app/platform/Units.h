#pragma once

#include <cmath>
#include <cstdint>

namespace platform {

// The stored layout measures positions and sizes in twips, 1440 to the inch.
using Twips = std::int32_t;
inline constexpr double kTwipsPerInch = 1440.0;

// Twips per pixel for a screen of the given logical resolution (15 at 96 dots per inch).
inline double TwipsPerPixelAt(double logicalDotsPerInch) {
  return kTwipsPerInch / logicalDotsPerInch;
}

inline int TwipsToPixels(Twips twips, double twipsPerPixel) {
  return static_cast<int>(std::lround(twips / twipsPerPixel));
}

// HIMETRIC: hundredths of a millimetre; 2540 to the inch.
inline double HimetricToTwips(double himetric) {
  return himetric * kTwipsPerInch / 2540.0;
}

// A 32-bit colour value: with the top bit clear the low three bytes are red, green and blue
// (red lowest); with it set, the low byte names a system colour.
struct Colour {
  std::uint32_t value = 0;

  constexpr bool IsSystem() const { return (value & 0x80000000u) != 0; }
  constexpr int SystemIndex() const { return static_cast<int>(value & 0xFFu); }
  constexpr int Red() const { return static_cast<int>(value & 0xFFu); }
  constexpr int Green() const { return static_cast<int>((value >> 8) & 0xFFu); }
  constexpr int Blue() const { return static_cast<int>((value >> 16) & 0xFFu); }
};

namespace system_colour {
inline constexpr int kWindow = 5;
inline constexpr int kAppWorkspace = 12;
}  // namespace system_colour

}  // namespace platform
