/*
 * Walks a table definition's page chain through libmdb's alternate page buffer, counting its pages
 * and reading the column and index counts from the first page. It then refuses a definition whose
 * counts need more bytes than the chain holds.
 */
#include "TableDefinition.h"

#include <sys/types.h>
#include <string>

#include "LittleEndian.h"

namespace resources::jet {
namespace {

constexpr std::uint8_t kTableDefinitionPage = 0x02;
constexpr std::size_t kNextPageAt = 4;

// The least room each counted entry takes in a definition: a real index's entry and its own
// definition; a column's entry and the length of its name; a logical index's entry and the
// length of its name.
struct EntrySizes {
  std::uint64_t realIndex;
  std::uint64_t column;
  std::uint64_t index;
};

// For Jet 4 a column needs tab_col_entry_size + 2 bytes and a logical index 28 + 2; Jet 3 uses
// one-byte name lengths.
EntrySizes LeastSizes(const MdbHandle* mdb, bool jet3) {
  const MdbFormatConstants& format = *mdb->fmt;
  const std::uint64_t nameLength = jet3 ? 1 : 2;
  return {.realIndex = format.tab_ridx_entry_size + (jet3 ? 39u : 52u),
          .column = format.tab_col_entry_size + nameLength,
          .index = (jet3 ? 20u : 28u) + nameLength};
}

}  // namespace

void CheckTableDefinition(const Database& database, MdbHandle* mdb, std::uint32_t firstPage,
                          const char* whose) {
  const auto damaged = [&](const char* what) {
    database.Damaged(std::string(whose) + " definition " + what);
  };
  const std::uint64_t pageCount = database.page.pageCount();
  const auto pageSize = static_cast<std::size_t>(mdb->fmt->pg_size);
  const MdbFormatConstants& format = *mdb->fmt;

  std::uint64_t columns = 0, indices = 0, realIndices = 0;
  std::uint64_t pages = 0;
  // pages counts the pages read; a first page of 0 leaves the chain empty, so pages is 0 and there
  // is no room for any entry.
  for (std::uint64_t page = firstPage; page != 0; ++pages) {
    if (page >= pageCount)
      damaged("names a page the file lacks");
    // A chain with more pages than the file holds must revisit a page.
    if (pages >= pageCount)
      damaged("runs in a loop");
    if (mdb_read_alt_pg(mdb, static_cast<unsigned long>(page)) != static_cast<ssize_t>(pageSize))
      damaged("cannot be read");
    const std::uint8_t* bytes = mdb->alt_pg_buf;
    if (bytes[0] != kTableDefinitionPage)
      damaged("is not on a table definition page");
    // The counts are read from the first page only.
    if (pages == 0) {
      columns = Le16(bytes + format.tab_num_cols_offset);
      indices = Le32(bytes + format.tab_num_idxs_offset);
      realIndices = Le32(bytes + format.tab_num_ridxs_offset);
    }
    page = Le32(bytes + kNextPageAt);
  }
  const EntrySizes least = LeastSizes(mdb, database.page.format() == DefinitionPage::Format::kJet3);
  // The 64-bit arithmetic keeps a 32-bit count times an entry size from overflowing; e.g. two Jet
  // 4 columns need 2 × (tab_col_entry_size + 2) bytes beyond the start offset.
  const std::uint64_t needed = format.tab_cols_start_offset + realIndices * least.realIndex +
                               columns * least.column + indices * least.index;
  if (needed > pages * pageSize)
    damaged("counts more columns and indices than it holds");
}

}  // namespace resources::jet
