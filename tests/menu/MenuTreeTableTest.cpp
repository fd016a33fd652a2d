// Checks the stored menu table against the tree's stated shape. These catch transcription
// faults in the table: a wrong level, a lost flag, a mistyped name, number or shortcut.

#include <gtest/gtest.h>

#include <QKeySequence>
#include <QString>
#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "layout/Layout.h"

namespace {

using platform::MenuItem;

std::span<const MenuItem> Tree() {
  // Every helper reads the stored table afresh, so the tests share no state.
  return layout::MenuTree();
}

bool HasChildren(std::size_t index) {
  const auto items = Tree();
  // The last item never has children; for any other, the next item must be exactly one level
  // deeper.
  return index + 1 < items.size() && items[index + 1].level == items[index].level + 1;
}

// Index of the item's parent, or -1 for a bar item.
int ParentOf(std::size_t index) {
  const auto items = Tree();
  // The loop steps back from index - 1 to 0 and stops at the nearest item one level up. For a
  // level-1 item it looks for level 0, finds none, and returns -1.
  for (std::size_t i = index; i-- > 0;) {
    if (items[i].level == items[index].level - 1) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The bar item under which the item stands (itself for a bar item).
const MenuItem& TopMenuOf(std::size_t index) {
  const auto items = Tree();
  std::size_t i = index;
  // This depends on every item deeper than level 1 having a parent, which the nesting test checks.
  while (items[i].level > 1) {
    i = static_cast<std::size_t>(ParentOf(i));
  }
  return items[i];
}

std::string NameChain(std::size_t index) {
  // The names are joined from the bar down with ">", for example "mnuReports>mnuTax>mnuSalesTax".
  std::string chain(Tree()[index].name);
  for (int parent = ParentOf(index); parent >= 0;
       parent = ParentOf(static_cast<std::size_t>(parent))) {
    chain = std::string(Tree()[static_cast<std::size_t>(parent)].name) + ">" + chain;
  }
  return chain;
}

// The access key of a caption: the character after a single "&"; "&&" is a plain ampersand.
std::string AccessKey(std::string_view caption) {
  // The bound i + 1 < size means a trailing lone "&" marks nothing. "&&" skips both characters, so
  // "E&xit" gives "x" and "Profit && Loss" gives "". The letter keeps its case.
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') {
      continue;
    }
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return std::string(1, caption[i + 1]);
  }
  return {};
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  // Each char is widened through unsigned char before tolower, which needs a non-negative value.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

TEST(MenuTreeTable, HasTheStatedCountPerLevelAndWellFormedNesting) {
  const auto items = Tree();
  // The 202 items split by level as 11 + 124 + 61 + 6.
  ASSERT_EQ(items.size(), 202u);
  std::map<int, int> perLevel;
  for (std::size_t i = 0; i < items.size(); ++i) {
    ++perLevel[items[i].level];
    const int previous = i == 0 ? 0 : items[i - 1].level;
    // Each item may be at most one level deeper than the item before it, and the first item must
    // be at level 1.
    EXPECT_LE(items[i].level, previous + 1) << items[i].name << " skips a level";
    EXPECT_GE(items[i].level, 1) << items[i].name;
  }
  EXPECT_EQ(perLevel, (std::map<int, int>{{1, 11}, {2, 124}, {3, 61}, {4, 6}}));
}

TEST(MenuTreeTable, ThirtyItemsHaveChildrenEachAtLeastTwo) {
  const auto items = Tree();
  std::map<int, int> withChildrenPerLevel;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!HasChildren(i)) {
      continue;
    }
    ++withChildrenPerLevel[items[i].level];
    int children = 0;
    // Only direct children are counted, one level down, until the subtree ends.
    for (std::size_t j = i + 1; j < items.size() && items[j].level > items[i].level; ++j) {
      children += items[j].level == items[i].level + 1 ? 1 : 0;
    }
    EXPECT_GE(children, 2) << items[i].name;
    EXPECT_TRUE(items[i].enabled) << items[i].name << ": a menu that cannot open";
    EXPECT_TRUE(items[i].shortcut.empty()) << items[i].name;
  }
  // There are 11 + 16 + 3 = 30 menus. Each is enabled so it can open, and none has a shortcut of
  // its own.
  EXPECT_EQ(withChildrenPerLevel, (std::map<int, int>{{1, 11}, {2, 16}, {3, 3}}));
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].level == 1) {
      EXPECT_TRUE(HasChildren(i)) << items[i].name << " is a bar item without a drop-down";
    }
  }
}

