// The attribute browser's trash button in the running program, on the
// headless host: the browser opened by Window > Attribute Browser (the fill
// pages by the tool bar's fill swatch), an entry chosen by a click on its
// cell, then a click on the trash. An entry that an element uses, wherever
// the element sits (a plain element, a group's member, the element of a
// symbol definition, a solid), is refused with the message; an unused one
// goes, and the references to the entries above it move down with them,
// inside groups and symbols too.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "attributes/attribute_tables.h"
#include "attributes/colors_handler.h"
#include "attributes/document_binding.h"
#include "attributes/pen_tables.h"
#include "attributes/pixpats_handler.h"
#include "document/element_record.h"
#include "document/group_tool.h"
#include "document/symbol_entries.h"
#include "platform/framework/scroller.h"
#include "tests/shell/drawing_session.h"
#include "tests/tools/mesh_support.h"
#include "tools/mesh_element.h"
#include "ui/menus/menu_object.h"

namespace {

using namespace shell_test;

constexpr fw::CommandNumber kAttributeBrowserCommand = 644;
constexpr fw::CommandNumber kGroupCommand = 763;
constexpr fw::CommandNumber kDeselectAllCommand = 111;

// One table of the browser: the page that shows it, how the user reaches
// that page, two new user entries, and the element field that refers to it.
struct Table {
  const char* name;
  std::int32_t page;
  std::function<TAttributesHandler&(TMainDocument&)> of;
  // Adds the k-th new user entry (0, 1 or 2), unlike the others.
  std::function<void(TAttributesHandler&, int k)> add;
  // Makes the element refer to entry n; tells whether it refers to entry n.
  std::function<void(TAttributesHandler&, tb::Handle, std::int16_t n)> set;
  std::function<bool(TAttributesHandler&, tb::Handle, std::int16_t n)> refersTo;
  bool byValue;  // colours are kept by value: nothing is renumbered
};

// A copy of built-in entry 2 made the table's own, as a pasted entry is.
void AddCopyOfEntry2(TAttributesHandler& t, int) {
  std::vector<std::uint8_t> entry = t.EntryBuffer();
  t.GetEntry(2, entry.data());
  t.PrepareTransferredEntry(entry.data());
  t.AddEntry(entry.data());
}

const Table kTables[] = {
    {"pen colour", 1,
     [](TMainDocument& d) -> TAttributesHandler& { return DocumentAttributeTables(d)->Colours(); },
     [](TAttributesHandler& t, int k) {
       const auto u = static_cast<std::uint16_t>(1000 * (k + 1));
       const tb::RGBColor c{u, static_cast<std::uint16_t>(u + 111),
                            static_cast<std::uint16_t>(u + 222)};
       t.AddEntry(&c);
     },
     [](TAttributesHandler& t, tb::Handle h, std::int16_t n) {
       const tb::RGBColor c = dynamic_cast<TColorsHandler&>(t).Colour(n);
       if (Mesh3DFields* f = MeshFieldsOf(h))
         f->penColour = c;
       else
         ElementHeader(h)->penColour = c;
     },
     [](TAttributesHandler& t, tb::Handle h, std::int16_t n) {
       const tb::RGBColor c = dynamic_cast<TColorsHandler&>(t).Colour(n);
       const Mesh3DFields* f = MeshFieldsOf(h);
       return f ? f->penColour == c : ElementHeader(h)->penColour == c;
     },
     true},
    {"line weight", 2,
     [](TMainDocument& d) -> TAttributesHandler& {
       return DocumentAttributeTables(d)->LineWeights();
     },
     [](TAttributesHandler& t, int k) {
       const float w = 0.0031f + 0.0001f * float(k);
       t.AddEntry(&w);
     },
     [](TAttributesHandler&, tb::Handle h, std::int16_t n) {
       ElementHeader(h)->pen.lineWeight = n;
     },
     [](TAttributesHandler&, tb::Handle h, std::int16_t n) {
       return ElementHeader(h)->pen.lineWeight == n;
     },
     false},
    {"line type", 4,
     [](TMainDocument& d) -> TAttributesHandler& {
       return DocumentAttributeTables(d)->LineTypes();
     },
     AddCopyOfEntry2,
     [](TAttributesHandler&, tb::Handle h, std::int16_t n) { ElementHeader(h)->pen.lineType = n; },
     [](TAttributesHandler&, tb::Handle h, std::int16_t n) {
       return ElementHeader(h)->pen.lineType == n;
     },
     false},
    {"fill pattern", 6,
     [](TMainDocument& d) -> TAttributesHandler& {
       return DocumentAttributeTables(d)->FillPatterns();
     },
     AddCopyOfEntry2,
     [](TAttributesHandler&, tb::Handle h, std::int16_t n) { ElementHeader(h)->fillPattern = n; },
     [](TAttributesHandler&, tb::Handle h, std::int16_t n) {
       return ElementHeader(h)->fillPattern == n;
     },
     false},
};

// Where the element that uses the entry sits.
enum class Holder { kPlain, kGroupMember, kSymbolElement, kSolid, kNothing };

const char* HolderName(Holder h) {
  switch (h) {
    case Holder::kPlain:
      return "a plain element";
    case Holder::kGroupMember:
      return "a group's members";
    case Holder::kSymbolElement:
      return "a symbol definition's element";
    case Holder::kSolid:
      return "a solid";
    case Holder::kNothing:
      return "nothing";
  }
  return "";
}

class BrowserTrashSessionTest : public DrawingSessionTest {
 protected:
  TBrowserView* Browser() {
    TBrowsertWindow* w = GetAttributeBrowser();
    return w ? dynamic_cast<TBrowserView*>(w->FindSubviewById(fw::MakeID("BrVi"))) : nullptr;
  }
  // The view of the id in any window of the screen.
  static fw::TView* FindView(fw::IDType id) {
    for (tb::WindowPtr w = tb::GetWindowList(); w; w = tb::GetNextWindow(w))
      if (fw::TWindow* window = fw::TWindow::FromWMgrWindow(w))
        if (fw::TView* v = window->FindSubviewById(id)) return v;
    return nullptr;
  }

