#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../Ado.h"
#include "Database.h"

namespace resources::jet {

// A long value's first 12 bytes in its row: length and storage flags, then where its pages are.
inline constexpr int kLongValueHeader = 12;

// One column of the current row, with the read position of GetChunk.
struct ColumnValue {
  enum class Storage { kBytes, kPages };

  std::string name;
  MdbColumn* column = nullptr;
  Storage storage = Storage::kBytes;
  std::int32_t size = 0;
  std::uint8_t header[kLongValueHeader] = {};

  std::int64_t delivered = 0;
  // The bytes of the value not yet delivered that are at hand: the whole value for a value kept
  // in its row, one page's part for a value on long value pages.
  std::vector<std::uint8_t> segment;
  std::size_t segmentPos = 0;
  bool started = false;
  std::uint64_t segmentsRead = 0;
};

// Notes where the current row's value of a column lies, before the page buffer moves on.
void TakeValue(const Database& database, MdbHandle* mdb, ColumnValue& value);

// The value's next `length` bytes, or as many as remain.
ado::Bytes ReadBytes(const Database& database, MdbHandle* mdb, ColumnValue& value,
                     std::int64_t length);

// A long value of the current row the way libmdb's own reader (mdb_ole_read_full) gathers it:
// the whole row for a value in its row or on one page, every page of the chain otherwise, up
// to the chain's end rather than the stated length. Checked as it goes, so that a chain
// leaving the file or running in a loop is reported instead of followed.
std::vector<std::uint8_t> WholeLongValue(const Database& database, MdbHandle* mdb,
                                         MdbColumn* column, std::size_t limit);

}  // namespace resources::jet
