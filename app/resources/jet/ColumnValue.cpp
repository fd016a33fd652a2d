#include "ColumnValue.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <span>

#include "LittleEndian.h"
#include "PageRow.h"

namespace resources::jet {
namespace {

constexpr std::uint32_t kInlineFlag = 0x80000000u;
constexpr std::uint32_t kSinglePageFlag = 0x40000000u;
constexpr std::uint32_t kLengthMask = 0x3FFFFFFFu;
// A row pointer addresses one of at most 256 rows on a page.
constexpr std::uint64_t kRowsPerPage = 256;

// A long value page: a data page marked "LVAL".
constexpr std::uint8_t kDataPage = 0x01;
constexpr std::uint8_t kLongValueMark[] = {'L', 'V', 'A', 'L'};
constexpr std::size_t kLongValueMarkAt = 4;
// A row of a chain starts with the pointer to the next one.
constexpr std::size_t kChainPointer = 4;

// True when the row that `pointer` names is a row of a long value page inside the file, long
// enough for a chain's next pointer where the value goes on past it. libmdb takes whatever
// bytes the page's offsets name, so a page wiped or overwritten would otherwise read as part
// of the value.
bool IsLongValueRow(const Database& database, MdbHandle* mdb, std::uint32_t pointer, bool chained) {
  const std::uint64_t page = pointer >> 8;
  if (page == 0 || page >= database.page.pageCount())
    return false;
  const auto size = static_cast<std::size_t>(mdb->fmt->pg_size);
  if (mdb_read_alt_pg(mdb, static_cast<unsigned long>(page)) != static_cast<ssize_t>(size))
    return false;
  const std::span<const std::uint8_t> bytes(mdb->alt_pg_buf, size);
  if (bytes[0] != kDataPage || !std::equal(std::begin(kLongValueMark), std::end(kLongValueMark),
                                           bytes.begin() + kLongValueMarkAt)) {
    return false;
  }
  const std::optional<RowExtent> row =
      FindRow(bytes, static_cast<std::size_t>(mdb->fmt->row_count_offset), pointer & 0xFF);
  return row && (!chained || row->end - row->start >= kChainPointer);
}

// Brings the next part of a value into `segment`. A value kept in its row is there from the
// start; one on long value pages comes a page's part at a time through libmdb, which is
// handed only row pointers that lie inside the file.
void NextSegment(const Database& database, MdbHandle* mdb, ColumnValue& value) {
  if (value.storage == ColumnValue::Storage::kBytes) {
    database.Damaged("a value is shorter than its stated length");
  }
  MdbColumn* column = value.column;
  const std::uint32_t nextRow = value.started ? column->cur_blob_pg_row : Le32(value.header + 4);
  const std::uint64_t pageCount = database.page.pageCount();
  if (!IsLongValueRow(database, mdb, nextRow, !(Le32(value.header) & kSinglePageFlag))) {
    database.Damaged("a long value's pages are missing");
  }
  if (++value.segmentsRead > pageCount * kRowsPerPage) {
    database.Damaged("a long value's pages form a loop");
  }
  value.segment.assign(static_cast<std::size_t>(mdb->fmt->pg_size), 0);
  column->bind_ptr = value.segment.data();
  std::size_t got = 0;
  if (!value.started) {
    got = mdb_ole_read(mdb, column, value.header, value.segment.size());
    value.started = true;
  } else {
    got = mdb_ole_read_next(mdb, column, value.header);
  }
  column->bind_ptr = nullptr;
  if (got == 0 || got > value.segment.size()) {
    database.Damaged("a long value's pages are missing");
  }
  value.segment.resize(got);
  value.segmentPos = 0;
}

}  // namespace

void TakeValue(const Database& database, MdbHandle* mdb, ColumnValue& value) {
  const MdbColumn* column = value.column;
  if (column->col_type == MDB_BOOL) {
    // A yes/no column keeps its value in the row's null mask, where libmdb reports it as
    // "null" for No.
    value.segment.assign(1, column->cur_value_len ? 0 : 1);
    value.size = 1;
    return;
  }
  const int start = column->cur_value_start;
  const int length = column->cur_value_len;
  if (length <= 0)
    return;  // Null: no bytes
  if (start < 0 || start > mdb->fmt->pg_size || length > mdb->fmt->pg_size - start) {
    database.Damaged("a row lies outside its page");
  }
  const std::uint8_t* bytes = mdb->pg_buf + start;
  if (column->col_type != MDB_OLE && column->col_type != MDB_MEMO) {
    value.segment.assign(bytes, bytes + length);
    value.size = length;
    return;
  }
  if (length < kLongValueHeader)
    database.Damaged("a long value's header is cut short");
  std::memcpy(value.header, bytes, kLongValueHeader);
  const std::uint32_t word = Le32(value.header);
  value.size = static_cast<std::int32_t>(word & kLengthMask);
  if (word & kInlineFlag) {
    if (value.size > length - kLongValueHeader) {
      database.Damaged("a value is longer than its row");
    }
    value.segment.assign(bytes + kLongValueHeader, bytes + kLongValueHeader + value.size);
  } else if ((word & 0xC0000000u) == kSinglePageFlag || (word & 0xC0000000u) == 0) {
    value.storage = ColumnValue::Storage::kPages;
  } else {
    database.Damaged("a long value has unknown flags");
  }
}

ado::Bytes ReadBytes(const Database& database, MdbHandle* mdb, ColumnValue& value,
                     std::int64_t length) {
  const std::int64_t remaining = value.size - value.delivered;
  const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(length, remaining));
  ado::Bytes chunk;
  chunk.reserve(wanted);
  while (chunk.size() < wanted) {
    if (value.segmentPos == value.segment.size())
      NextSegment(database, mdb, value);
    const std::size_t take =
        std::min(wanted - chunk.size(), value.segment.size() - value.segmentPos);
    chunk.insert(chunk.end(), value.segment.begin() + static_cast<std::ptrdiff_t>(value.segmentPos),
                 value.segment.begin() + static_cast<std::ptrdiff_t>(value.segmentPos + take));
    value.segmentPos += take;
  }
  value.delivered += static_cast<std::int64_t>(wanted);
  return chunk;
}