  // Opens the browser on the page as the user does: the menu item and a
  // tab for the pen pages, the tool bar's fill swatch for the fill pattern
  // page.
  void OpenPage(std::int32_t page) {
    if (page <= 4) {
      ChooseFromMenu(kAttributeBrowserCommand);
      TBrowserView* view = Browser();
      ASSERT_NE(view, nullptr) << "the menu item opens no browser";
      ASSERT_NE(view->tabs[page - 1], nullptr);
      Click(MiddleOf(*view->tabs[page - 1]));
    } else {
      fw::TView* swatch = FindView(fw::MakeID("FiFB"));
      ASSERT_NE(swatch, nullptr) << "no fill swatch in the tool bar";
      Click(MiddleOf(*swatch));
    }
    ASSERT_NE(Browser(), nullptr);
    ASSERT_EQ(Browser()->Page(), page);
    ASSERT_NE(Browser()->Grid(), nullptr);
  }

  // Clicks the cell of entry n, scrolling the grid by its bar's down arrow
  // until the cell shows.
  void ChooseEntry(std::int16_t n) {
    TBrowserView& view = *Browser();
    TMenuCObj* grid = view.Grid();
    ASSERT_NE(grid, nullptr);
    auto* cluster = dynamic_cast<TTearOffClusterObj*>(grid);
    const int skip = cluster ? cluster->headerCellCount + cluster->valueOffset : 0;
    const std::size_t cell = std::size_t(n + skip - 1);
    ASSERT_LT(cell, grid->Cells().size());
    const tb::Rect r = grid->Cells()[cell].rect;
    const fw::VPoint middle{(r.top + r.bottom) / 2, (r.left + r.right) / 2};
    auto* scroller = dynamic_cast<fw::TScroller*>(view.scroller);
    for (int i = 0; i < 200 && !view.GetVisibleRect().Contains(middle); ++i) {
      ASSERT_NE(scroller, nullptr);
      fw::TScrollBar* bar = scroller->GetScrollBar(fw::vSel);
      ASSERT_NE(bar, nullptr);
      const fw::VRect b = bar->GetVisibleRect();
      const fw::VCoordinate before = scroller->GetTranslation().v;
      Click(ScreenOf(*bar, fw::VPoint{b.bottom - 4, (b.left + b.right) / 2}));
      ASSERT_NE(scroller->GetTranslation().v, before) << "the cell cannot be scrolled into sight";
    }
    Click(ScreenOf(view, middle));
    ASSERT_EQ(view.CurrentEntry(), n) << "the click chose another entry";
  }
  void PressTrash() {
    fw::TView* trash = GetAttributeBrowser()->FindSubviewById(fw::MakeID("Trsh"));
    ASSERT_NE(trash, nullptr);
    Click(MiddleOf(*trash));
  }

  // A rectangle drawn with the tool's shortcut; the element added.
  tb::Handle DrawRectangle(int dv) {
    TLayerG& list = *Front()->currentSpace->list2D;
    const std::int32_t before = list.ElementCount();
    Draw(host::kVK_R, At(dv - 20, -60), At(dv + 20, 60));
    EXPECT_EQ(list.ElementCount(), before + 1);
    return list.ElementAt(list.ElementCount() - 1);
  }

