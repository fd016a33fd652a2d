#include "RowCheck.h"

#include <cstdint>

#include "LittleEndian.h"

namespace resources::jet {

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
    }
  }
  mdb_rewind_table(table);
}

}  // namespace resources::jet