std::vector<std::uint8_t> WholeLongValue(const Database& database, MdbHandle* mdb,
                                         MdbColumn* column, std::size_t limit) {
  const int start = column->cur_value_start;
  const int length = column->cur_value_len;
  if (length <= 0)
    return {};
  if (start < 0 || start > mdb->fmt->pg_size || length > mdb->fmt->pg_size - start ||
      length < kLongValueHeader) {
    database.Damaged("a catalog value lies outside its page");
  }
  std::uint8_t header[kLongValueHeader];
  std::memcpy(header, mdb->pg_buf + start, kLongValueHeader);
  const std::uint32_t word = Le32(header);
  if (word & kInlineFlag) {
    return {mdb->pg_buf + start + kLongValueHeader, mdb->pg_buf + start + length};
  }
  if ((word & 0xC0000000u) != kSinglePageFlag && (word & 0xC0000000u) != 0) {
    database.Damaged("a catalog value has unknown flags");
  }
  std::vector<std::uint8_t> whole;
  std::vector<std::uint8_t> segment(static_cast<std::size_t>(mdb->fmt->pg_size));
  const std::uint64_t pageCount = database.page.pageCount();
  std::uint32_t next = Le32(header + 4);
  for (std::uint64_t step = 0;; ++step) {
    if (step > 0 && ((word & kSinglePageFlag) || next == 0))
      break;
    if (!IsLongValueRow(database, mdb, next, !(word & kSinglePageFlag)))
      database.Damaged("a catalog value's pages are missing");
    if (step > pageCount * kRowsPerPage)
      database.Damaged("a catalog value's pages form a loop");
    column->bind_ptr = segment.data();
    const std::size_t got = step == 0 ? mdb_ole_read(mdb, column, header, segment.size())
                                      : mdb_ole_read_next(mdb, column, header);
    column->bind_ptr = nullptr;
    if (got > segment.size())
      database.Damaged("a catalog value's pages are missing");
    if (got == 0)
      break;
    if (whole.size() + got > limit)
      database.Damaged("a catalog value is too long");
    whole.insert(whole.end(), segment.begin(), segment.begin() + static_cast<std::ptrdiff_t>(got));
    next = column->cur_blob_pg_row;
  }
  return whole;
}

}  // namespace resources::jet
