/*
 * Builds a whole Jet 4 database file in memory with a single user table, Images, and writes it to
 * disk by replacing the target. BuildImagesDatabase first validates every row, then places long
 * values on long-value pages. It sizes the data rows and, once page numbers are known, fills in
 * the pointers between rows and long values. It then derives the usage maps and appends the pages
 * in the fixed order that the page-number constants name. WriteImagesDatabase writes those bytes
 * to a hidden temporary file beside the target, syncs it, renames it over the target and syncs the
 * directory. TemporaryFile and the shared pendingTemporary buffer let a signal handler remove a
 * half-written file.
 */
#include "JetWriter.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

#include "SignalCleanup.h"
#include "resources/jet/PageCodec.h"

namespace jetwriter {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Every page in the file is this size, and file offsets are page number times page size, so all
// row offsets inside a page fit in 16 bits.
constexpr std::size_t kPageSize = 4096;
constexpr std::uint32_t kStructureTag = 1625;
// The row-pointer table starts at byte 14 of a data page. Serialize writes free space at 2, the
// owner at 4 and the row count at 12 before it.
constexpr std::size_t kDataPageHeaderSize = 14;
// A row pointer keeps the row number in its low byte.
constexpr std::size_t kMaxRowsPerPage = 255;
// A usage map row: its type byte, then a page number and 64 bytes of bitmap (type 0) or 17
// pointers to bitmap pages (type 1).
constexpr std::size_t kUsageMapRowSize = 69;
// An inline map covers a 512-page window. A bitmap page covers (4096 - 4) * 8 = 32736 pages after
// its 4-byte header, and up to 17 of them can be referenced.
constexpr std::size_t kPagesPerInlineMap = 64 * 8;
constexpr std::size_t kPagesPerMapPage = (kPageSize - 4) * 8;
constexpr std::size_t kMapPagePointers = 17;
constexpr std::size_t kLongValueHeaderSize = 12;
// The limit counts UTF-16 code units, so a character outside the Basic Multilingual Plane uses two
// of the 255.
constexpr std::size_t kMaxTextUnits = 255;
constexpr std::size_t kMaxPasswordUnits = 20;

// Fixed page numbers of the file's layout.
constexpr std::uint32_t kGlobalMapPage = 1;
constexpr std::uint32_t kCatalogDefinitionPage = 2;
constexpr std::uint32_t kAccessDefinitionPage = 3;
constexpr std::uint32_t kQueriesDefinitionPage = 4;
constexpr std::uint32_t kRelationshipsDefinitionPage = 5;
constexpr std::uint32_t kImagesDefinitionPage = 6;
constexpr std::uint32_t kUsageMapsPage = 7;
constexpr std::uint32_t kCatalogDataPage = 8;
constexpr std::uint32_t kFirstImagesDataPage = 9;

// The long-value page marker that stands where a data page names its table.
constexpr std::uint32_t kLongValueOwner = 0x4C41564C;  // "LVAL"

// Bytes 0x18 up to but not including 0x98 of the header page are enciphered; fields in that range
// must be written before the cipher runs.
constexpr std::size_t kHeaderCipherStart = 0x18;
constexpr std::size_t kHeaderCipherLength = 128;

enum ColumnType : std::uint8_t {
  kTypeBoolean = 0x01,
  kTypeByte = 0x02,
  kTypeInteger = 0x03,
  kTypeLong = 0x04,
  kTypeDouble = 0x07,
  kTypeDateTime = 0x08,
  kTypeBinary = 0x09,
  kTypeText = 0x0A,
  kTypeOle = 0x0B,
  kTypeMemo = 0x0C,
};

constexpr std::uint8_t kColumnFixed = 0x01;
constexpr std::uint8_t kColumnUpdatable = 0x02;
constexpr std::uint8_t kColumnHidden = 0x10;

constexpr std::uint16_t kGeneralSortOrder = 0x0409;
constexpr std::uint16_t kCodePage1252 = 1252;

// These helpers write little-endian values in place, so the buffer must already be long enough at
// `at`.
void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
}

void PutDouble(Bytes& b, std::size_t at, double v) {
  // The copy reads the double's IEEE bits without aliasing, and they are then stored
  // little-endian.
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 8; ++i) {
    b[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
}

void Append16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Append32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
}

// UTF-8 to UTF-16 code units; throws on malformed input.
std::u16string Utf16(std::string_view text, const char* what) {
  std::optional<std::u16string> units = resources::jet::Utf8ToUtf16(text);
  if (!units) {
    throw WriteError(std::string(what) + " is not valid UTF-8");
  }
  return std::move(*units);
}

Bytes Ucs2(const std::u16string& text) {
  Bytes out;
  out.reserve(text.size() * 2);
  for (char16_t unit : text) {
    Append16(out, static_cast<std::uint16_t>(unit));
  }
  return out;
}

Bytes TextValue(std::string_view text, const char* what) {
  const std::u16string units = Utf16(text, what);
  if (units.size() > kMaxTextUnits) {
    throw WriteError(std::string(what) + " is longer than 255 characters");
  }
  // Text is stored as bare UTF-16LE with no length prefix; "Tables" becomes 12 bytes.
  return Ucs2(units);
}

struct Column {
  std::string name;
  std::uint8_t type = 0;
  bool hidden = false;

