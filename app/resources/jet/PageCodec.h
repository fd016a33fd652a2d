#pragma once

// The small pieces of the Jet file format that reading and writing a database share: the RC4
// cipher of the definition page and of encoded pages, and the UTF-16 form of stored text.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace resources::jet {

// The fixed key of the encrypted range of the database definition page.
inline constexpr std::array<std::uint8_t, 4> kDefinitionPageKey = {0xC7, 0xDA, 0x39, 0x6B};

// RC4 over `data` in place; applying it twice with the same key restores the data.
void Rc4(std::span<const std::uint8_t> key, std::span<std::uint8_t> data);

// UTF-8 to UTF-16 code units; nothing for text that is not valid UTF-8 (overlong forms and
// surrogates included).
std::optional<std::u16string> Utf8ToUtf16(std::string_view text);

}  // namespace resources::jet
