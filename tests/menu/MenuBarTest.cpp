// The menu bar as the user meets it: built from the stored table onto a main window, driven
// by keys and the mouse through Qt's own event delivery.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QWhatsThis>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ControlBuilders.h"
#include "Error.h"
#include "layout/Layout.h"
#include "platform/MdiForm.h"

namespace {

using platform::MenuItem;

// Captions and object names pass through the same conversion the builder uses, so comparisons are
// made on equal terms.
QString Q(std::string_view text) {
  return platform::qt::ToQString(text);
}

// What an open drop-down shows, one line per visible entry; "-" for a dividing line.
std::vector<QString> VisibleLines(const QMenu& menu) {
  std::vector<QString> lines;
  // Actions are visited in menu order. Hidden ones such as the login item are left out, as they
  // are not drawn.
  for (const QAction* action : menu.actions()) {
    if (action->isVisible()) {
      // A separator is shown as "-" whatever text it carries.
      lines.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
    }
  }
  return lines;
}

// A snapshot of the shown top-level windows. A new dialog or help popup after a key press makes a
// later snapshot differ.
std::set<QWidget*> VisibleTopLevels() {
  std::set<QWidget*> shown;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible()) {
      shown.insert(widget);
    }
  }
  return shown;
}

void CloseAllPopups() {
  // Closing a submenu can leave its parent menu as the active popup, so the loop repeats until no
  // popup is active.
  while (QWidget* popup = QApplication::activePopupWidget()) {
    popup->close();
  }
}

class MenuBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // area_ is created without a parent; setCentralWidget makes the window its owner, so the
    // fixture never deletes it.
    area_ = new QMdiArea;
    window_.setCentralWidget(area_);
    // The callback appends each chosen item's name to clicks_. Tests read clicks_ to tell which
    // items, if any, were run.
    platform::qt::BuildMenuBar(window_, *area_, layout::MenuTree(),
                               [this](std::string_view name) { clicks_.emplace_back(name); });
    window_.resize(1000, 700);
    window_.show();
    window_.activateWindow();
    // Shortcuts with window context reach a window only while it is active, so the test stops here
    // if it never becomes active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }

  // A drop-down left open by a failing test is closed before the window is destroyed.
  void TearDown() override { CloseAllPopups(); }

  // Lookups go by object name, which the first test shows to be the stored item name, unique
  // across the window.
  QMenu* Menu(std::string_view name) { return window_.findChild<QMenu*>(Q(name)); }
  QAction* Action(std::string_view name) { return window_.findChild<QAction*>(Q(name)); }

  // Opens a drop-down as the user would see it and waits until it is on screen.
  QMenu* Open(std::string_view name) {
    QMenu* menu = Menu(name);
    EXPECT_NE(menu, nullptr) << name;
    if (menu == nullptr) {
      return nullptr;
    }
    // The position only has to be on screen; actionGeometry is relative to the menu, so clicks do
    // not depend on it.
    menu->popup(window_.mapToGlobal(QPoint(10, 10)));
    // Mouse clicks on entries need the menu exposed, with its geometry laid out.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(menu)) << name;
    return menu;
  }

  void PressInWindow(const QKeySequence& keys) {
    // Keys go to the focus widget, as a real key press does, falling back to the window.
    // processEvents lets any shortcut or popup settle before checks.
    QWidget* target =
        QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &window_;
    QTest::keySequence(target, keys);
    QApplication::processEvents();
  }

  QMainWindow window_;
  QMdiArea* area_ = nullptr;
  std::vector<std::string> clicks_;
};