  // Text, binary, OLE and memo columns are variable and fall through to false.
  bool Fixed() const {
    return type == kTypeBoolean || type == kTypeByte || type == kTypeInteger || type == kTypeLong ||
           type == kTypeDouble || type == kTypeDateTime;
  }
  // A Boolean lives in the null mask and takes no room among the fixed columns.
  std::uint16_t FixedSpace() const { return type == kTypeBoolean ? 0 : Length(); }
  // Text and binary columns report 510 bytes, which is 255 UTF-16 units. OLE and memo columns
  // report 0.
  std::uint16_t Length() const {
    switch (type) {
      case kTypeBoolean:
      case kTypeByte:
        return 1;
      case kTypeInteger:
        return 2;
      case kTypeLong:
        return 4;
      case kTypeDouble:
      case kTypeDateTime:
        return 8;
      case kTypeText:
      case kTypeBinary:
        return 510;
      default:
        return 0;
    }
  }
};

// A table's columns with the positions that rows and the definition page share.
struct TableLayout {
  // For the Images table with a Long ParamType: ParamName is variable 0, ParamType is fixed at
  // offset 0 with fixedSize 4, and ParamValue is variable 1, so varCount is 2. A Boolean advances
  // no offset.
  std::vector<Column> columns;
  std::vector<std::uint16_t> fixedOffset;  // per column; fixed columns only
  std::vector<std::uint16_t> varIndex;     // per column; variable columns only
  std::size_t fixedSize = 0;
  std::size_t varCount = 0;

  explicit TableLayout(std::vector<Column> cols) : columns(std::move(cols)) {
    for (const Column& c : columns) {
      fixedOffset.push_back(c.Fixed() ? static_cast<std::uint16_t>(fixedSize) : 0);
      varIndex.push_back(c.Fixed() ? 0 : static_cast<std::uint16_t>(varCount));
      if (c.Fixed()) {
        fixedSize += c.FixedSpace();
      } else {
        ++varCount;
      }
    }
  }
};

struct Cell {
  // A null cell contributes no bytes; a null fixed column leaves zeros in its slot, and its mask
  // bit stays clear.
  bool null = true;
  Bytes bytes;  // a fixed column's value in its full length, or a variable column's bytes
};

Cell Value(Bytes bytes) {
  return Cell{false, std::move(bytes)};
}

Bytes LongBytes(std::int32_t v) {
  Bytes b(4);
  Put32(b, 0, static_cast<std::uint32_t>(v));
  return b;
}

// One row in the Jet 4 layout: column count, fixed columns, variable columns, the end of the
// variable data, the variable offsets last to first, their count and the null mask.
Bytes EncodeRow(const TableLayout& table, const std::vector<Cell>& cells) {
  // cells must hold one entry per column. For a 3-column row of "ab" (4 bytes), a Long and a
  // 20-byte value, the layout is 2 count bytes, then the 4 fixed bytes, so ParamName starts at 6
  // and ParamValue at 10. The variable data ends at 30. After that come 30, 10, 6 and the count 2
  // as 16-bit words, then one mask byte, 0x07.
  const std::size_t columnCount = table.columns.size();
  Bytes row;
  Append16(row, static_cast<std::uint16_t>(columnCount));
  row.resize(2 + table.fixedSize, 0);
  std::vector<std::uint16_t> varOffsets(table.varCount, 0);
  for (std::size_t i = 0; i < columnCount; ++i) {
    if (table.columns[i].Fixed() && !cells[i].null) {
      std::copy(cells[i].bytes.begin(), cells[i].bytes.end(),
                row.begin() + 2 + table.fixedOffset[i]);
    }
  }
  for (std::size_t i = 0; i < columnCount; ++i) {
    if (table.columns[i].Fixed()) {
      continue;
    }
    // Offsets count from the start of the row. A null variable column gets the same offset as the
    // next one, which gives it length 0.
    varOffsets[table.varIndex[i]] = static_cast<std::uint16_t>(row.size());
    if (!cells[i].null) {
      row.insert(row.end(), cells[i].bytes.begin(), cells[i].bytes.end());
    }
  }
  // A table with no variable columns has no end offset, offset table or count.
  if (table.varCount > 0) {
    Append16(row, static_cast<std::uint16_t>(row.size()));
    for (std::size_t v = table.varCount; v-- > 0;) {
      Append16(row, varOffsets[v]);
    }
    Append16(row, static_cast<std::uint16_t>(table.varCount));
  }
  Bytes mask((columnCount + 7) / 8, 0);
  for (std::size_t i = 0; i < columnCount; ++i) {
    if (!cells[i].null) {
      mask[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
    }
  }
  row.insert(row.end(), mask.begin(), mask.end());
  return row;
}

// A data or long-value page being filled: rows grow from the page's end toward its header.
struct RowPage {
  std::uint32_t owner = 0;
  std::vector<Bytes> rows;
  std::size_t rowBytes = 0;

  // The new row also needs a 2-byte pointer. On an empty page that allows 14 + 2 + size <= 4096,
  // so at most 4080 bytes.
  bool Fits(std::size_t size) const {
    return rows.size() < kMaxRowsPerPage &&
           kDataPageHeaderSize + 2 * (rows.size() + 1) + rowBytes + size <= kPageSize;
  }
  // The returned index is the row number that RowPointer puts in the low byte.
  std::size_t Add(Bytes row) {
    rowBytes += row.size();
    rows.push_back(std::move(row));
    return rows.size() - 1;
  }
  Bytes Serialize() const {
    Bytes page(kPageSize, 0);
    page[0] = 0x01;
    page[1] = 0x01;
    Put16(page, 2,
          static_cast<std::uint16_t>(kPageSize - kDataPageHeaderSize - 2 * rows.size() - rowBytes));
    Put32(page, 4, owner);
    Put16(page, 12, static_cast<std::uint16_t>(rows.size()));
    // Row 0 ends at the last byte of the page and each later row ends where the previous one
    // starts. The 16-bit pointer table at offset 14 records each start.
    std::size_t end = kPageSize;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::size_t start = end - rows[i].size();
      std::copy(rows[i].begin(), rows[i].end(), page.begin() + start);
      Put16(page, kDataPageHeaderSize + 2 * i, static_cast<std::uint16_t>(start));
      end = start;
    }
    return page;
  }
};