TEST(MenuTreeTable, LevelFourItemsLieUnderTaxAndSecurity) {
  std::set<std::string> parents;
  for (std::size_t i = 0; i < Tree().size(); ++i) {
    if (Tree()[i].level == 4) {
      parents.insert(NameChain(static_cast<std::size_t>(ParentOf(i))));
    }
  }
  // All six level-4 items hang from these three level-3 menus.
  EXPECT_EQ(parents, (std::set<std::string>{"mnuReports>mnuTax>mnuSalesTax",
                                            "mnuReports>mnuTax>mnuPurchaseTax",
                                            "mnutools>mnuAdmin>mnuSecurity"}));
}

TEST(MenuTreeTable, FiveSeparatorsInOrder) {
  std::vector<std::string> separators;
  for (std::size_t i = 0; i < Tree().size(); ++i) {
    const MenuItem& item = Tree()[i];
    if (item.caption != "-") {
      continue;
    }
    separators.push_back(std::string(TopMenuOf(i).name) + ">" + std::string(item.name));
    EXPECT_FALSE(HasChildren(i)) << item.name;
    EXPECT_EQ(item.helpContextId, 500) << item.name;
  }
  // Separators are listed in table order, so the Reports separators read line2, line5, line4,
  // line3 and not in numeric order.
  EXPECT_EQ(separators,
            (std::vector<std::string>{"mnufile>mnuSeparator", "mnuReports>line2",
                                      "mnuReports>line5", "mnuReports>line4", "mnuReports>line3"}));
}

TEST(MenuTreeTable, ShortcutsMatchTheShortcutListAndAreDistinctAndParse) {
  // The shortcut list, kept apart from the tree, with each key's enabled state.
  const std::map<std::string, std::pair<std::string, bool>> expected{
      {"mnuAccount", {"Ctrl+A", true}},
      {"mnuCashReceipt", {"Ctrl+R", true}},
      {"mnuCashPayment", {"Ctrl+Y", true}},
      {"mnuBankReceipt", {"Ctrl+E", true}},
      {"mnuBankPayment", {"Ctrl+T", true}},
      {"mnuPurchaseInvoice", {"Ctrl+P", true}},
      {"mnuSalesInvoice", {"Ctrl+S", true}},
      {"mnuMaterialRcpt", {"Ctrl+M", false}},
      {"mnuLedger", {"Ctrl+L", true}},
      {"mnuCashBook", {"Ctrl+H", true}},
      {"mnuDayBook", {"Ctrl+D", true}},
      {"mnuSalesregister", {"Ctrl+G", true}},
      {"mnuPurchaseRegister", {"Ctrl+W", true}},
      {"mnuJournal", {"Ctrl+O", true}},
      {"mnuStockList", {"Ctrl+K", true}},
      {"mnuNegativeStock", {"Ctrl+N", false}},
      {"mnuExpiry", {"Ctrl+X", true}},
      {"mnuShortExpiry", {"F3", false}},
      {"mnuQuickBakup", {"F12", false}},
      {"mnutoolssearch", {"F6", true}},
      {"MnuLockwindow", {"Alt+Backspace", false}},
      {"mnuContents", {"F1", true}},
  };
  // Maps each name to its stored shortcut and enabled flag. The comparison with the expected list
  // catches a missing, extra or wrongly flagged item.
  std::map<std::string, std::pair<std::string, bool>> actual;
  std::set<int> keys;
  for (const MenuItem& item : Tree()) {
    if (item.shortcut.empty()) {
      continue;
    }
    actual[std::string(item.name)] = {std::string(item.shortcut), item.enabled};
    const QString text =
        QString::fromUtf8(item.shortcut.data(), static_cast<qsizetype>(item.shortcut.size()));
    const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
    // Each shortcut must be a single key combination.
    ASSERT_EQ(sequence.count(), 1) << item.name << " " << item.shortcut;
    // Converting the text and back must give the same text, so stored spellings match Qt's
    // portable form.
    EXPECT_EQ(sequence.toString(QKeySequence::PortableText), text) << item.name;
    // The key and its modifiers packed into one number must not repeat, so no two items share a
    // combination.
    EXPECT_TRUE(keys.insert(sequence[0].toCombined()).second)
        << item.name << " shares " << item.shortcut;
  }
  EXPECT_EQ(actual, expected);
}