// Each item is one object under its own name, in its parent's list in stored order, with its
// stored caption, flags, shortcut and help context number.
TEST_F(MenuBarTest, EveryItemStandsUnderItsParentInStoredOrder) {
  const auto items = layout::MenuTree();
  std::map<std::string, std::vector<const QAction*>> expectedChildren;
  std::vector<std::string> parents;  // parents[n - 1]: the open item of level n
  for (std::size_t i = 0; i < items.size(); ++i) {
    const MenuItem& item = items[i];
    SCOPED_TRACE(std::string(item.name));
    // Exactly one object must carry each name. A duplicate or missing name would make Menu() and
    // Action() find the wrong object or none.
    const QList<QObject*> named = window_.findChildren<QObject*>(Q(item.name));
    ASSERT_EQ(named.size(), 1);
    // An item has children exactly when the next item is one level deeper, the same rule the table
    // tests use.
    const bool hasChildren = i + 1 < items.size() && items[i + 1].level == item.level + 1;
    const QAction* action = nullptr;
    if (hasChildren) {
      const auto* menu = qobject_cast<const QMenu*>(named.front());
      ASSERT_NE(menu, nullptr) << "an item with children is a QMenu";
      EXPECT_EQ(menu->title(), Q(item.caption));
      // For a submenu, its menuAction is the entry in the parent's list, and it carries the flags
      // and shortcut.
      action = menu->menuAction();
    } else {
      action = qobject_cast<const QAction*>(named.front());
      ASSERT_NE(action, nullptr) << "a leaf is a QAction";
      EXPECT_EQ(action->isSeparator(), item.caption == "-");
      // A separator's text would be drawn beside its line.
      EXPECT_EQ(action->text(), action->isSeparator() ? QString() : Q(item.caption));
    }
    // The help number is stored as a property on the object found by name, whether that is a menu
    // or an action.
    EXPECT_EQ(named.front()->property("HelpContextID"), QVariant(item.helpContextId));
    // Qt reports a hidden action as disabled too.
    EXPECT_EQ(action->isEnabled(), item.enabled && item.visible);
    EXPECT_EQ(action->isVisible(), item.visible);
    EXPECT_EQ(action->shortcut(),
              QKeySequence::fromString(Q(item.shortcut), QKeySequence::PortableText));
    if (!item.shortcut.empty()) {
      // Window context lets the shortcut fire from any widget in the window, including one on a
      // toolbar.
      EXPECT_EQ(action->shortcutContext(), Qt::WindowShortcut);
    }
    // No What's This text is set, which matches F1 doing nothing on a highlighted entry.
    EXPECT_TRUE(action->whatsThis().isEmpty());

    // An item at level n has its parent at parents[n - 2]. For a level-3 item under mnuReports >
    // mnuTax, parents is cut to two entries and back() is mnuTax. A level-1 item empties the list
    // and files under "", the bar.
    parents.resize(static_cast<std::size_t>(item.level - 1));
    expectedChildren[parents.empty() ? std::string() : parents.back()].push_back(action);
    if (hasChildren) {
      // A menu item becomes the open item of its level until a later item cuts the list back.
      parents.emplace_back(item.name);
    }
  }
  for (const auto& [parent, children] : expectedChildren) {
    SCOPED_TRACE(parent);
    const QList<QAction*> actual =
        parent.empty() ? window_.menuBar()->actions() : Menu(parent)->actions();
    EXPECT_EQ(std::vector<const QAction*>(actual.begin(), actual.end()), children);
  }
}

TEST_F(MenuBarTest, FileShowsFiveLinesAndNoWindowsWhenNoneAreOpen) {
  QMenu* file = Open("mnufile");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(VisibleLines(*file),
            (std::vector<QString>{"New Company", "Open Company", "Logout", "-", "E&xit"}));
  EXPECT_FALSE(Action("mnuLogin")->isVisible());
  // "E&xit" gives the access key Alt+X.
  EXPECT_EQ(QKeySequence::mnemonic(Action("mnuExit")->text()), QKeySequence(Qt::ALT | Qt::Key_X));
}