std::uint32_t RowPointer(std::uint32_t page, std::size_t row) {
  // Page 9, row 3 becomes 0x903. The row must be below 256 and the page below 2^24, otherwise bits
  // are lost.
  return (page << 8) | static_cast<std::uint32_t>(row);
}

// A bitmap of pages as a usage map row: inline when the pages fit one 512-page window, else
// through bitmap pages appended at `nextFreePage`.
Bytes UsageMapRow(const std::vector<std::uint32_t>& pages, std::uint32_t& nextFreePage,
                  std::vector<Bytes>& mapPages) {
  // An empty list gives an all-zero type 0 row.
  Bytes row(kUsageMapRowSize, 0);
  if (pages.empty()) {
    return row;
  }
  // pages must be ascending, since front is taken as lowest and back as highest; pageRange and
  // single-page lists satisfy this.
  const std::uint32_t lowest = pages.front();
  const std::uint32_t highest = pages.back();
  // Pages 9 to 12 use start 0 and set bits 1 to 4 of byte 6. Pages 600 to 700 have a span of 100,
  // so they use start 600, and page 650 sets bit 50.
  if (highest < kPagesPerInlineMap || highest - lowest < kPagesPerInlineMap) {
    const std::uint32_t start = highest < kPagesPerInlineMap ? 0 : lowest;
    Put32(row, 1, start);
    for (std::uint32_t p : pages) {
      const std::uint32_t bit = p - start;
      row[5 + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
    }
    return row;
  }
  row[0] = 0x01;
  // The highest page must fall within the 17 bitmap pages, that is below 17 * 32736.
  if (highest / kPagesPerMapPage >= kMapPagePointers) {
    throw WriteError("the database would be larger than its page maps can describe");
  }
  std::vector<Bytes> byIndex(kMapPagePointers);
  for (std::uint32_t p : pages) {
    // Page p goes to bitmap page p / 32736 at bit p % 32736 after its 4-byte header; page 40000 is
    // bit 7264 of bitmap page 1.
    Bytes& map = byIndex[p / kPagesPerMapPage];
    if (map.empty()) {
      map.assign(kPageSize, 0);
      map[0] = 0x05;
      map[1] = 0x01;
    }
    const std::size_t bit = p % kPagesPerMapPage;
    map[4 + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
  }
  for (std::size_t i = 0; i < kMapPagePointers; ++i) {
    if (!byIndex[i].empty()) {
      // Only bitmap pages that hold a bit are numbered, in index order from nextFreePage. The
      // pointer slots for the others stay 0.
      Put32(row, 1 + 4 * i, nextFreePage++);
      mapPages.push_back(std::move(byIndex[i]));
    }
  }
  return row;
}

// The table definition page: header, columns, their names, no indexes, and the usage maps of
// its long-value columns.
Bytes DefinitionPage(const TableLayout& table, bool systemTable, std::uint32_t rowCount,
                     std::uint32_t usedPagesMap, std::uint32_t freePagesMap,
                     const std::vector<std::array<std::uint32_t, 3>>& longValueMaps) {
  // The fixed part is 63 bytes. Each column then adds a 25-byte descriptor, and names follow as a
  // byte length plus UTF-16LE text. After them come the long-value map triples and the 0xFFFF
  // terminator.
  Bytes d(63, 0);
  d[0] = 0x02;
  d[1] = 0x01;
  Put32(d, 12, kStructureTag);
  Put32(d, 16, rowCount);
  d[24] = 0x01;
  d[40] = systemTable ? 0x53 : 0x4E;
  const auto columnCount = static_cast<std::uint16_t>(table.columns.size());
  Put16(d, 41, columnCount);
  Put16(d, 43, static_cast<std::uint16_t>(table.varCount));
  Put16(d, 45, columnCount);
  Put32(d, 55, usedPagesMap);
  Put32(d, 59, freePagesMap);
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const Column& c = table.columns[i];
    d.push_back(c.type);
    Append32(d, kStructureTag);
    Append16(d, static_cast<std::uint16_t>(i));  // column number
    Append16(d, table.varIndex[i]);
    Append16(d, static_cast<std::uint16_t>(i));  // column id
    Append16(d, kGeneralSortOrder);
    Append16(d, 0);
    std::uint8_t flags = kColumnUpdatable;
    if (c.Fixed()) {
      flags |= kColumnFixed;
    }
    if (c.hidden) {
      flags |= kColumnHidden;
    }
    d.push_back(flags);
    d.push_back(0);
    Append32(d, 0);
    Append16(d, table.fixedOffset[i]);
    Append16(d, c.Length());
  }
  for (const Column& c : table.columns) {
    const Bytes name = Ucs2(Utf16(c.name, "a column name"));
    Append16(d, static_cast<std::uint16_t>(name.size()));
    d.insert(d.end(), name.begin(), name.end());
  }
  for (const auto& [column, used, free] : longValueMaps) {
    Append16(d, static_cast<std::uint16_t>(column));
    Append32(d, used);
    Append32(d, free);
  }
  Append16(d, 0xFFFF);
  // The length at offset 8 counts everything after the first 8 bytes, and the free-space field at
  // 2 is what remains of the page. Both need the finished size, so they are written last.
  Put32(d, 8, static_cast<std::uint32_t>(d.size() - 8));
  Put16(d, 2, static_cast<std::uint16_t>(kPageSize - d.size()));
  d.resize(kPageSize, 0);
  return d;
}

TableLayout CatalogTable() {
  // Columns are listed in the order that CatalogPage fills cells by index; reordering them would
  // put values in the wrong columns.
  return TableLayout({
      {"Id", kTypeLong, true},
      {"ParentId", kTypeLong, true},
      {"Name", kTypeText, true},
      {"Type", kTypeInteger, true},
      {"DateCreate", kTypeDateTime, true},
      {"DateUpdate", kTypeDateTime, true},
      {"Owner", kTypeBinary, true},
      {"Flags", kTypeLong, true},
      {"Database", kTypeMemo, true},
      {"Connect", kTypeMemo, true},
      {"ForeignName", kTypeText, true},
      {"RmtInfoShort", kTypeBinary, true},
      {"RmtInfoLong", kTypeOle, true},
      {"Lv", kTypeOle, true},
      {"LvProp", kTypeOle, true},
      {"LvModule", kTypeOle, true},
      {"LvExtra", kTypeOle, true},
  });
}

// The engine's other system tables, empty: access rights, saved queries and relationships.
TableLayout AccessTable() {
  return TableLayout({
      {"ObjectId", kTypeLong, true},
      {"SID", kTypeBinary, true},
      {"ACM", kTypeLong, true},
      {"FInheritable", kTypeBoolean, true},
  });
}

TableLayout QueriesTable() {
  return TableLayout({
      {"ObjectId", kTypeLong, true},
      {"Attribute", kTypeByte, true},
      {"Order", kTypeBinary, true},
      {"Name1", kTypeText, true},
      {"Name2", kTypeText, true},
      {"Expression", kTypeMemo, true},
      {"Flag", kTypeInteger, true},
      {"LvExtra", kTypeLong, true},
  });
}

TableLayout RelationshipsTable() {
  return TableLayout({
      {"szRelationship", kTypeText, true},
      {"grbit", kTypeLong, true},
      {"ccolumn", kTypeLong, true},
      {"icolumn", kTypeLong, true},
      {"szObject", kTypeText, true},
      {"szColumn", kTypeText, true},
      {"szReferencedObject", kTypeText, true},
      {"szReferencedColumn", kTypeText, true},
  });
}

TableLayout ImagesTable(TypeColumn typeColumn) {
  // LongInteger is the default, and the switch only changes the ParamType column; ParamValue is
  // always an OLE column.
  std::uint8_t type = kTypeLong;
  switch (typeColumn) {
    case TypeColumn::LongInteger:
      type = kTypeLong;
      break;
    case TypeColumn::Integer:
      type = kTypeInteger;
      break;
    case TypeColumn::Double:
      type = kTypeDouble;
      break;
    case TypeColumn::Text:
      type = kTypeText;
      break;
  }
  return TableLayout({
      {"ParamName", kTypeText, false},
      {"ParamType", type, false},
      {"ParamValue", kTypeOle, false},
  });
}

// This count must equal the number of entries below, and it is also written as the catalog's row
// count in its definition page.
constexpr std::uint32_t kCatalogRows = 9;

// MSysObjects rows: the three containers, the database object, and the tables.
RowPage CatalogPage(double date) {
  constexpr std::int32_t kRoot = 0x0F000000;
  constexpr std::int32_t kTables = 0x0F000001;
  constexpr std::int32_t kDatabases = 0x0F000002;
  constexpr std::int32_t kRelationships = 0x0F000003;
  constexpr std::int32_t kDatabaseObject = 0x10000000;
  constexpr auto kSystemFlag = static_cast<std::int32_t>(0x80000000u);
  struct Entry {
    std::int32_t id;
    std::int32_t parent;
    const char* name;
    std::int16_t type;
    std::int32_t flags;
  };
  // Each table's id is its definition page number, so these rows must stay in step with the page
  // constants and with the order in which pages are appended.
  const Entry entries[kCatalogRows] = {
      {kTables, kRoot, "Tables", 3, kSystemFlag},
      {kDatabases, kRoot, "Databases", 3, kSystemFlag},
      {kRelationships, kRoot, "Relationships", 3, kSystemFlag},
      {kDatabaseObject, kDatabases, "MSysDb", 2, kSystemFlag},
      {static_cast<std::int32_t>(kCatalogDefinitionPage), kTables, "MSysObjects", 1, kSystemFlag},
      {static_cast<std::int32_t>(kAccessDefinitionPage), kTables, "MSysACEs", 1, kSystemFlag},
      {static_cast<std::int32_t>(kQueriesDefinitionPage), kTables, "MSysQueries", 1, kSystemFlag},
      {static_cast<std::int32_t>(kRelationshipsDefinitionPage), kTables, "MSysRelationships", 1,
       kSystemFlag},
      {static_cast<std::int32_t>(kImagesDefinitionPage), kTables, "Images", 1, 0},
  };
  const TableLayout table = CatalogTable();
  RowPage page;
  page.owner = kCatalogDefinitionPage;
  Bytes dateBytes(8);
  PutDouble(dateBytes, 0, date);
  // Only columns 0 to 5 and 7 are set. The rest stay null, and every row shares the same creation
  // and update date.
  for (const Entry& e : entries) {
    std::vector<Cell> cells(table.columns.size());
    cells[0] = Value(LongBytes(e.id));
    cells[1] = Value(LongBytes(e.parent));
    cells[2] = Value(TextValue(e.name, "a catalog name"));
    Bytes type(2);
    Put16(type, 0, static_cast<std::uint16_t>(e.type));
    cells[3] = Value(type);
    cells[4] = Value(dateBytes);
    cells[5] = Value(dateBytes);
    cells[7] = Value(LongBytes(e.flags));
    page.Add(EncodeRow(table, cells));
  }
  return page;
}

Bytes TypeValue(const std::string& text, TypeColumn column) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // Text goes through TextValue, so it has the same 255-unit limit as a name.
  if (column == TypeColumn::Text) {
    return TextValue(text, "ParamType");
  }
  if (column == TypeColumn::Double) {
    double v = 0;
    const auto [end, ec] = std::from_chars(first, last, v);
    // The whole string must parse. For example, "1.5" is accepted, while "1.5x", "" and "inf" are
    // rejected.
    if (text.empty() || ec != std::errc() || end != last || !std::isfinite(v)) {
      throw WriteError("ParamType \"" + text + "\" is not a finite number");
    }
    Bytes b(8);
    PutDouble(b, 0, v);
    return b;
  }
  std::int64_t v = 0;
  // from_chars does not accept a leading plus sign, so it is skipped: "+7" gives 7, while "7x"
  // fails because end stops before last.
  const char* start = (first != last && *first == '+') ? first + 1 : first;
  const auto [end, ec] = std::from_chars(start, last, v);
  if (text.empty() || ec != std::errc() || end != last) {
    throw WriteError("ParamType \"" + text + "\" is not a whole number");
  }
  if (column == TypeColumn::Integer) {
    // An Integer column takes -32768 to 32767. The value is checked in 64 bits, so overflow is
    // caught here rather than wrapping.
    if (v < std::numeric_limits<std::int16_t>::min() ||
        v > std::numeric_limits<std::int16_t>::max()) {
      throw WriteError("ParamType \"" + text + "\" does not fit an Integer column");
    }
    Bytes b(2);
    Put16(b, 0, static_cast<std::uint16_t>(v));
    return b;
  }
  if (v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::int32_t>::max()) {
    throw WriteError("ParamType \"" + text + "\" does not fit a Long Integer column");
  }
  return LongBytes(static_cast<std::int32_t>(v));
}