TEST(MenuTreeTable, SixtyDisabledItemsCountedByMenu) {
  std::map<std::string, int> disabledPerMenu;
  int total = 0;
  for (std::size_t i = 0; i < Tree().size(); ++i) {
    if (!Tree()[i].enabled) {
      ++disabledPerMenu[std::string(TopMenuOf(i).name)];
      ++total;
    }
  }
  // The total is 4 + 7 + 1 + 18 + 8 + 12 + 1 + 8 + 1 = 60, summed over the nine bar menus.
  EXPECT_EQ(total, 60);
  EXPECT_EQ(disabledPerMenu, (std::map<std::string, int>{{"mnuMaster", 4},
                                                         {"mnuTransaction", 7},
                                                         {"mnuRecords", 1},
                                                         {"mnuReports", 18},
                                                         {"mnuStock", 8},
                                                         {"mnuGraphs", 12},
                                                         {"mnuSettings", 1},
                                                         {"mnutools", 8},
                                                         {"mnuWindow", 1}}));
  // Every entry of Graphs is disabled; so is all of Stock Transfer.
  for (std::size_t i = 0; i < Tree().size(); ++i) {
    // Bar items have no parent and are skipped here.
    const int parent = ParentOf(i);
    if (parent < 0) {
      continue;
    }
    const std::string_view parentName = Tree()[static_cast<std::size_t>(parent)].name;
    if (parentName == "mnuGraphs" || parentName == "mnuStockTransfer") {
      EXPECT_FALSE(Tree()[i].enabled) << Tree()[i].name;
    }
  }
}

TEST(MenuTreeTable, OnlyLoginIsHiddenAndOnlyFileIsTheWindowList) {
  std::vector<std::string_view> hidden;
  std::vector<std::string_view> windowList;
  for (const MenuItem& item : Tree()) {
    if (!item.visible) {
      hidden.push_back(item.name);
    }
    if (item.windowList) {
      windowList.push_back(item.name);
    }
  }
  // Only the login item is hidden, and only File carries the window list that the builder test
  // shows filling with child windows.
  EXPECT_EQ(hidden, std::vector<std::string_view>{"mnuLogin"});
  EXPECT_EQ(windowList, std::vector<std::string_view>{"mnufile"});
}

TEST(MenuTreeTable, HelpContextNumbers) {
  std::multiset<std::int32_t> others;
  int fiveHundreds = 0;
  for (std::size_t i = 0; i < Tree().size(); ++i) {
    const MenuItem& item = Tree()[i];
    const std::string_view top = TopMenuOf(i).name;
    const bool inFileWindowHelp = top == "mnufile" || top == "mnuWindow" || top == "mnuHelp";
    const bool reportsSeparator = top == "mnuReports" && item.caption == "-";
    // Every item under File, Window or Help, and each separator under Reports, must have help
    // number 500.
    if (inFileWindowHelp || reportsSeparator) {
      EXPECT_EQ(item.helpContextId, 500) << item.name;
      ++fiveHundreds;
      continue;
    }
    EXPECT_GE(item.helpContextId, 2) << item.name;
    EXPECT_LE(item.helpContextId, 204) << item.name;
    others.insert(item.helpContextId);
  }
  // That gives 21 items at 500 and 181 elsewhere, which together make 202.
  EXPECT_EQ(fiveHundreds, 21);
  EXPECT_EQ(others.size(), 181u);
  // The 181 numbers hold 180 distinct values, so exactly one value appears twice.
  EXPECT_EQ(std::set<std::int32_t>(others.begin(), others.end()).size(), 180u);
  for (const std::int32_t number : others) {
    // That value is 4; every other number appears once.
    EXPECT_EQ(others.count(number), number == 4 ? 2u : 1u) << "help number " << number;
  }
  std::vector<std::string_view> sharingFour;
  for (const MenuItem& item : Tree()) {
    if (item.helpContextId == 4) {
      sharingFour.push_back(item.name);
    }
  }
  EXPECT_EQ(sharingFour, (std::vector<std::string_view>{"mnuManufacturer", "mnuDistributor"}));
}