// The window list is real: open child windows are listed below File's own entries, a chosen
// one becomes active, and the list follows the windows each time the menu opens.
TEST_F(MenuBarTest, FileListsOpenChildWindowsBelowItsEntries) {
  QMdiSubWindow* first = area_->addSubWindow(new QWidget);
  // The title's ampersand must appear as "&&" in the entry so it shows as one character and marks
  // no key.
  first->setWindowTitle("Ledger & Co");
  first->show();
  QMdiSubWindow* second = area_->addSubWindow(new QWidget);
  second->setWindowTitle("Day Book");
  second->show();
  area_->setActiveSubWindow(second);

  QMenu* file = Open("mnufile");
  ASSERT_NE(file, nullptr);
  // The window list follows a separator after Exit, numbered &1 and &2 in the order the windows
  // were added.
  EXPECT_EQ(VisibleLines(*file),
            (std::vector<QString>{"New Company", "Open Company", "Logout", "-", "E&xit", "-",
                                  "&1 Ledger && Co", "&2 Day Book"}));
  // The second-to-last entry belongs to the first window. The last belongs to the active second
  // window and is the only one checked.
  QAction* firstEntry = file->actions().at(file->actions().size() - 2);
  EXPECT_FALSE(firstEntry->isChecked());
  EXPECT_TRUE(file->actions().back()->isChecked());
  // Triggering activates the window without calling the item callback, since a window entry is not
  // a table item.
  firstEntry->trigger();
  EXPECT_EQ(area_->activeSubWindow(), first);
  EXPECT_TRUE(clicks_.empty()) << "a window entry is no menu item";
  file->close();

  // With both windows gone, reopening rebuilds the list from the area, and it disappears along
  // with its separator.
  delete first;
  delete second;
  file = Open("mnufile");
  EXPECT_EQ(VisibleLines(*file),
            (std::vector<QString>{"New Company", "Open Company", "Logout", "-", "E&xit"}));
}

TEST_F(MenuBarTest, GraphsShowsTwelveGreyedEntriesThatCannotBeChosen) {
  QMenu* graphs = Open("mnuGraphs");
  ASSERT_NE(graphs, nullptr);
  const QList<QAction*> entries = graphs->actions();
  // All twelve Graphs entries are visible but disabled, matching the twelve disabled entries the
  // table test counts under mnuGraphs.
  ASSERT_EQ(entries.size(), 12);
  for (QAction* entry : entries) {
    EXPECT_TRUE(entry->isVisible());
    EXPECT_FALSE(entry->isEnabled()) << entry->objectName().toStdString();
  }
  // Neither a mouse click on the fourth entry nor Return, before or after Down, may choose a
  // disabled entry.
  QTest::mouseClick(graphs, Qt::LeftButton, {}, graphs->actionGeometry(entries[3]).center());
  graphs->setActiveAction(entries[0]);
  QTest::keyClick(graphs, Qt::Key_Return);
  QTest::keyClick(graphs, Qt::Key_Down);
  QTest::keyClick(graphs, Qt::Key_Return);
  EXPECT_TRUE(clicks_.empty());
}

TEST_F(MenuBarTest, ChoosingByMouseOrAccessKeyReportsTheItem) {
  QMenu* master = Open("mnuMaster");
  ASSERT_NE(master, nullptr);
  QTest::mouseClick(master, Qt::LeftButton, {},
                    master->actionGeometry(Action("mnuDoctor")).center());
  EXPECT_EQ(clicks_, std::vector<std::string>{"mnuDoctor"});
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "choosing closes the menu";

  clicks_.clear();
  // Alt+F opens File, and then X, Exit's access key, chooses it while the menu is open.
  QTest::keyClick(&window_, Qt::Key_F, Qt::AltModifier);
  QWidget* popup = QApplication::activePopupWidget();
  ASSERT_EQ(popup, Menu("mnufile")) << "Alt+F opens the File menu";
  QTest::keyClick(popup, Qt::Key_X);
  EXPECT_EQ(clicks_, std::vector<std::string>{"mnuExit"});

  clicks_.clear();
  // Alt+O opens the tools menu, where R is the access key of mnuRestore.
  QTest::keyClick(&window_, Qt::Key_O, Qt::AltModifier);
  ASSERT_EQ(QApplication::activePopupWidget(), Menu("mnutools"));
  QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_R);
  EXPECT_EQ(clicks_, std::vector<std::string>{"mnuRestore"});
}