// The 12-byte long-value header: length and storage kind in one field, then the pointer.
Bytes LongValueHeader(std::size_t length, std::uint8_t kind, std::uint32_t pointer) {
  Bytes h(kLongValueHeaderSize, 0);
  // The length and the storage kind share the first 32-bit field, with the kind in the top byte.
  Put32(h, 0, static_cast<std::uint32_t>(length) | (static_cast<std::uint32_t>(kind) << 24));
  Put32(h, 4, pointer);
  return h;
}

double Now() {
  // The result counts days, with the time of day as the fraction. For example, one day after
  // 1970-01-01 gives 25570.0.
  const auto seconds =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  return seconds / 86400.0 + 25569.0;  // 1970-01-01 is day 25569 after 1899-12-30
}

Bytes HeaderPage(const std::u16string& password, double date) {
  Bytes page(kPageSize, 0);
  page[1] = 0x01;
  std::memcpy(page.data() + 4, "Standard Jet DB", 15);
  page[0x14] = 0x01;  // Jet 4
  // Values the engine keeps at the start of the encrypted range.
  const std::uint8_t fixedStart[] = {0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00,
                                     0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
                                     0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};
  std::memcpy(page.data() + 0x18, fixedStart, sizeof fixedStart);
  Put16(page, 0x3C, kCodePage1252);
  Put32(page, 0x3E, 0);  // no database key: the other pages are not encoded
  // The password: UTF-16LE, NUL-padded to 40 bytes, masked with the whole days of the date.
  const auto mask = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(date)));
  // Unused password positions are NUL before masking. "ab" gives 'a', 0, 'b', 0, then zeros. Each
  // byte i is XORed with byte i % 4 of the day number, so day 45000 (0xAFC8) XORs 0xC8, 0xAF, 0, 0
  // in turn.
  for (std::size_t i = 0; i < 40; ++i) {
    std::uint8_t plain = 0;
    if (i / 2 < password.size()) {
      plain = static_cast<std::uint8_t>(password[i / 2] >> (8 * (i % 2)));
    }
    page[0x42 + i] = plain ^ static_cast<std::uint8_t>(mask >> (8 * (i % 4)));
  }
  Put32(page, 0x6E, kGeneralSortOrder);
  PutDouble(page, 0x72, date);
  // Everything inside the enciphered range must already be written at this point. The trailer is
  // written afterwards, just past the range, and stays plain.
  resources::jet::Rc4(
      resources::jet::kDefinitionPageKey,
      std::span<std::uint8_t>(page.data() + kHeaderCipherStart, kHeaderCipherLength));
  const std::uint8_t trailer[] = {0x54, 0x06, 0x00, 0x00, '4', '.', '0', 0x00};
  std::memcpy(page.data() + kHeaderCipherStart + kHeaderCipherLength, trailer, sizeof trailer);
  return page;
}

