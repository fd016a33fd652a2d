/*
 * Implements the RC4 stream cipher and a strict UTF-8 to UTF-16 conversion used for stored text.
 */
#include "PageCodec.h"

#include <utility>

namespace resources::jet {

void Rc4(std::span<const std::uint8_t> key, std::span<std::uint8_t> data) {
  std::uint8_t state[256];
  for (int i = 0; i < 256; ++i)
    state[i] = static_cast<std::uint8_t>(i);
  std::uint8_t j = 0;
  // Key scheduling: the key repeats to fill 256 steps, so a 4-byte key is used 64 times.
  for (int i = 0; i < 256; ++i) {
    j = static_cast<std::uint8_t>(j + state[i] + key[static_cast<std::size_t>(i) % key.size()]);
    std::swap(state[i], state[j]);
  }
  std::uint8_t x = 0;
  std::uint8_t y = 0;
  for (std::uint8_t& byte : data) {
    x = static_cast<std::uint8_t>(x + 1);
    y = static_cast<std::uint8_t>(y + state[x]);
    std::swap(state[x], state[y]);
    byte ^= state[static_cast<std::uint8_t>(state[x] + state[y])];
  }
}

std::optional<std::u16string> Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::uint32_t code = 0;
    std::size_t extra = 0;
    // E.g. "é" is C3 A9: C3 & 0xE0 is 0xC0, so code = 3 and extra = 1; A9 adds 0x29, giving 3 << 6
    // | 0x29 = 0xE9.
    if (lead < 0x80) {
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      code = lead & 0x1F;
      extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      code = lead & 0x0F;
      extra = 2;
    } else if ((lead & 0xF8) == 0xF0) {
      code = lead & 0x07;
      extra = 3;
    } else {
      return std::nullopt;
    }
    if (i + extra >= text.size() && extra != 0)
      return std::nullopt;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80)
        return std::nullopt;
      code = code << 6 | (next & 0x3F);
    }
    // Rejects overlong forms such as C0 80, which decodes to 0 but uses two bytes, and lead bytes
    // F5 to F7, which decode past 0x10FFFF.
    static constexpr std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return std::nullopt;
    }
    // E.g. U+1F600 becomes 0xF600 after the subtraction, then 0xD800 + 0x3D = 0xD83D and 0xDC00 +
    // 0x200 = 0xDE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
    i += extra + 1;
  }
  return out;
}

}  // namespace resources::jet