TEST(MenuTreeTable, NamesAreUniqueIgnoringCaseAndCarryTheirPrefix) {
  std::set<std::string> seen;
  std::vector<std::string_view> capitalised;
  for (const MenuItem& item : Tree()) {
    // Names are compared in lower case, so names differing only in case still count as repeats.
    EXPECT_TRUE(seen.insert(Lower(item.name)).second) << item.name << " repeats";
    const bool separatorName =
        item.name == "mnuSeparator" || (item.name.size() == 5 && item.name.substr(0, 4) == "line");
    EXPECT_EQ(item.caption == "-", separatorName) << item.name;
    // Names starting with a capital "Mnu" are collected apart; every other name must start with
    // "line" or "mnu".
    if (item.name.starts_with("Mnu")) {
      capitalised.push_back(item.name);
    } else if (!item.name.starts_with("line")) {
      EXPECT_TRUE(item.name.starts_with("mnu")) << item.name;
    }
  }
  EXPECT_EQ(capitalised,
            (std::vector<std::string_view>{"MnuCounterSales", "MnuDSettings", "MnuLockwindow"}));
}

TEST(MenuTreeTable, AccessKeysAndAmpersands) {
  std::string barKeys;
  std::vector<std::string> belowBar;
  std::vector<std::string_view> literalAmpersands;
  for (const MenuItem& item : Tree()) {
    const std::string key = AccessKey(item.caption);
    if (item.level == 1) {
      // at(0) throws if a bar caption has no access key. Each key is upper-cased and added in bar
      // order.
      barKeys += static_cast<char>(std::toupper(static_cast<unsigned char>(key.at(0))));
    } else if (!key.empty()) {
      belowBar.push_back(std::string(item.name) + ":" + key);
    }
    if (item.caption.find("&&") != std::string_view::npos) {
      literalAmpersands.push_back(item.name);
    }
  }
  EXPECT_EQ(barKeys, "FITDRVGEOWH");
  // Below the bar, only four items mark a key. Backup's "B" and the toolbar toggle's "b" keep the
  // case written in their captions.
  EXPECT_EQ(belowBar, (std::vector<std::string>{"mnuExit:x", "mnuToggleToolbar:b", "mnuBackup:B",
                                                "mnuRestore:R"}));
  EXPECT_EQ(literalAmpersands, (std::vector<std::string_view>{"mnuPL", "mnuStartup"}));
}

TEST(MenuTreeTable, CaptionsArePlainAsciiAndThreeEndWithABlank) {
  std::vector<std::string_view> trailingBlank;
  for (const MenuItem& item : Tree()) {
    ASSERT_FALSE(item.caption.empty()) << item.name;
    for (const char c : item.caption) {
      // Each character must be printable ASCII, from 0x20 to 0x7e.
      EXPECT_TRUE(c >= 0x20 && c < 0x7f) << item.name;
    }
    EXPECT_NE(item.caption.front(), ' ') << item.name;
    if (item.caption.back() == ' ') {
      trailingBlank.push_back(item.name);
    }
  }
  // Three captions end in a blank and none starts with one.
  EXPECT_EQ(trailingBlank,
            (std::vector<std::string_view>{"mnuDeliveryNote", "mnuMaterialRcpt", "mnuStockTrans"}));
}

}  // namespace