TEST_F(MenuBarTest, BarAccessKeysOpenTheirMenus) {
  // The eleven bar items with their letters in bar order, matching "FITDRVGEOWH" in the table
  // test.
  const std::vector<std::pair<Qt::Key, std::string_view>> keys{
      {Qt::Key_F, "mnufile"},    {Qt::Key_I, "mnuMaster"},   {Qt::Key_T, "mnuTransaction"},
      {Qt::Key_D, "mnuRecords"}, {Qt::Key_R, "mnuReports"},  {Qt::Key_V, "mnuStock"},
      {Qt::Key_G, "mnuGraphs"},  {Qt::Key_E, "mnuSettings"}, {Qt::Key_O, "mnutools"},
      {Qt::Key_W, "mnuWindow"},  {Qt::Key_H, "mnuHelp"}};
  for (const auto& [key, menu] : keys) {
    QTest::keyClick(&window_, key, Qt::AltModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), Menu(menu)) << menu;
    // Each menu is closed so the next Alt key starts from the bar and not from inside an open
    // menu.
    CloseAllPopups();
  }
  EXPECT_TRUE(clicks_.empty()) << "opening a menu runs nothing";
}

// "&&" shows one ampersand and marks no access key.
TEST_F(MenuBarTest, DoubledAmpersandShowsOneAndMarksNothing) {
  for (const std::string_view name : {"mnuPL", "mnuStartup"}) {
    SCOPED_TRACE(std::string(name));
    QAction* action = Action(name);
    ASSERT_NE(action, nullptr);
    // An empty mnemonic means the doubled ampersand marks no access key.
    EXPECT_TRUE(QKeySequence::mnemonic(action->text()).isEmpty());
    QMenu* menu = qobject_cast<QMenu*>(action->parent());
    ASSERT_NE(menu, nullptr);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(menu);
    ASSERT_NE(accessible, nullptr);
    // The accessible child is looked up at the action's index in the menu's list. Its name must
    // show one ampersand.
    const QAccessibleInterface* entry =
        accessible->child(static_cast<int>(menu->actions().indexOf(action)));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(QAccessible::Name),
              name == "mnuPL" ? "Trading and Profit & Loss" : "Startup & Backup Settings");
  }
  QMenu* reports = Open("mnuReports");
  ASSERT_NE(reports, nullptr);
  // Neither the letters next to the doubled ampersand nor the ampersand itself may choose an
  // entry.
  for (const Qt::Key key : {Qt::Key_L, Qt::Key_P, Qt::Key_Ampersand}) {
    QTest::keyClick(reports, key);
  }
  EXPECT_TRUE(clicks_.empty());
}

// Every shortcut works from anywhere in the window when its item is enabled, and does nothing
// when it is disabled.
TEST_F(MenuBarTest, ShortcutsChooseEnabledItemsOnly) {
  int enabled = 0;
  for (const MenuItem& item : layout::MenuTree()) {
    if (item.shortcut.empty()) {
      continue;
    }
    SCOPED_TRACE(std::string(item.name) + " " + std::string(item.shortcut));
    clicks_.clear();
    // Each shortcut is sent to the focused widget as a real press would be, and it must not open
    // any menu.
    PressInWindow(QKeySequence::fromString(Q(item.shortcut), QKeySequence::PortableText));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    if (item.enabled) {
      ++enabled;
      EXPECT_EQ(clicks_, std::vector<std::string>{std::string(item.name)});
    } else {
      EXPECT_TRUE(clicks_.empty());
    }
  }
  // Of the 22 stored shortcuts, five belong to disabled items (material receipt, negative stock,
  // short expiry, quick backup, lock window), which leaves 17.
  EXPECT_EQ(enabled, 17);
}

// F1 on a highlighted entry: no What's-This, nothing chosen.
TEST_F(MenuBarTest, F1OnAHighlightedEntryDoesNothing) {
  QMenu* help = Open("mnuHelp");
  ASSERT_NE(help, nullptr);
  // F1 and Shift+F1 are pressed while About Us is highlighted in the open Help menu.
  help->setActiveAction(Action("mnuAboutUs"));
  const std::set<QWidget*> before = VisibleTopLevels();
  for (const auto modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
    QTest::keyClick(help, Qt::Key_F1, modifiers);
    QApplication::processEvents();
    EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
    EXPECT_EQ(VisibleTopLevels(), before) << "no help popup appears";
  }
  EXPECT_TRUE(clicks_.empty());
}

