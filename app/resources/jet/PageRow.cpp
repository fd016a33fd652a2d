#include "PageRow.h"

#include "LittleEndian.h"

namespace resources::jet {
namespace {

// Row offset flags: a deleted row, and a row that only points elsewhere.
constexpr std::uint16_t kRowFlags = 0xC000;
constexpr std::uint16_t kRowOffsetMask = 0x1FFF;

}  // namespace

std::optional<RowExtent> FindRow(std::span<const std::uint8_t> page, std::size_t rowCountOffset,
                                 std::size_t row) {
  if (rowCountOffset + 2 > page.size())
    return std::nullopt;
  const std::size_t rows = Le16(&page[rowCountOffset]);
  const std::size_t tableEnd = rowCountOffset + 2 + 2 * rows;
  if (row >= rows || tableEnd > page.size())
    return std::nullopt;
  // Rows are stored from the page's end downwards: a row ends where the one before it starts.
  const std::uint16_t entry = Le16(&page[rowCountOffset + 2 + 2 * row]);
  const std::size_t start = entry & kRowOffsetMask;
  const std::size_t end =
      row == 0 ? page.size() : Le16(&page[rowCountOffset + 2 * row]) & kRowOffsetMask;
  if ((entry & kRowFlags) || start < tableEnd || start >= end || end > page.size())
    return std::nullopt;
  return RowExtent{start, end};
}

}  // namespace resources::jet