// The global map: pages past the end of the file are free.
Bytes GlobalMapPage(std::uint32_t pageCount) {
  // The first row marks pages pageCount to 511 as free, and none of them once the file reaches 512
  // pages. The second row stays all zero.
  RowPage page;
  page.owner = kGlobalMapPage;
  Bytes freePages(kUsageMapRowSize, 0);
  for (std::uint32_t p = pageCount; p < kPagesPerInlineMap; ++p) {
    freePages[5 + p / 8] |= static_cast<std::uint8_t>(1u << (p % 8));
  }
  page.Add(std::move(freePages));
  page.Add(Bytes(kUsageMapRowSize, 0));
  return page.Serialize();
}

struct LongValueSlot {
  std::size_t page;  // index into the long-value pages
  std::size_t row;
};

}  // namespace

ValueStorage StorageFor(std::size_t size) {
  // A size of 0 is stored inline. Values up to kMaxSinglePageValue take one long-value row, and
  // larger ones are split into chained rows.
  if (size <= kMaxInlineValue) {
    return ValueStorage::Inline;
  }
  if (size <= kMaxSinglePageValue) {
    return ValueStorage::SinglePage;
  }
  return ValueStorage::Chained;
}

std::vector<std::uint8_t> BuildImagesDatabase(const std::vector<ImageRow>& rows,
                                              const Options& options) {
  const std::u16string password = Utf16(options.password, "the password");
  // The password fills at most 40 bytes. A NUL inside it would look the same as the padding that
  // follows.
  if (password.size() > kMaxPasswordUnits) {
    throw WriteError("the password is longer than 20 characters");
  }
  if (password.find(u'\0') != std::u16string::npos) {
    throw WriteError("the password contains a NUL character");
  }
  const double date = options.creationDate.value_or(Now());
  // HeaderPage casts floor(date) to a 32-bit integer, so the date must fit that range.
  if (!std::isfinite(date) || date < std::numeric_limits<std::int32_t>::min() ||
      date >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    throw WriteError("the creation date is out of range");
  }
  // The row count is written as a 32-bit field in the Images definition page.
  if (rows.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw WriteError("too many rows");
  }

  const TableLayout images = ImagesTable(options.typeColumn);
  struct Prepared {
    Bytes name;
    Bytes type;
    // value points into the caller's rows, which must stay alive and unchanged until the file is
    // built.
    const Bytes* value = nullptr;
  };
  std::vector<Prepared> prepared;
  prepared.reserve(rows.size());
  for (const ImageRow& row : rows) {
    Prepared p;
    p.name = TextValue(row.name, "ParamName");
    p.type = TypeValue(row.type, options.typeColumn);
    if (row.value) {
      // The limit is kMaxValueSize, whatever the error text says.
      if (row.value->size() > kMaxValueSize) {
        throw WriteError("ParamValue of row \"" + row.name + "\" is larger than 1 GB");
      }
      p.value = &*row.value;
    }
    prepared.push_back(std::move(p));
  }

  // Long values first, so that each row can point at its value's first page.
  std::vector<RowPage> longPages;
  // A new long-value page is opened only when the last one cannot take the row. The slot's page is
  // an index among long-value pages, and firstLongPage is added to it later.
  auto place = [&longPages](std::size_t size) {
    if (longPages.empty() || !longPages.back().Fits(size)) {
      longPages.emplace_back();
      longPages.back().owner = kLongValueOwner;
    }
    const std::size_t row = longPages.back().Add(Bytes(size, 0));
    return LongValueSlot{longPages.size() - 1, row};
  };
  struct Chunk {
    LongValueSlot slot;
    std::size_t offset;
    std::size_t length;
  };
  std::vector<std::vector<Chunk>> chains(prepared.size());
  for (std::size_t r = 0; r < prepared.size(); ++r) {
    const Bytes* value = prepared[r].value;
    if (value == nullptr) {
      continue;
    }
    const ValueStorage storage = StorageFor(value->size());
    if (storage == ValueStorage::SinglePage) {
      chains[r].push_back({place(value->size()), 0, value->size()});
    } else if (storage == ValueStorage::Chained) {
      // Each chunk row holds a 4-byte next pointer followed by up to kChainedBytesPerPage bytes. A
      // value of 2 * kChainedBytesPerPage + 100 bytes takes three rows, and the last one holds 100
      // bytes.
      for (std::size_t offset = 0; offset < value->size(); offset += kChainedBytesPerPage) {
        const std::size_t length = std::min(kChainedBytesPerPage, value->size() - offset);
        chains[r].push_back({place(4 + length), offset, length});
      }
    }
  }

  // Data rows need the long-value pages' numbers, and those follow the data pages: size the
  // rows first (a pointer's value does not change a row's length), then fill them in.
  auto encodeRow = [&](std::size_t r, std::uint32_t firstLongPage) {
    // An inline value is the 12-byte header with the bytes appended. A long value stores only the
    // header, pointing at the first slot, with kind 0x40 for one page or 0x00 for a chain.
    const Prepared& p = prepared[r];
    std::vector<Cell> cells(3);
    cells[0] = Value(p.name);
    cells[1] = Value(p.type);
    if (p.value != nullptr) {
      const Bytes& value = *p.value;
      Bytes stored;
      if (chains[r].empty()) {
        stored = LongValueHeader(value.size(), 0x80, 0);
        stored.insert(stored.end(), value.begin(), value.end());
      } else {
        const LongValueSlot& s = chains[r].front().slot;
        const std::uint32_t pointer =
            RowPointer(firstLongPage + static_cast<std::uint32_t>(s.page), s.row);
        const std::uint8_t kind =
            StorageFor(value.size()) == ValueStorage::SinglePage ? 0x40 : 0x00;
        stored = LongValueHeader(value.size(), kind, pointer);
      }
      cells[2] = Value(std::move(stored));
    }
    return EncodeRow(images, cells);
  };
  std::vector<RowPage> dataPages;
  std::vector<LongValueSlot> rowSlots;
  for (std::size_t r = 0; r < prepared.size(); ++r) {
    // Firstlongpage is 0 on this first pass only. The pointer has a fixed width, so the row has
    // its final length.
    Bytes row = encodeRow(r, 0);
    // A fresh page is used as the test, so a row larger than 4080 bytes fails here instead of
    // opening pages forever.
    if (!RowPage().Fits(row.size())) {
      throw WriteError("row \"" + rows[r].name + "\" does not fit a page");
    }
    if (dataPages.empty() || !dataPages.back().Fits(row.size())) {
      dataPages.emplace_back();
      dataPages.back().owner = kImagesDefinitionPage;
    }
    rowSlots.push_back({dataPages.size() - 1, dataPages.back().Add(std::move(row))});
  }
  // Data pages follow page 9 in order: with three data pages they are 9 to 11, and long values
  // start at 12.
  const auto firstLongPage = static_cast<std::uint32_t>(kFirstImagesDataPage + dataPages.size());
  for (std::size_t r = 0; r < prepared.size(); ++r) {
    // The re-encoded row is the same size, so the rowBytes already counted for the page stay
    // correct.
    dataPages[rowSlots[r].page].rows[rowSlots[r].row] = encodeRow(r, firstLongPage);
    const std::vector<Chunk>& chain = chains[r];
    for (std::size_t c = 0; c < chain.size(); ++c) {
      Bytes& target = longPages[chain[c].slot.page].rows[chain[c].slot.row];
      const auto source = prepared[r].value->begin() + static_cast<std::ptrdiff_t>(chain[c].offset);
      std::size_t at = 0;
      // A chained row starts with the pointer to the next chunk, or 0 after the last one. A
      // single-page value fills its row from byte 0.
      if (StorageFor(prepared[r].value->size()) == ValueStorage::Chained) {
        const std::uint32_t next =
            c + 1 < chain.size()
                ? RowPointer(firstLongPage + static_cast<std::uint32_t>(chain[c + 1].slot.page),
                             chain[c + 1].slot.row)
                : 0;
        Put32(target, 0, next);
        at = 4;
      }
      std::copy(source, source + static_cast<std::ptrdiff_t>(chain[c].length),
                target.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }

  // Usage maps: which pages hold each table's rows and the long values.
  auto pageRange = [](std::uint32_t first, std::size_t count) {
    std::vector<std::uint32_t> pages;
    for (std::size_t i = 0; i < count; ++i) {
      pages.push_back(first + static_cast<std::uint32_t>(i));
    }
    return pages;
  };
  // Bitmap pages, when needed, are numbered after the last long-value page.
  std::uint32_t nextFreePage = firstLongPage + static_cast<std::uint32_t>(longPages.size());
  std::vector<Bytes> mapPages;
  RowPage maps;
  maps.owner = 0;
  // Each UsageMapRow call may take page numbers from nextFreePage, so pageCount can only be read
  // after all seven calls.
  const std::size_t catalogUsed = maps.Add(UsageMapRow({kCatalogDataPage}, nextFreePage, mapPages));
  const std::size_t catalogFree = maps.Add(UsageMapRow({}, nextFreePage, mapPages));
  const std::size_t imagesUsed = maps.Add(
      UsageMapRow(pageRange(kFirstImagesDataPage, dataPages.size()), nextFreePage, mapPages));
  const std::size_t imagesFree = maps.Add(UsageMapRow({}, nextFreePage, mapPages));
  const std::size_t valuesUsed =
      maps.Add(UsageMapRow(pageRange(firstLongPage, longPages.size()), nextFreePage, mapPages));
  const std::size_t valuesFree = maps.Add(UsageMapRow({}, nextFreePage, mapPages));
  // This all-zero row serves as both the used and the free map of each empty system table.
  const std::size_t emptyMap = maps.Add(UsageMapRow({}, nextFreePage, mapPages));
  const std::uint32_t pageCount = nextFreePage;

  std::vector<std::uint8_t> file;
  file.reserve(static_cast<std::size_t>(pageCount) * kPageSize);
  auto append = [&file](const Bytes& page) { file.insert(file.end(), page.begin(), page.end()); };
  // The order of appends decides each page's number. It must stay 0 header, 1 global map, 2 to 6
  // definitions, 7 usage maps, 8 catalog data, then data, long-value and bitmap pages, matching
  // the constants and nextFreePage.
  append(HeaderPage(password, date));
  append(GlobalMapPage(pageCount));
  append(DefinitionPage(CatalogTable(), true, kCatalogRows, RowPointer(kUsageMapsPage, catalogUsed),
                        RowPointer(kUsageMapsPage, catalogFree), {}));
  // These go to pages 3, 4 and 5, matching kAccessDefinitionPage, kQueriesDefinitionPage and
  // kRelationshipsDefinitionPage.
  for (const TableLayout& table : {AccessTable(), QueriesTable(), RelationshipsTable()}) {
    append(DefinitionPage(table, true, 0, RowPointer(kUsageMapsPage, emptyMap),
                          RowPointer(kUsageMapsPage, emptyMap), {}));
  }
  // The single long-value map entry belongs to column 2, ParamValue.
  append(DefinitionPage(
      images, false, static_cast<std::uint32_t>(rows.size()),
      RowPointer(kUsageMapsPage, imagesUsed), RowPointer(kUsageMapsPage, imagesFree),
      {{{2, RowPointer(kUsageMapsPage, valuesUsed), RowPointer(kUsageMapsPage, valuesFree)}}}));
  append(maps.Serialize());
  append(CatalogPage(date).Serialize());
  for (const RowPage& p : dataPages) {
    append(p.Serialize());
  }
  for (const RowPage& p : longPages) {
    append(p.Serialize());
  }
  for (const Bytes& p : mapPages) {
    append(p);
  }
  return file;
}

namespace {

// The temporary file that a signal removes: a fixed buffer, since the removal runs in a signal
// handler.
char pendingTemporary[PATH_MAX];
// The flag is set only after the name is fully copied, so the handler never reads a partly written
// path.
volatile sig_atomic_t temporaryPending = 0;

void RemovePendingTemporary() {
  // Only unlink runs here, and POSIX lists it as async-signal-safe.
  if (temporaryPending != 0) {
    ::unlink(pendingTemporary);
  }
}

// The hidden temporary file beside the target. While it lives, a signal that ends the process
// removes it first.
class TemporaryFile {
 public:
  // The name must end in XXXXXX. mkstemp replaces those characters in place, which is why name_
  // itself is passed. On failure fd_ stays negative and nothing is recorded, so callers check
  // fd().
  explicit TemporaryFile(std::string name) : name_(std::move(name)) {
    // The check leaves room for the terminating NUL copied into pendingTemporary below.
    if (name_.size() >= sizeof pendingTemporary) {
      throw WriteError("the path \"" + name_ + "\" is too long");
    }
    // Signals are held from creation until the name is recorded, so the file exists only while it
    // can also be removed.
    const toolcommon::EndingSignalsHeld held;
    fd_ = ::mkstemp(name_.data());
    if (fd_ >= 0) {
      std::memcpy(pendingTemporary, name_.c_str(), name_.size() + 1);
      temporaryPending = 1;
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Closes and removes the file unless it was renamed.
  ~TemporaryFile() {
    // After RenameTo succeeds, temporaryPending is 0, so the destructor leaves the renamed file
    // alone.
    if (fd_ >= 0) {
      ::close(fd_);
    }
    if (temporaryPending != 0) {
      ::unlink(name_.c_str());
      temporaryPending = 0;
    }
  }

  int fd() const { return fd_; }
  const std::string& name() const { return name_; }

  // Closes the descriptor; false with errno set when the close reports a failure.
  bool Close() {
    // fd_ is cleared before closing, so the destructor never closes the descriptor a second time,
    // even when close fails.
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

  // Renames the file over `target`; false with errno set on failure.
  bool RenameTo(const std::filesystem::path& target) {
    // The flag is cleared only after a successful rename, while signals are still held, so the
    // handler never removes the new target.
    const toolcommon::EndingSignalsHeld held;
    if (std::rename(name_.c_str(), target.c_str()) != 0) {
      return false;
    }
    temporaryPending = 0;
    return true;
  }

 private:
  // Declared first, this member is constructed before the file exists and destroyed after the
  // destructor body has run.
  toolcommon::SignalCleanup cleanup_{RemovePendingTemporary};
  std::string name_;
  int fd_ = -1;
};

// Makes a rename in `dir` durable: the directory entry reaches the disk, so the new file
// survives a power cut. File systems that cannot sync a directory say so with EINVAL.
void SyncDirectory(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    throw WriteError("cannot open the directory \"" + dir.string() +
                     "\" to sync it: " + std::strerror(errno));
  }
  // EINVAL counts as success. errno is saved before close, because close may overwrite it.
  const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
  const int error = errno;
  ::close(fd);
  if (!synced) {
    throw WriteError("cannot sync the directory \"" + dir.string() + "\": " + std::strerror(error));
  }
}

}  // namespace

void WriteImagesDatabase(const std::filesystem::path& path, const std::vector<ImageRow>& rows,
                         const Options& options) {
  // The bytes are built before any file is touched, so input errors leave the directory unchanged.
  const std::vector<std::uint8_t> bytes = BuildImagesDatabase(rows, options);
  if (path.filename().empty()) {
    throw WriteError("no file name in \"" + path.string() + "\"");
  }
  // The temporary file lives in the target's directory so that the rename stays within one file
  // system. It is hidden by the leading dot.
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
  std::string tempName = ".";
  tempName += path.filename().string();
  tempName += ".XXXXXX";
  TemporaryFile temp((dir / tempName).string());
  if (temp.fd() < 0) {
    throw WriteError("cannot create a temporary file in \"" + dir.string() +
                     "\": " + std::strerror(errno));
  }
  auto fail = [&](const std::string& what, int error) {
    throw WriteError(what + " \"" + temp.name() + "\": " + std::strerror(error));
  };
  std::size_t written = 0;
  // A write may store fewer bytes than asked or be interrupted. The loop continues from where it
  // stopped and retries on EINTR.
  while (written < bytes.size()) {
    const ssize_t n = ::write(temp.fd(), bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      fail("cannot write", errno);
    }
    written += static_cast<std::size_t>(n);
  }
  // The file holds the password in a recoverable form: keep it private when there is one.
  if (::fchmod(temp.fd(), options.password.empty() ? 0644 : 0600) != 0) {
    // Permissions are set before the rename, so the target never appears with a wider mode than
    // intended.
    fail("cannot set the permissions of", errno);
  }
  // The data reaches the disk before the rename, so the target name never points at a partly
  // written file.
  if (::fsync(temp.fd()) != 0) {
    fail("cannot write", errno);
  }
  if (!temp.Close()) {
    fail("cannot write", errno);
  }
  if (!temp.RenameTo(path)) {
    throw WriteError("cannot replace \"" + path.string() + "\": " + std::strerror(errno));
  }
  // Once the rename is done, the directory entry is synced too, so a power cut cannot bring back
  // the old file.
  SyncDirectory(dir);
}

}  // namespace jetwriter
