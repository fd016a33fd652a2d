#include "UsageMap.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "LittleEndian.h"
#include "PageRow.h"

namespace resources::jet {
namespace {

// A map of kind 0 names pages by a bitmap in its own row, after the number of its first page.
constexpr std::uint8_t kInlineMap = 0;
constexpr std::size_t kInlineMapHeader = 5;
// A map of kind 1 lists bitmap pages, each of which covers a fixed run of pages.
constexpr std::uint8_t kPagedMap = 1;
constexpr std::size_t kBitmapPageHeader = 4;

class MapCheck {
 public:
  MapCheck(const Database& database, MdbHandle* mdb, const char* whose)
      : database_(database), mdb_(mdb), whose_(whose) {}

  // The bytes of the page `number`, which must lie inside the file; libmdb decodes them.
  std::vector<std::uint8_t> Page(std::uint64_t number) const {
    if (number >= database_.page.pageCount())
      Damaged("it names a page the file lacks");
    const auto size = static_cast<std::size_t>(mdb_->fmt->pg_size);
    if (mdb_read_alt_pg(mdb_, static_cast<unsigned long>(number)) != static_cast<ssize_t>(size))
      Damaged("it names a page that cannot be read");
    return {mdb_->alt_pg_buf, mdb_->alt_pg_buf + size};
  }

  // The map's bytes: the row that the definition page's pointer names.
  std::vector<std::uint8_t> MapBytes(std::uint32_t definitionPage) const {
    const std::vector<std::uint8_t> definition = Page(definitionPage);
    const std::size_t pointerAt = mdb_->fmt->tab_usage_map_offset;
    if (pointerAt + 4 > definition.size())
      Damaged("its pointer lies outside the table definition");
    const std::uint32_t pointer = Le32(&definition[pointerAt]);
    const std::vector<std::uint8_t> page = Page(pointer >> 8);
    const std::size_t row = pointer & 0xFF;
    const std::size_t countAt = static_cast<std::size_t>(mdb_->fmt->row_count_offset);
    const std::size_t rows = Le16(&page[countAt]);
    if (row >= rows || countAt + 2 + 2 * rows > page.size())
      Damaged("its row is not on its page");
    const std::optional<RowExtent> extent = FindRow(page, countAt, row);
    if (!extent)
      Damaged("its row lies outside its page");
    return {page.begin() + static_cast<std::ptrdiff_t>(extent->start),
            page.begin() + static_cast<std::ptrdiff_t>(extent->end)};
  }

  // Every page that the map names lies inside the file.
  void CheckNamedPages(const std::vector<std::uint8_t>& map) const {
    const std::uint64_t pageCount = database_.page.pageCount();
    if (map[0] == kInlineMap) {
      if (map.size() < kInlineMapHeader)
        Damaged("it is cut short");
      const std::uint64_t first = Le32(&map[1]);
      const std::size_t bits = (map.size() - kInlineMapHeader) * 8;
      // Only the bits from the file's end on can name a missing page.
      for (std::uint64_t bit = first < pageCount ? pageCount - first : 0; bit < bits; ++bit) {
        if (IsSet(&map[kInlineMapHeader], bit))
          Damaged("it names a page the file lacks");
      }
      return;
    }
    if (map[0] != kPagedMap)
      Damaged("it is of an unknown kind");
    const std::size_t bitsPerPage =
        (static_cast<std::size_t>(mdb_->fmt->pg_size) - kBitmapPageHeader) * 8;
    for (std::size_t index = 0; 1 + 4 * (index + 1) <= map.size(); ++index) {
      const std::uint32_t bitmapPage = Le32(&map[1 + 4 * index]);
      if (bitmapPage == 0)
        continue;
      const std::vector<std::uint8_t> bitmap = Page(bitmapPage);
      const std::uint64_t covered = static_cast<std::uint64_t>(index) * bitsPerPage;
      for (std::uint64_t bit = covered < pageCount ? pageCount - covered : 0; bit < bitsPerPage;
           ++bit) {
        if (IsSet(&bitmap[kBitmapPageHeader], bit))
          Damaged("it names a page the file lacks");
      }
    }
  }

  [[noreturn]] void Damaged(const std::string& what) const {
    database_.Damaged(std::string(whose_) + " usage map is unsound: " + what);
  }

 private:
  static bool IsSet(const std::uint8_t* bitmap, std::uint64_t bit) {
    return bitmap[bit / 8] & (1u << (bit % 8));
  }

  const Database& database_;
  MdbHandle* mdb_;
  const char* whose_;
};

}  // namespace

void CheckUsageMap(const Database& database, MdbHandle* mdb, const MdbTableDef* table,
                   const char* whose) {
  const MapCheck check(database, mdb, whose);
  if (!table->entry)
    check.Damaged("the table has none");
  const std::vector<std::uint8_t> map = check.MapBytes(table->entry->table_pg);
  if (!table->usage_map || table->map_sz != map.size() ||
      std::memcmp(table->usage_map, map.data(), map.size()) != 0) {
    check.Damaged("it was not read as stored");
  }
  check.CheckNamedPages(map);
}

}  // namespace resources::jet
