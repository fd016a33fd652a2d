#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace resources::jet {

// Where one row lies on a data page, by the page's table of row offsets.
struct RowExtent {
  std::size_t start;
  std::size_t end;  // one past the row's last byte
};

// The extent of row `row` on `page`, whose row count stands at `rowCountOffset`: nothing when
// the page holds no such row, the row is deleted or only points elsewhere, or its bytes do not
// lie between the offset table and the page's end.
std::optional<RowExtent> FindRow(std::span<const std::uint8_t> page, std::size_t rowCountOffset,
                                 std::size_t row);

}  // namespace resources::jet
