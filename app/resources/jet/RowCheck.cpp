#include "RowCheck.h"

#include <cstdint>
#include <span>
#include <vector>

#include "LittleEndian.h"

namespace resources::jet {

namespace {

// The start of each variable-length column in a row, relative to the row, as libmdb's row
// splitter finds them (one more than the row's count, the last marking the end of the data),
// or nothing when the table has no such columns. Checks that the offset table lies inside the
// row.
std::vector<int> VariableOffsets(const Database& database, const MdbTableDef* table,
                                 std::span<const std::uint8_t> row, bool jet3, int columns) {
  if (table->num_var_cols == 0)
    return {};
  const int length = static_cast<int>(row.size());
  const int last = length - 1;  // libmdb counts from the row's last byte
  const int maskSize = (columns + 7) / 8;
  const int countSize = jet3 ? 1 : 2;
  if (last - maskSize - (countSize - 1) < countSize)
    database.Damaged("a row is cut short");
  const int count = jet3 ? row[last - maskSize] : Le16(&row[last - maskSize - 1]);
  if (count > columns)
    database.Damaged("a row counts more variable columns than columns");
  std::vector<int> offsets(static_cast<std::size_t>(count) + 1);
  if (!jet3) {
    if (last - maskSize - 3 - 2 * count < countSize)
      database.Damaged("a row's column offsets lie outside it");
    for (int i = 0; i <= count; ++i)
      offsets[i] = Le16(&row[last - maskSize - 3 - 2 * i]);
    return offsets;
  }
  // Jet 3 keeps one byte of each offset, and after the count a table of the columns at which
  // the offsets pass another 256 bytes; its last entry may be a dummy.
  int jumps = (length - 1) / 256;
  const int offsetsEnd = last - maskSize - jumps - 1;
  if (offsetsEnd - count < countSize)
    database.Damaged("a row's column offsets lie outside it");
  if ((offsetsEnd - count) / 256 < jumps)
    --jumps;
  int jumpsUsed = 0;
  for (int i = 0; i <= count; ++i) {
    while (jumpsUsed < jumps && i == row[last - maskSize - jumpsUsed - 1])
      ++jumpsUsed;
    offsets[i] = row[offsetsEnd - i] + jumpsUsed * 256;
  }
  return offsets;
}

// Checks that every column libmdb will take from the row lies inside it: each fixed-size
// column the row holds, each variable-length one between its neighbours, and each column's bit
// of the null mask.
void CheckColumnPlaces(const Database& database, const MdbTableDef* table,
                       std::span<const std::uint8_t> row, bool jet3, int columns) {
  const int length = static_cast<int>(row.size());
  const int countSize = jet3 ? 1 : 2;
  const std::vector<int> offsets = VariableOffsets(database, table, row, jet3, columns);
  for (std::size_t i = 1; i < offsets.size(); ++i) {
    if (offsets[i - 1] < countSize || offsets[i] < offsets[i - 1] || offsets[i] > length)
      database.Damaged("a row's column offsets are out of order");
  }
  const int variableInRow = offsets.empty() ? 0 : static_cast<int>(offsets.size()) - 1;
  const int fixedInRow = columns - variableInRow;
  int fixedSeen = 0;
  for (unsigned int i = 0; i < table->num_cols; ++i) {
    const auto* column = static_cast<const MdbColumn*>(g_ptr_array_index(table->columns, i));
    if (column->col_num / 8 >= (columns + 7) / 8)
      database.Damaged("a row's null mask lacks columns of its table");
    // libmdb gives a column the row does not hold no value at all, and then tests conditions
    // on it as if it had one.
    if (column->is_fixed ? ++fixedSeen > fixedInRow
                         : static_cast<int>(column->var_col_num) >= variableInRow)
      database.Damaged("a row lacks columns of its table");
    if (column->is_fixed && countSize + column->fixed_offset + column->col_size > length)
      database.Damaged("a row is shorter than its columns");
  }
}

}  // namespace

void CheckRows(const Database& database, MdbHandle* mdb, MdbTableDef* table) {
  const bool jet3 = database.page.format() == DefinitionPage::Format::kJet3;
  const int pageSize = static_cast<int>(mdb->fmt->pg_size);
  const int rowCountOffset = mdb->fmt->row_count_offset;
  // libmdb fills in only as many of its per-column slots as the row counts columns, and then
  // reads every slot of the table.
  const int columnsReached = static_cast<int>(table->num_cols);
  mdb_rewind_table(table);
  std::uint64_t pages = 0;
  while (mdb_read_next_dpg(table)) {
    if (++pages > database.page.pageCount())
      database.Damaged("a table's pages form a loop");
    const std::uint8_t* page = mdb->pg_buf;
    const int rows = Le16(page + rowCountOffset);
    if (rowCountOffset + 2 + 2 * rows > pageSize)
      database.Damaged("a data page is overfull");
    int end = pageSize;
    for (int row = 0; row < rows; ++row) {
      const int entry = Le16(page + rowCountOffset + 2 + 2 * row);
      const int start = entry & 0x1FFF;
      const int rowEnd = end;
      end = start;
      if (entry & 0x4000)
        continue;  // deleted: libmdb skips it unread
      if (start >= rowEnd || rowEnd > pageSize)
        database.Damaged("a row lies outside its page");
      const int length = rowEnd - start;
      const int countSize = jet3 ? 1 : 2;
      if (length < countSize)
        database.Damaged("a row is cut short");
      const int columns = jet3 ? page[start] : Le16(page + start);
      if (columns < columnsReached)
        database.Damaged("a row lacks columns of its table");
      if (countSize + (columns + 7) / 8 > length)
        database.Damaged("a row is cut short");
      CheckColumnPlaces(database, table, {page + start, static_cast<std::size_t>(length)}, jet3,
                        columns);
    }
  }
  mdb_rewind_table(table);
}

}  // namespace resources::jet