// A table whose levels skip a step has no parent for an item: the builder says which.
TEST(MenuBarBuilder, RejectsAnItemWithoutAParent) {
  // Each table ends with an item that has no parent. Level 3 right after level 1, a first item at
  // level 2, and level 0 are all rejected, and the error must name that last item.
  const std::vector<std::vector<MenuItem>> tables{
      {{"mnuTop", "&Top", 1}, {"mnuDeep", "Deep", 3}},
      {{"mnuFirst", "First", 2}},
      {{"mnuZero", "Zero", 0}},
  };
  for (const auto& table : tables) {
    QMainWindow window;
    QMdiArea area;
    try {
      platform::qt::BuildMenuBar(window, area, table, [](std::string_view) {});
      // Reached only when building did not throw.
      ADD_FAILURE() << "built " << table.back().name;
    } catch (const platform::RuntimeError& error) {
      EXPECT_NE(error.Description().find(table.back().name), std::string::npos)
          << error.Description();
    }
  }
}

TEST_F(MenuBarTest, OpeningEveryMenuRunsNothing) {
  // Every drop-down, submenus included, is opened and closed; none may run an item.
  for (QMenu* menu : window_.findChildren<QMenu*>()) {
    menu->popup(window_.mapToGlobal(QPoint(20, 20)));
    QApplication::processEvents();
    menu->close();
  }
  EXPECT_TRUE(clicks_.empty());
}

// The whole form built from the stored layout: only the handlers it was given run, and the
// keys that choose other items leave the window as it was.
TEST(MdiFormMenu, ChoosingItemsChangesNothingButExitRunsItsHandler) {
  platform::MdiForm form(layout::MdiKaldra());
  int exits = 0;
  int accounts = 0;
  // Only Exit and Account get handlers, so any other item that ran would show up as a change to
  // the window.
  form.OnMenuClick("mnuExit", [&exits] { ++exits; });
  form.OnMenuClick("mnuAccount", [&accounts] { ++accounts; });
  form.Show();
  auto* window = static_cast<QMainWindow*>(form.NativeWidget());
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  auto* area = window->findChild<QMdiArea*>();
  ASSERT_NE(area, nullptr);
  const QString title = window->windowTitle();
  const std::set<QWidget*> before = VisibleTopLevels();

  // These are the shortcuts of items without handlers, both enabled and disabled. After each one,
  // no window, child window or title change may appear.
  for (const char* keys : {"Ctrl+S", "F1", "Ctrl+M", "Ctrl+N", "F3", "F12", "Alt+Backspace"}) {
    SCOPED_TRACE(keys);
    QTest::keySequence(window, QKeySequence(QString::fromLatin1(keys)));
    QApplication::processEvents();
    EXPECT_EQ(VisibleTopLevels(), before);
    EXPECT_TRUE(area->subWindowList().isEmpty());
    EXPECT_EQ(window->windowTitle(), title);
    EXPECT_TRUE(window->isVisible());
  }

  // Triggering the toolbar toggle and cascade directly runs no handler, so the toolbar stays shown
  // and Exit's count stays zero.
  window->findChild<QAction*>("mnuToggleToolbar")->trigger();
  window->findChild<QAction*>("mnuCascade")->trigger();
  EXPECT_TRUE(window->findChild<QToolBar*>("tbMenu")->isVisible());
  EXPECT_EQ(exits, 0);

  // From a control on the toolbar, the shortcut still reaches the menu.
  QWidget* pictureBox = window->findChild<QWidget*>("pictemp");
  ASSERT_NE(pictureBox, nullptr);
  pictureBox->setFocus();
  // Ctrl+A is sent to the focused picture box on the toolbar, and mnuAccount's handler must run
  // exactly once.
  QTest::keySequence(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window,
                     QKeySequence(QStringLiteral("Ctrl+A")));
  EXPECT_EQ(accounts, 1);

  // Alt+F then X reaches Exit through the open File menu, and its handler runs once.
  QTest::keyClick(window, Qt::Key_F, Qt::AltModifier);
  ASSERT_NE(QApplication::activePopupWidget(), nullptr);
  QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_X);
  EXPECT_EQ(exits, 1);
  CloseAllPopups();
}

}  // namespace