  // The elements that refer to the entry, placed as the case says.
  std::vector<tb::Handle> Place(Holder where, const Table& table, TAttributesHandler& t,
                                std::int16_t n) {
    TMainDocument& d = *Front();
    std::vector<tb::Handle> users;
    switch (where) {
      case Holder::kPlain:
        users.push_back(DrawRectangle(-100));
        break;
      case Holder::kGroupMember: {
        users.push_back(DrawRectangle(-100));
        users.push_back(DrawRectangle(100));
        break;
      }
      case Holder::kSymbolElement: {
        // The definition is a named group of one line, as a library gives.
        TTool& lines = *d.toolHandler->ToolOfKind(5);
        tb::Handle line = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
        lines.InitElementStyle(line);
        ElementHeader(line)->pointCount = 2;
        ElementVertex(line, 2)->first = 1;
        lines.ComputeElementBounds(line);
        tb::Handle g = d.toolHandler->NewGroupElement(1);
        SetGroupMember(g, 1, line);
        ElementHeader(g)->pointCount = 1;
        SetGroupType(g, kGroupOf2D);
        ToolOfElement(g)->ComputeElementBounds(g);
        ToolOfElement(g)->SetElementName(g, tb::Str255("Door"));
        SetGroupRole(g, kLibraryPart);
        AddNamedEntry(d, g, 2, {}, 0, false);
        users.push_back(line);
        break;
      }
      case Holder::kSolid: {
        auto* meshes = dynamic_cast<TTool3D*>(d.toolHandler->ToolOfKind(TToolHandler::kMeshKind));
        EXPECT_NE(meshes, nullptr);
        if (!meshes) return users;
        tb::Handle box = mesh_views_test::MakeBox(*meshes, Coord3{{0, 0, 0}}, Coord3{{1, 1, 1}});
        d.currentSpace->AddElement(box, false, true, false);
        users.push_back(box);
        break;
      }
      case Holder::kNothing:
        DrawRectangle(-100);
        break;
    }
    for (tb::Handle h : users) table.set(t, h, n);
    if (where == Holder::kGroupMember) {
      Key(host::kVK_1, kCtrl);  // the selection tool
      Key(host::kVK_A, kCtrl);
      EXPECT_TRUE(Enabled(kGroupCommand));
      ChooseFromMenu(kGroupCommand);
      EXPECT_EQ(ElementCount(), 1) << "the two rectangles are one group";
      // The group holds the rectangles as its members now.
      users.clear();
      TLayerG& list = *d.currentSpace->list2D;
      for (std::int32_t i = 0; i < list.ElementCount(); ++i)
        if (tb::Handle g = list.ElementAt(i))
          for (std::int32_t m = 1; m <= GroupMemberCount(g); ++m)
            users.push_back(GroupMember(g, m));
      EXPECT_EQ(users.size(), 2u);
    }
    // Nothing stays selected: a click on a cell would give the selection
    // the entry.
    ChooseFromMenu(kDeselectAllCommand);
    return users;
  }
};

// For each table and each place of the user: an unused entry two below the
// used one goes, and every reference to the used one moves down with it
// (a colour is kept by value and stays); the used one is then refused with
// the message and stays. With nothing using it, it goes as well.
TEST_F(BrowserTrashSessionTest, TheTrashRefusesAnEntryInUseWhereverItsUserSits) {
  struct Case {
    const Table& table;
    Holder where;
  };
  std::vector<Case> cases;
  for (const Table& t : kTables)
    for (Holder h :
         {Holder::kPlain, Holder::kGroupMember, Holder::kSymbolElement, Holder::kNothing})
      cases.push_back({t, h});
  cases.push_back({kTables[0], Holder::kSolid});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table.name) + " used by " + HolderName(c.where));
    alerts_.clear();
    NewDrawing();
    TAttributesHandler& t = c.table.of(*Front());
    for (int k = 0; k < 3; ++k) c.table.add(t, k);
    // Two entries between the one deleted and the one used: a reference
    // lowered twice would show.
    const std::int16_t count = t.CountEntries();
    const std::int16_t unused = count - 2, used = count;
    const std::vector<tb::Handle> users = Place(c.where, c.table, t, used);
    OpenPage(c.table.page);
    if (HasFatalFailure()) return;

    ChooseEntry(unused);
    PressTrash();
    EXPECT_TRUE(alerts_.empty()) << "the unused entry is refused";
    EXPECT_EQ(t.CountEntries(), count - 1) << "the unused entry stays";
    for (tb::Handle h : users)
      EXPECT_TRUE(c.table.refersTo(t, h, used - 1))
          << "the reference did not move down with its entry, once";

    ChooseEntry(used - 1);  // the used entry, now one place lower
    PressTrash();
    if (c.where == Holder::kNothing) {
      EXPECT_TRUE(alerts_.empty());
      EXPECT_EQ(t.CountEntries(), count - 2) << "an entry nothing uses stays";
    } else {
      EXPECT_EQ(alerts_.size(), 1u) << "no message for the entry in use";
      if (!alerts_.empty()) {
        EXPECT_NE(alerts_[0].find("in use"), std::string::npos) << alerts_[0];
      }
      EXPECT_EQ(t.CountEntries(), count - 1) << "the entry in use went";
      for (tb::Handle h : users) EXPECT_TRUE(c.table.refersTo(t, h, used - 1));
    }
    GetAttributeBrowser()->Close();
    Settle();
  }
}

}  // namespace
