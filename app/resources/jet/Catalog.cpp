#include "Catalog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ColumnValue.h"
#include "LittleEndian.h"
#include "RowCheck.h"
#include "TableDefinition.h"
#include "UsageMap.h"

namespace resources::jet {
namespace {

// The largest property blob of one catalog object that is read; real ones are a few KB.
constexpr std::size_t kPropertiesLimit = 1 << 20;

// Whether a property blob (LvProp of MSysObjects) has the structure libmdb's parser relies on:
// "KKD" or "MR2", then records whose lengths stay inside the blob, a list of property names,
// and property blocks whose entries name a listed property and hold a value of its type's size.
// libmdb 1.0 checks none of this and loops without end, or reads outside the blob, otherwise.
bool PropertiesAreSound(const std::vector<std::uint8_t>& blob) {
  const std::size_t length = blob.size();
  if (length < 4 ||
      (std::memcmp(blob.data(), "KKD\0", 4) != 0 && std::memcmp(blob.data(), "MR2\0", 4) != 0)) {
    return false;
  }
  // The property names, raw; a block naming one property twice makes libmdb leak.
  std::optional<std::vector<std::string>> names;
  std::size_t pos = 4;
  while (pos < length) {
    if (length - pos < 6)
      return false;
    const std::uint32_t recordLength = Le32(&blob[pos]);
    if (recordLength < 6 || recordLength > length - pos)
      return false;
    const std::uint16_t recordType = Le16(&blob[pos + 4]);
    const std::uint8_t* body = &blob[pos + 6];
    const std::size_t bodyLength = recordLength - 6;
    if (recordType == 0x80) {
      std::vector<std::string> list;
      for (std::size_t at = 0; at < bodyLength;) {
        if (bodyLength - at < 2)
          return false;
        const std::size_t nameLength = Le16(body + at);
        at += 2;
        if (nameLength > bodyLength - at)
          return false;
        list.emplace_back(reinterpret_cast<const char*>(body + at), nameLength);
        at += nameLength;
      }
      names = std::move(list);
    } else if (recordType <= 0x02) {
      if (!names || bodyLength < 6)
        return false;
      const std::size_t nameLength = Le16(body + 4);
      if (nameLength > bodyLength - 6 || Le32(body) != 6 + nameLength)
        return false;
      std::set<std::string> seen;
      for (std::size_t at = 6 + nameLength; at < bodyLength;) {
        if (bodyLength - at < 8)
          return false;
        const std::size_t entryLength = Le16(body + at);
        const std::uint8_t type = body[at + 3];
        const std::size_t size = Le16(body + at + 6);
        const std::size_t index = Le16(body + at + 4);
        if (index >= names->size() || !seen.insert((*names)[index]).second)
          return false;
        if (entryLength != 8 + size || entryLength > bodyLength - at)
          return false;
        switch (type) {
          case MDB_BOOL:
          case MDB_BYTE:
            if (size < 1)
              return false;
            break;
          case MDB_INT:
            if (size < 2)
              return false;
            break;
          case MDB_LONGINT:
          case MDB_FLOAT:
            if (size < 4)
              return false;
            break;
          case MDB_MONEY:
          case MDB_DOUBLE:
            if (size < 8)
              return false;
            break;
          case MDB_DATETIME:
            if (size != 8)
              return false;
            break;
          case MDB_REPID:
            if (size < 16)
              return false;
            break;
          case MDB_TEXT:
          case MDB_MEMO:
          case MDB_BINARY:
          case MDB_OLE:
            break;
          default:
            return false;
        }
        at += entryLength;
      }
    } else {
      return false;
    }
    pos += recordLength;
  }
  return true;
}

}  // namespace

void ReadCatalog(Database& database) {
  MdbHandle* mdb = database.mdb;
  if (mdb->catalog)
    mdb_free_catalog(mdb);
  mdb->catalog = g_ptr_array_new();
  mdb->num_catalog = 0;

  MdbCatalogEntry objects{};
  objects.mdb = mdb;
  objects.object_type = MDB_TABLE;
  objects.table_pg = 2;
  g_strlcpy(objects.object_name, "MSysObjects", sizeof objects.object_name);
  CheckTableDefinition(database, mdb, static_cast<std::uint32_t>(objects.table_pg),
                       "its catalog's");
  MdbTableDef* table = mdb_read_table(&objects);
  if (!table)
    database.Damaged("its catalog cannot be read");
  struct TableDeleter {
    void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
  };
  std::unique_ptr<MdbTableDef, TableDeleter> owner(table);
  CheckUsageMap(database, mdb, table, "its catalog's");
  if (!mdb_read_columns(table))
    database.Damaged("its catalog cannot be read");
  CheckRows(database, mdb, table);

  const std::size_t bindSize = std::max<std::size_t>(mdb->bind_size, MDB_BIND_SIZE);
  std::vector<char> id(bindSize), name(bindSize), type(bindSize), flags(bindSize);
  char idName[] = "Id", nameName[] = "Name", typeName[] = "Type", flagsName[] = "Flags";
  if (mdb_bind_column_by_name(table, idName, id.data(), nullptr) == -1 ||
      mdb_bind_column_by_name(table, nameName, name.data(), nullptr) == -1 ||
      mdb_bind_column_by_name(table, typeName, type.data(), nullptr) == -1 ||
      mdb_bind_column_by_name(table, flagsName, flags.data(), nullptr) == -1) {
    database.Damaged("its catalog lacks the columns of a catalog");
  }
  // libmdb reads every object's properties again whenever it looks a table up by name.
  MdbColumn* properties = nullptr;
  for (unsigned int i = 0; i < table->num_cols; ++i) {
    auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
    if (g_ascii_strcasecmp(column->name, "LvProp") == 0)
      properties = column;
  }
  mdb_rewind_table(table);
  while (mdb_fetch_row(table)) {
    if (properties && properties->col_type == MDB_OLE && properties->cur_value_len > 0 &&
        !PropertiesAreSound(WholeLongValue(database, mdb, properties, kPropertiesLimit))) {
      database.Damaged("its catalog's object properties are unreadable");
    }
    if (std::atoi(type.data()) != MDB_TABLE)
      continue;
    const unsigned long page = std::strtoul(id.data(), nullptr, 10) & 0x00FFFFFFul;
    // A table whose definition would lie outside the file cannot be read; leave it out.
    if (page == 0 || page >= database.page.pageCount())
      continue;
    // libmdb reads a queried table's columns and indices before the layer sees the table.
    CheckTableDefinition(database, mdb, static_cast<std::uint32_t>(page), "a table's");
    auto* entry = static_cast<MdbCatalogEntry*>(g_malloc0(sizeof(MdbCatalogEntry)));
    entry->mdb = mdb;
    g_strlcpy(entry->object_name, name.data(), sizeof entry->object_name);
    entry->object_type = MDB_TABLE;
    entry->table_pg = page;
    entry->flags = static_cast<int>(std::strtol(flags.data(), nullptr, 10));
    g_ptr_array_add(mdb->catalog, entry);
    ++mdb->num_catalog;
  }
}

}  // namespace resources::jet
