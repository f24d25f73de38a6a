// The drawing program's clipboard: the clipboard view's 'ObDr' block, the
// cut, copy, clear and paste commands with undo and redo, the placing of a
// paste (centred, in place, at a clicked point), the attribute entries
// mapped by value into another drawing, and pastes that must add nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "attributes/attribute_tables.h"
#include "attributes/document_binding.h"
#include "attributes/material_document.h"
#include "context/attribute_entries.h"
#include "context/output_state.h"
#include "core/alerts.h"
#include "core/app_globals.h"
#include "document/clipboard_document.h"
#include "document/cut_copy_clear_command.h"
#include "document/document_parts.h"
#include "document/edition_data.h"
#include "document/element_edits.h"
#include "document/element_list.h"
#include "document/group_tool.h"
#include "document/paste_command.h"
#include "model3d/comp3d_builder.h"
#include "platform/framework/clipboard_manager.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/host.h"
#include "platform/images/image_picture.h"
#include "platform/images/image_reader.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/sound.h"
#include "platform/resources/resource_strings.h"
#include "platform/scrap/clipboard.h"
#include "platform/scrap/clipboard_images.h"
#include "platform/scrap/scrap.h"
#include "platform/text/mac_roman.h"
#include "platform/windows/window_manager.h"
#include "render3d/display/wireframe.h"
#include "render3d/show3d.h"
#include "shell/clipboard_bridge.h"
#include "shell/clipboard_services.h"
#include "shell/window_utilities.h"
#include "tests/common/display_box.h"
#include "tests/tools/mesh_support.h"
#include "tests/tools/tools_test_support.h"
#include "tools/tool3d.h"
#include "tools/tool_kinds.h"
#include "tools2d/one_line_text.h"
#include "tools2d/picture_element.h"

namespace {

using tools_test::ToolsTest;

// What a test compares of an element: its kind, vertices, pen, fill and
// colour, and whether it is selected.
struct Seen {
  std::int16_t kind = 0;
  std::vector<double> vertices;
  std::int16_t weight = 0, fill = 0;
  tb::RGBColor colour{};
  bool selected = false;
  bool operator==(const Seen&) const = default;
};

Seen SeeElement(tb::Handle h) {
  Seen s;
  const ElementRecord* e = ElementHeader(h);
  TTool* tool = ToolOfElement(h);
  s.kind = tool ? tool->kind : -1;
  if (s.kind != TToolHandler::kMeshKind) {
    for (std::int16_t v = 1; v <= e->pointCount; ++v) {
      const double first = ElementVertex(h, v)->first, second = ElementVertex(h, v)->second;
      s.vertices.push_back(first);
      s.vertices.push_back(second);
    }
  } else {
    const double minV = e->minV, minH = e->minH, maxV = e->maxV, maxH = e->maxH;
    s.vertices = {minV, minH, maxV, maxH};
  }
  s.weight = e->pen.lineWeight;
  s.fill = e->fillPattern;
  s.colour = e->penColour;
  s.selected = e->selected != 0;
  return s;
}

std::vector<Seen> SeeList(TLayerG* list) {
  std::vector<Seen> out;
  if (!list) return out;
  for (std::int32_t i = 0; i < list->ElementCount(); ++i)
    if (tb::Handle h = list->ElementAt(i)) out.push_back(SeeElement(h));
  return out;
}

std::vector<Seen> SeeGroup(tb::Handle group) {
  std::vector<Seen> out;
  if (!group) return out;
  for (std::int32_t i = 1; i <= GroupMemberCount(group); ++i) {
    Seen s = SeeElement(GroupMember(group, i));
    s.selected = false;
    out.push_back(s);
  }
  return out;
}

std::vector<Seen> Unselected(std::vector<Seen> v) {
  for (Seen& s : v) s.selected = false;
  return v;
}

constexpr tb::RGBColor kUserColour{20000, 7, 7};

class ClipboardTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    tb::ResetScrap();
    InstallDocumentAttributeTables();
    InstallClipboard();
    oldPresenter_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return std::int16_t{1};
    });
    tb::ResetBeepCount();
  }
  void TearDown() override {
    fw::ClipboardManager().Reset();
    for (TMainDocument* d : documents_) app_.DiscardQueuedCommandsFor(d);
    for (TMainDocument* d : documents_) d->CommitLastCommand();
    if (gClipboardDocument) gClipboardDocument->Free();
    SetClipboardServices({});
    SetAlertPresenter(oldPresenter_);
    ToolsTest::TearDown();
    if (bindingChanged_) {
      SetShow3DBinding(previousBinding_);
      SetPlanViewServices(previousPlanView_);
      SetStandardViewRenderer(previousRenderer_);
    }
    UninstallDocumentAttributeTables();
    tb::ResetScrap();
  }

  // The fixture drawing at 1:50: two lines, a hatched outline with a user
  // hatch and a user colour, and a 3D mesh, all selected.
  TMainDocument& FixtureDrawing() {
    TMainDocument& d = NewDocument();
    d.layout->drawingScale = 50;
    TAttributeTables& t = *DocumentAttributeTables(d);
    t.Colours().AddEntry(&kUserColour);
    HatchEntry hatch;
    t.Hatches().GetEntry(2, &hatch);
    hatch.families[0].angle = 33.0f;
    t.Hatches().AddEntry(&hatch);
    userHatch_ = t.Hatches().CountEntries();
    TLayerHandler& space = *d.currentSpace;
    TTool& line = *d.toolHandler->ToolOfKind(4);
    space.AddElement(tools_test_line(line, 0, 0, 10, 5), true, false, false);
    space.AddElement(tools_test_line(line, -3, 4, 7, 8), true, false, false);
    tb::Handle outline = tools_test_line(line, 1, 1, 4, 6);
    ElementHeader(outline)->fillPattern = std::int16_t(kHatchFillBase + userHatch_);
    ElementHeader(outline)->penColour = kUserColour;
    space.AddElement(outline, true, false, false);
    auto* mesh = dynamic_cast<TTool3D*>(d.toolHandler->meshTool);
    EXPECT_NE(mesh, nullptr);
    if (mesh)
      space.AddElement(mesh_views_test::MakeBox(*mesh, {{0, 0, 0}}, {{2, 3, 4}}), true, true,
                       false);
    return d;
  }
  // A line element (kind 4) from (f1, s1) to (f2, s2), the caller's.
  static tb::Handle tools_test_line(TTool& tool, double f1, double s1, double f2, double s2) {
    const ToolPoint p[2] = {{f1, s1}, {f2, s2}};
    return PerformToolWithPoints(tool, 2, p);
  }

  void Run(TMainDocument& d, fw::CommandNumber number, const double* point = nullptr) {
    if (number == fw::cPaste || number == 206 || number == 207) {
      auto* c = new TPasteCommand();
      c->IPasteCommand(number, d);
      if (point) {
        c->targetPoint[0] = point[0];
        c->targetPoint[1] = point[1];
      }
      d.PerformCommand(c);
    } else {
      auto* c = new TCutCopyClearCommand();
      c->ICutCopyClearCommand(number, d);
      d.PerformCommand(c);
    }
  }
  static TMyClipBoardView* Clip() {
    return dynamic_cast<TMyClipBoardView*>(fw::ClipboardManager().GetClipView().get());
  }
  static std::vector<Seen> All(TMainDocument& d) {
    std::vector<Seen> v = SeeList(d.currentSpace->list2D);
    for (const Seen& s : SeeList(d.currentSpace->list3D)) v.push_back(s);
    return v;
  }
  static std::vector<Seen> Lines(TMainDocument& d) { return SeeList(d.currentSpace->list2D); }

  std::vector<std::string> alerts_;
  AlertPresenter oldPresenter_;
  std::int16_t userHatch_ = 0;
  const Show3DBinding* previousBinding_ = nullptr;
  const PlanViewServices* previousPlanView_ = nullptr;
  StandardViewRenderer previousRenderer_ = nullptr;
  bool bindingChanged_ = false;
};

template <class T>
T At(std::span<const std::uint8_t> b, std::size_t offset) {
  T v;
  std::memcpy(&v, b.data() + offset, sizeof v);
  return v;
}

std::vector<std::uint8_t> BytesOf(tb::Handle h) {
  auto b = tb::Bytes(h);
  return {b.begin(), b.end()};
}

TEST_F(ClipboardTest, ElementsBlockIsFramedAndReadsBackIntoEqualElements) {
  TMainDocument& d = FixtureDrawing();
  Run(d, fw::cCopy);
  TMyClipBoardView* clip = Clip();
  ASSERT_NE(clip, nullptr);
  ASSERT_TRUE(clip->content2D && clip->content3D);
  tb::Handle block = clip->WriteElementsBlock();
  const std::vector<std::uint8_t> b = BytesOf(block);
  tb::DisposeHandle(block);
  const std::uint32_t size2D = ElementStreamSize(clip->content2D);
  const std::uint32_t size3D = ElementStreamSize(clip->content3D);
  const std::uint32_t tables = std::uint32_t(tb::GetHandleSize(clip->attributeTables));
  const std::uint8_t tag[4] = {0x32, 0x2E, 0x35, 0x57};
  EXPECT_EQ(std::memcmp(b.data(), tag, 4), 0);
  EXPECT_EQ(At<std::uint32_t>(b, 4), size2D);
  EXPECT_EQ(At<std::uint32_t>(b, 8 + size2D), size3D);
  EXPECT_EQ(At<std::uint32_t>(b, 12 + size2D + size3D), tables);
  EXPECT_GT(tables, 0u);
  EXPECT_EQ(b.size(), size2D + size3D + tables + 16);

  TMyClipBoardView second;
  ASSERT_TRUE(second.ReadElementsBlock(b));
  // Reading the block again replaces what was read and keeps no block of
  // its reading behind.
  const std::int64_t live = tb::LiveHandleCount();
  ASSERT_TRUE(second.ReadElementsBlock(b));
  EXPECT_EQ(tb::LiveHandleCount(), live);
  EXPECT_EQ(SeeGroup(second.content2D), SeeGroup(clip->content2D));
  EXPECT_EQ(SeeGroup(second.content3D), SeeGroup(clip->content3D));
  EXPECT_EQ(BytesOf(second.attributeTables), BytesOf(clip->attributeTables));
}

// An element of a placeholder kind (kinds 40 to 43 and 82 have no tool of
// their own) among the elements of the clipboard is dropped by the paste;
// the rest is pasted.
TEST_F(ClipboardTest, APlaceholderRecordOnTheClipboardIsDroppedByThePaste) {
  TMainDocument& d = FixtureDrawing();
  // A record of kind 40 in the 2D list (a drawing of another program may
  // hold one), selected with the rest.
  TTool& placeholder = *d.toolHandler->ToolOfKind(40);
  tb::Handle record = tb::NewHandleClear(placeholder.ElementHandleSize(2));
  placeholder.InitElementStyle(record);
  ElementHeader(record)->pointCount = 2;
  ElementHeader(record)->selected = 1;
  d.currentSpace->list2D->ObjectListAppend(record);
  Run(d, fw::cCopy);
  ASSERT_NE(Clip(), nullptr);
  ASSERT_EQ(GroupMemberCount(Clip()->content2D), 4) << "the copy holds it";
  tb::Handle block = Clip()->WriteElementsBlock();
  const std::vector<std::uint8_t> bytes = BytesOf(block);
  tb::DisposeHandle(block);
  // The block goes out to the system clipboard and comes back.
  fw::ClipboardManager().Reset();
  tb::ZeroScrap();
  tb::PutScrap(std::int32_t(bytes.size()), kClipboardElementsType, bytes.data());
  TMyClipBoardView* view = CreateClipboardViewFromScrap();
  ASSERT_NE(view, nullptr);
  fw::ClipboardManager().ClaimClipboard(fw::AdoptClipboardView(view));
  TMainDocument& e = NewDocument();
  Run(e, fw::cPaste);
  std::vector<std::int16_t> kinds;
  for (const Seen& s : All(e)) kinds.push_back(s.kind);
  EXPECT_EQ(kinds, (std::vector<std::int16_t>{4, 4, 4, TToolHandler::kMeshKind}));
  EXPECT_TRUE(alerts_.empty());
  EXPECT_EQ(tb::BeepCount(), 0);
}

TEST_F(ClipboardTest, ThreeDOnlyContentWritesNo2DStream) {
  TMainDocument& d = FixtureDrawing();
  // Only the mesh stays selected.
  for (std::int32_t i = 0; i < d.currentSpace->list2D->ElementCount(); ++i)
    if (tb::Handle h = d.currentSpace->list2D->ElementAt(i)) ElementHeader(h)->selected = 0;
  Run(d, fw::cCopy);
  ASSERT_NE(Clip(), nullptr);
  EXPECT_FALSE(Clip()->content2D);
  tb::Handle block = Clip()->WriteElementsBlock();
  const std::vector<std::uint8_t> b = BytesOf(block);
  tb::DisposeHandle(block);
  EXPECT_EQ(At<std::uint32_t>(b, 4), 0u);
  EXPECT_EQ(At<std::uint32_t>(b, 8), std::uint32_t(ElementStreamSize(Clip()->content3D)));
}

TEST_F(ClipboardTest, DamagedElementsBlocksAreRefusedWhole) {
  TMainDocument& d = FixtureDrawing();
  Run(d, fw::cCopy);
  tb::Handle block = Clip()->WriteElementsBlock();
  const std::vector<std::uint8_t> good = BytesOf(block);
  tb::DisposeHandle(block);
  const std::uint32_t size2D = At<std::uint32_t>(good, 4);
  auto setU32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    std::memcpy(b.data() + at, &v, 4);
  };
  const struct {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  } cases[] = {
      {"shorter than the fixed fields", [](auto& b) { b.resize(12); }},
      {"cut short", [](auto& b) { b.pop_back(); }},
      {"one byte too many", [](auto& b) { b.push_back(0); }},
      {"mis-tagged", [&](auto& b) { setU32(b, 0, 0x57352E33); }},
      {"2D size past the block", [&](auto& b) { setU32(b, 4, 0xFFFFFFF0u); }},
      {"2D size one short",
       [&](auto& b) {
         // The sizes no longer add up to the length.
         setU32(b, 4, size2D - 1);
       }},
      {"element stream damaged", [&](auto& b) { setU32(b, 8, 0x7FFF0000); }},
      {"tables cut inside",
       [&](auto& b) {
         const std::uint32_t s3 = At<std::uint32_t>(b, 8 + size2D);
         const std::size_t at = 12 + size2D + s3;
         const std::uint32_t t = At<std::uint32_t>(b, at);
         b.resize(b.size() - 40);
         setU32(b, at, t - 40);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes = good;
    c.damage(bytes);
    TMyClipBoardView view;
    EXPECT_FALSE(view.ReadElementsBlock(bytes));
    EXPECT_FALSE(view.content2D);
    EXPECT_FALSE(view.content3D);
    EXPECT_FALSE(view.attributeTables);
  }
}

TEST_F(ClipboardTest, ARefusedBlockBeepsTwiceAndTheOfferedPictureIsTaken) {
  const tb::Rect frame{0, 0, 20, 30};
  tb::PicHandle pic = tb::OpenPicture(&frame);
  tb::PaintRect(&frame);
  tb::ClosePicture();
  const std::uint8_t junk[20] = {1, 2, 3};
  tb::ZeroScrap();
  tb::PutScrap(sizeof junk, kClipboardElementsType, junk);
  tb::PutScrap(std::int32_t(tb::GetHandleSize(pic)), kClipboardPictureType, tb::Bytes(pic).data());
  tb::KillPicture(pic);

  TMyClipBoardView* view = CreateClipboardViewFromScrap();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(tb::BeepCount(), 2);
  ASSERT_TRUE(view->content2D);
  EXPECT_TRUE(ToolOfElement(view->content2D)->IsPicture());
  EXPECT_EQ(view->foreign, 1);
  fw::ClipboardManager().ClaimClipboard(fw::AdoptClipboardView(view));

  // Pasted, the picture is one picture element framed at base zoom.
  TMainDocument& d = NewDocument();
  d.layout->LayOutSetZoomScale(d.layout->drawingScale * 4, false);
  Run(d, 206);
  const std::vector<Seen> pasted = Lines(d);
  ASSERT_EQ(pasted.size(), 1u);
  tb::Handle h = d.currentSpace->list2D->ElementAt(0);
  EXPECT_TRUE(ToolOfElement(h)->IsPicture());
  const ElementRecord* e = ElementHeader(h);
  const double pixel = 1.0 / kScreenPixelsPerMetre * d.layout->drawingScale;
  EXPECT_NEAR(e->maxV - e->minV, 20 * pixel, 1e-9);
  EXPECT_NEAR(e->maxH - e->minH, 30 * pixel, 1e-9);
}

TEST_F(ClipboardTest, CommandsChangeTheDrawingAndTheClipboardAsEachShould) {
  struct Step {
    const char* name;
    std::vector<fw::CommandNumber> commands;  // 101 is Undo (or Redo)
    std::size_t countAfter;
    bool clipboardHoldsFixture;
  };
  // The fixture holds 4 elements (3 in the 2D list, the mesh in 3D).
  const Step steps[] = {
      {"copy", {fw::cCopy}, 4, true},
      {"copy, undo", {fw::cCopy, fw::cUndo}, 4, false},
      {"copy, undo, redo", {fw::cCopy, fw::cUndo, fw::cUndo}, 4, true},
      {"cut", {fw::cCut}, 0, true},
      {"cut, undo", {fw::cCut, fw::cUndo}, 4, false},
      {"clear", {fw::cClear}, 0, false},
      {"clear, undo", {fw::cClear, fw::cUndo}, 4, false},
      {"copy, paste", {fw::cCopy, fw::cPaste}, 8, true},
      {"copy, paste, paste", {fw::cCopy, fw::cPaste, fw::cPaste}, 12, true},
      {"copy, paste, undo", {fw::cCopy, fw::cPaste, fw::cUndo}, 4, true},
      {"copy, paste, undo, redo", {fw::cCopy, fw::cPaste, fw::cUndo, fw::cUndo}, 8, true},
      {"cut, paste in place", {fw::cCut, 206}, 4, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    fw::ClipboardManager().Reset();
    TMainDocument& d = FixtureDrawing();
    const std::vector<Seen> before = Unselected(All(d));
    for (fw::CommandNumber c : s.commands) {
      if (c == fw::cUndo) {
        d.RunMenuCommand(fw::cUndo);
      } else {
        Run(d, c);
      }
    }
    EXPECT_EQ(All(d).size(), s.countAfter);
    EXPECT_EQ(Clip() != nullptr, s.clipboardHoldsFixture);
    if (s.countAfter == 4) {
      EXPECT_EQ(Unselected(All(d)), before);
    }
    d.CommitLastCommand();
  }
}

TEST_F(ClipboardTest, RedoPastesTheContentThePasteTookNotTheNewerClipboard) {
  TMainDocument& a = FixtureDrawing();
  TMainDocument& b = NewDocument();
  Run(a, fw::cCopy);
  const std::vector<Seen> first = Unselected(All(a));
  Run(b, fw::cPaste);
  b.RunMenuCommand(fw::cUndo);
  ASSERT_TRUE(All(b).empty());
  // Another copy in the first drawing: one line only.
  a.currentSpace->DeselectAll(true);
  tb::Handle one = a.currentSpace->list2D->ElementAt(0);
  ToolOfElement(one)->SetSelected(one, 1);
  Run(a, fw::cCopy);
  ASSERT_EQ(SeeGroup(Clip()->content2D).size(), 1u);

  b.RunMenuCommand(fw::cUndo);  // redo
  std::vector<Seen> redone = Unselected(All(b));
  EXPECT_EQ(redone.size(), first.size()) << "the first content, whole";
}

TEST_F(ClipboardTest, PastesArePlacedByTheirCommand) {
  TMainDocument& a = NewDocument();
  TTool& line = *a.toolHandler->ToolOfKind(4);
  a.currentSpace->AddElement(tools_test_line(line, 10, 20, 14, 30), true, false, false);
  Run(a, fw::cCopy);
  const double clicked[2] = {-5, 7};
  const struct {
    fw::CommandNumber command;
    std::vector<double> vertices;
  } cases[] = {
      {fw::cPaste, {-2, -5, 2, 5}},  // centred on the view's centre (no view: the origin)
      {206, {10, 20, 14, 30}},       // where it was
      // The reference corner of its bounds on the clicked point: the first
      // axis runs downward on the screen, so its far end is the corner.
      {207, {-9, 7, -5, 17}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    TMainDocument& b = NewDocument();
    Run(b, c.command, clicked);
    const std::vector<Seen> pasted = Lines(b);
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(pasted[0].vertices, c.vertices);
    EXPECT_TRUE(pasted[0].selected);
  }
}

// The clipboard holds 2D content in the standard orientation (first axis
// -1, second 1): a copy from a space whose axes run otherwise mirrors it
// there, a paste mirrors it into the target's axes. Content copied beside 3D
// elements stays as drawn.
TEST_F(ClipboardTest, TwoDContentCrossesBetweenAxisOrientations) {
  struct Case {
    const char* name;
    std::int16_t source[2], target[2];
    bool with3D;
    std::vector<double> held, pasted;
  };
  const Case cases[] = {
      {"standard to standard", {-1, 1}, {-1, 1}, false, {10, 20, 14, 30}, {10, 20, 14, 30}},
      {"same other axes", {1, 1}, {1, 1}, false, {-10, 20, -14, 30}, {10, 20, 14, 30}},
      {"standard to other first", {-1, 1}, {1, 1}, false, {10, 20, 14, 30}, {-10, 20, -14, 30}},
      {"other second to standard",
       {-1, -1},
       {-1, 1},
       false,
       {10, -20, 14, -30},
       {10, -20, 14, -30}},
      {"beside 3D content", {1, -1}, {-1, 1}, true, {10, 20, 14, 30}, {10, 20, 14, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMainDocument& a = NewDocument();
    a.layout->firstAxisSign = c.source[0];
    a.layout->secondAxisSign = c.source[1];
    TTool& line = *a.toolHandler->ToolOfKind(4);
    a.currentSpace->AddElement(tools_test_line(line, 10, 20, 14, 30), true, false, false);
    if (c.with3D) {
      auto* mesh = dynamic_cast<TTool3D*>(a.toolHandler->meshTool);
      ASSERT_NE(mesh, nullptr);
      a.currentSpace->AddElement(mesh_views_test::MakeBox(*mesh, {{0, 0, 0}}, {{2, 3, 4}}), true,
                                 true, false);
    }
    Run(a, fw::cCopy);
    ASSERT_NE(Clip(), nullptr);
    const std::vector<Seen> held = SeeGroup(Clip()->content2D);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].vertices, c.held);
    // The drawing copied from keeps its element as drawn.
    EXPECT_EQ(Lines(a)[0].vertices, (std::vector<double>{10, 20, 14, 30}));

    TMainDocument& b = NewDocument();
    b.layout->firstAxisSign = c.target[0];
    b.layout->secondAxisSign = c.target[1];
    Run(b, 206);
    const std::vector<Seen> pasted = Lines(b);
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(pasted[0].vertices, c.pasted);
    // The clipboard's content stays as held, for the next paste.
    EXPECT_EQ(SeeGroup(Clip()->content2D)[0].vertices, c.held);
  }
}

TEST_F(ClipboardTest, ThePasteSpecialToolPostsAPasteAtItsClickAndIgnoresAClickWithoutClipboard) {
  TMainDocument& a = NewDocument();
  TTool& line = *a.toolHandler->ToolOfKind(4);
  a.currentSpace->AddElement(tools_test_line(line, 10, 20, 14, 30), true, false, false);
  TMainDocument& b = NewDocument();
  TTool* tool = b.toolHandler->FindToolById(207);
  ASSERT_NE(dynamic_cast<TPasteSpecialTool*>(tool), nullptr);
  tool->InitDefaults();
  ASSERT_EQ(tool->capacity, 1);
  ASSERT_EQ(tool->minimumPoints, 1);
  ASSERT_EQ(tool->completionCode, 4);

  auto click = [&](double v, double h) {
    tb::Handle buffer = tb::NewHandleClear(3 * sizeof(ToolPoint));
    tool->pointBuffer = buffer;
    tool->Points()[0] = ToolPoint{v, h};
    tool->clickedCount = 1;
    const tb::Handle made = tool->BuildResult();
    tool->clickedCount = 0;
    tool->pointBuffer = tb::kNoHandle;
    tb::DisposeHandle(buffer);
    EXPECT_FALSE(made);
    app_.DiscardQueuedCommandsFor(&b);
  };
  click(1, 1);
  EXPECT_TRUE(Lines(b).empty()) << "no clipboard: the click is ignored";
  EXPECT_EQ(b.GetLastCommand(), nullptr);

  Run(a, fw::cCopy);
  fw::TApplication* running = fw::GetApplication();
  ASSERT_EQ(running, &app_);
  tb::Handle buffer = tb::NewHandleClear(3 * sizeof(ToolPoint));
  tool->pointBuffer = buffer;
  tool->Points()[0] = ToolPoint{-5, 7};
  tool->clickedCount = 1;
  EXPECT_FALSE(tool->BuildResult());
  tool->clickedCount = 0;
  tool->pointBuffer = tb::kNoHandle;
  tb::DisposeHandle(buffer);
  app_.PerformQueuedCommands();
  const std::vector<Seen> pasted = Lines(b);
  ASSERT_EQ(pasted.size(), 1u);
  EXPECT_EQ(pasted[0].vertices, (std::vector<double>{-9, 7, -5, 17}));
}

TEST_F(ClipboardTest, AttributeEntriesArriveByValueInADrawingWithOtherTables) {
  TMainDocument& a = FixtureDrawing();
  TMainDocument& b = NewDocument();
  // The receiving drawing has a user hatch of its own at the same number.
  TAttributeTables& tb_ = *DocumentAttributeTables(b);
  HatchEntry own;
  tb_.Hatches().GetEntry(2, &own);
  own.families[0].angle = 12.0f;
  tb_.Hatches().AddEntry(&own);
  const std::int16_t coloursBefore = tb_.Colours().CountEntries();
  Run(a, fw::cCopy);
  Run(b, 206);
  ASSERT_EQ(Lines(b).size(), 3u);
  const Seen outline = Lines(b)[2];
  EXPECT_EQ(outline.fill, kHatchFillBase + userHatch_ + 1) << "the source hatch, added after own";
  HatchEntry arrived;
  tb_.Hatches().GetEntry(std::int16_t(userHatch_ + 1), &arrived);
  const float angle = arrived.families[0].angle;
  EXPECT_EQ(angle, 33.0f);
  EXPECT_EQ(tb_.Colours().CountEntries(), coloursBefore + 1);
  EXPECT_EQ(tb_.Colours().Colour(tb_.Colours().CountEntries()), kUserColour);
}

// Copying from the 3D display (the drawing shown in its 3D window only):
// the clipboard's picture is what the display shows, drawn for output at its
// size, and it is the picture the bridge draws for other programs.
TEST_F(ClipboardTest, ACopyOfThe3DDisplayIsPicturedAsTheDisplayShowsIt) {
  // The 3D display unit installs its services for this test only.
  previousBinding_ = GetShow3DBinding();
  previousPlanView_ = SetPlanViewServices(nullptr);
  previousRenderer_ = SetStandardViewRenderer(nullptr);
  bindingChanged_ = true;
  Show3DUnitInit();
  TMainDocument& d = NewDocument();
  ASSERT_TRUE(d.show3D);
  TShow3D& display = *d.show3D;
  ASSERT_TRUE(test_support::AddBoxInFrontOfDisplay(d, 40));
  const tb::Rect window{-60, -80, 60, 80};
  display.windowRect = window;
  display.renderMode = 1;
  d.displayState.documentMode = 3;

  Run(d, fw::cCopy);
  TMyClipBoardView* clip = Clip();
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->rendered, 1);
  const tb::PicHandle picture = clip->MakePictureOfContents();
  ASSERT_TRUE(picture);
  EXPECT_EQ(tb::GetPictureFrame(picture), window);

  // Played back, the picture equals the display drawn for output (dark on
  // white, whatever the screen's background) straight into a window of its
  // size, and shows the box.
  auto pixels = [&](const std::function<void()>& draw) {
    tb::GWorldPtr world = nullptr;
    EXPECT_EQ(tb::NewGWorld(&world, 32, &window, tb::kNoHandle, nullptr, 0), 0);
    tb::CGrafPtr port = nullptr;
    tb::GDHandle device = nullptr;
    tb::GetGWorld(&port, &device);
    tb::SetGWorld(world, nullptr);
    tb::EraseRect(&window);
    tb::ClipRect(&window);
    draw();
    std::vector<tb::RGBColor> out;
    for (std::int16_t y = window.top; y < window.bottom; ++y)
      for (std::int16_t x = window.left; x < window.right; ++x) {
        tb::RGBColor c;
        tb::GetCPixel(x, y, &c);
        out.push_back(c);
      }
    tb::SetGWorld(port, device);
    tb::DisposeGWorld(world);
    return out;
  };
  const auto direct = pixels([&] {
    OutputStateScope output(OutputModeFlag, true);
    RenderShow3D(display, window);
  });
  const auto played = pixels([&] { tb::DrawPicture(picture, &window); });
  EXPECT_EQ(played, direct);
  const auto white = tb::RGBColor{65535, 65535, 65535};
  EXPECT_GT(std::count_if(played.begin(), played.end(),
                          [&](const tb::RGBColor& c) { return c != white; }),
            40);
  // The bridge's picture source draws that picture in its own frame.
  EXPECT_EQ(ClipboardViewRect(), window);
}

// A material's texture copied in the material document is the clipboard
// view's picture element, pasted into a drawing as one picture; a drawing's
// copy gives the material document the picture of its elements.
TEST_F(ClipboardTest, TheMaterialDocumentCopiesAndPastesThroughTheClipboardView) {
  img::DecodedImage image;
  image.width = 12;
  image.height = 6;
  image.rgb.assign(std::size_t(12 * 6 * 3), 90);
  TMaterialDocument material;
  ASSERT_TRUE(material.BuildMaterialPictures(img::ImageToPicture(image)));
  material.CopyMaterialTexture();
  TMyClipBoardView* clip = Clip();
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->document, gClipboardDocument);
  ASSERT_TRUE(clip->content2D);
  EXPECT_TRUE(ToolOfElement(clip->content2D)->IsPicture());
  EXPECT_FALSE(clip->content3D);
  EXPECT_EQ(tb::GetPictureFrame(clip->MakePictureOfContents()), (tb::Rect{0, 0, 6, 12}));
  TMainDocument& d = NewDocument();
  Run(d, 206);
  ASSERT_EQ(Lines(d).size(), 1u);
  EXPECT_EQ(Lines(d)[0].kind, ToolOfElement(clip->content2D)->kind);

  // The other way: a drawing's elements give the material their picture.
  TMainDocument& a = FixtureDrawing();
  Run(a, fw::cCopy);
  ASSERT_NE(Clip(), clip);
  const tb::PicHandle shown = Clip()->MakePictureOfContents();
  ASSERT_TRUE(shown);
  TMaterialDocument other;
  other.PasteMaterialTexture();
  ASSERT_TRUE(other.Texture());
  const tb::Rect frame = tb::GetPictureFrame(shown);
  EXPECT_EQ(other.Record().textureFrame, (tb::Rect{0, 0, std::int16_t(frame.bottom - frame.top),
                                                   std::int16_t(frame.right - frame.left)}));
  EXPECT_NE(other.Texture(), shown);  // a copy: the clipboard keeps its own
}

TEST_F(ClipboardTest, ColoursArriveByValueWhateverTheReceivingColourTable) {
  // The receiving drawing's own user colours, in front of where the
  // source's colour would be; the source colour is among them or not.
  constexpr tb::RGBColor kOther{1, 60000, 2};
  struct Case {
    const char* name;
    std::vector<tb::RGBColor> own;
    int added;  // entries the paste adds to the receiving table
  };
  const Case cases[] = {
      {"colour not there", {kOther}, 1},
      {"colour there at another number", {kOther, kOther, kUserColour}, 0},
      {"no user colours", {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMainDocument& a = FixtureDrawing();
    TMainDocument& b = NewDocument();
    TAttributeTables& own = *DocumentAttributeTables(b);
    for (const tb::RGBColor& colour : c.own) own.Colours().AddEntry(&colour);
    const std::int16_t before = own.Colours().CountEntries();
    Run(a, fw::cCopy);
    Run(b, 206);
    ASSERT_EQ(Lines(b).size(), 3u);
    // The outline keeps its colour value; the lines keep theirs.
    EXPECT_EQ(Lines(b)[2].colour, kUserColour);
    EXPECT_EQ(Lines(b)[0].colour, Lines(a)[0].colour);
    EXPECT_EQ(own.Colours().CountEntries(), before + c.added);
    // The receiving table holds the value exactly once more at most, and
    // its own entries stay where they were.
    int holding = 0;
    for (std::int16_t i = 1; i <= own.Colours().CountEntries(); ++i)
      if (own.Colours().Colour(i) == kUserColour) ++holding;
    EXPECT_EQ(holding, 1);
    const std::int16_t firstOwn = std::int16_t(before - std::int16_t(c.own.size()) + 1);
    for (std::size_t k = 0; k < c.own.size(); ++k)
      EXPECT_EQ(own.Colours().Colour(std::int16_t(firstOwn + k)), c.own[k]);
  }
}

TEST_F(ClipboardTest, ALinkedMemberWhoseNameIsTakenShowsOneAlertAfterThePaste) {
  // Elements named "Door" stand for members linked to a definition; the
  // hook records whose link state was cleared.
  static std::vector<std::uint32_t> cleared;
  cleared.clear();
  ClipboardServices services = CurrentClipboardServices();
  services.linkState = [](tb::Handle h) {
    const ElementRecord* e = ElementHeader(h);
    return std::string(reinterpret_cast<const char*>(e->name + 1), e->name[0]) == "Door"
               ? std::uint8_t{1}
               : std::uint8_t{0};
  };
  services.clearLinkState = [](tb::Handle h) { cleared.push_back(h.id); };
  SetClipboardServices(services);
  TMainDocument& a = NewDocument();
  TMainDocument& b = NewDocument();
  auto named = [](TMainDocument& d) {
    tb::Handle g = d.toolHandler->NewGroupElement(1);
    SetGroupType(g, kGroupOf2D);
    SetGroupMember(g, 1, tools_test_line(*d.toolHandler->ToolOfKind(4), 0, 0, 1, 1));
    ElementHeader(g)->pointCount = 1;
    ToolOfElement(g)->SetElementName(g, tb::Str255("Door"));
    ToolOfElement(g)->ComputeElementBounds(g);
    return g;
  };
  // Two linked members pasted; the target has a library part of the name.
  a.currentSpace->AddElement(named(a), true, false, false);
  a.currentSpace->AddElement(named(a), true, false, false);
  Run(a, fw::cCopy);
  struct Case {
    const char* name;
    bool targetHasDoor;
    std::size_t alerts;
  };
  for (const Case& c : {Case{"name free", false, 0}, Case{"name taken", true, 1}}) {
    SCOPED_TRACE(c.name);
    TMainDocument& target = c.targetHasDoor ? b : NewDocument();
    if (c.targetHasDoor) {
      tb::Handle door = named(b);
      SetGroupRole(door, kLibraryPart);
      b.currentSpace->AddElement(door, false, false, false);
    }
    alerts_.clear();
    cleared.clear();
    const std::size_t before = Lines(target).size();
    Run(target, 206);
    EXPECT_EQ(Lines(target).size(), before + 2) << "both pasted all the same";
    EXPECT_EQ(cleared.size(), c.alerts);
    ASSERT_EQ(alerts_.size(), c.alerts);
    if (c.alerts) {
      tb::Str255 expected;
      tb::GetIndString(expected, kMessageListId, kLinkNameTakenMessage);
      EXPECT_EQ(alerts_[0], expected.Str());
    }
  }
}

TEST_F(ClipboardTest, APasteWithTooLittleMemoryShowsTheAlertAndAddsNothing) {
  TMainDocument& a = FixtureDrawing();
  Run(a, fw::cCopy);
  TMainDocument& b = NewDocument();
  alerts_.clear();
  {
    // Less than the reserve a paste keeps is free, but enough for the alert.
    tb::ScopedMemoryLimit limit(kPasteMemoryReserve / 2);
    Run(b, 206);
  }
  EXPECT_TRUE(All(b).empty());
  ASSERT_FALSE(alerts_.empty());
  tb::Str255 message;
  tb::GetIndString(message, kMessageListId, kNotEnoughMemoryMessage);
  EXPECT_NE(alerts_[0].find(message.Str()), std::string::npos) << alerts_[0];
}

TEST_F(ClipboardTest, APasteThatFailsAfterTheCopyLeavesTheDrawingAndUndoAsBefore) {
  TMainDocument& a = NewDocument();
  TTool& line = *a.toolHandler->ToolOfKind(4);
  a.currentSpace->AddElement(tools_test_line(line, 0, 0, 1, 1), true, false, false);
  a.currentSpace->AddElement(tools_test_line(line, 2, 2, 3, 3), true, false, false);
  Run(a, fw::cCopy);
  // The clipboard's second member is made invalid (one vertex).
  ElementHeader(GroupMember(Clip()->content2D, 2))->pointCount = 1;
  TMainDocument& b = NewDocument();
  b.currentSpace->AddElement(tools_test_line(line, 5, 5, 6, 6), false, false, false);
  const std::vector<Seen> before = All(b);
  const std::int32_t live = tb::LiveHandleCount();
  EXPECT_THROW(Run(b, 206), tb::FailureError);
  EXPECT_EQ(All(b), before);
  EXPECT_EQ(tb::LiveHandleCount(), live) << "the copy is disposed of";
}

// The desktop's clipboard between two running copies of the program: the
// first exports its clipboard when it is left, the second imports it when it
// is activated. One process plays both; between them every piece of clipboard
// state of the first is forgotten, only the host's clipboard stays.
class DesktopClipboardTest : public ClipboardTest {
 protected:
  void SetUp() override {
    host_ = &static_cast<host::HeadlessHost&>(
        host::Install(std::make_unique<host::HeadlessHost>(320, 240)));
    tb::InitWindows();
    ClipboardTest::SetUp();
    w32::ResetClipboard();
    ResetClipboardScrapBridge();
    tb::SetScrapBridge(&ClipboardScrapBridge());
  }
  void TearDown() override {
    ClipboardTest::TearDown();
    tb::SetScrapBridge(nullptr);
    ResetClipboardScrapBridge();
    w32::ResetClipboard();
    tb::ShutDownWindows();
    host::Uninstall();
  }
  // The second copy starts: nothing of the first copy's clipboard is left.
  void SecondCopyStarts() {
    fw::ClipboardManager().Reset();
    if (gClipboardDocument) gClipboardDocument->Free();
    tb::ResetScrap();
    w32::ResetClipboard();
    ResetClipboardScrapBridge();
    InstallClipboard();
  }
  host::HeadlessHost* host_ = nullptr;
};

TEST_F(DesktopClipboardTest, ElementsCopiedInOneCopyPasteIntoAnotherWithTheirAttributes) {
  TMainDocument& a = FixtureDrawing();
  Run(a, fw::cCopy);
  const std::vector<Seen> copied = SeeGroup(Clip()->content2D);
  fw::ClipboardManager().ExportClipboard();  // the program is left
  const std::vector<std::string> targets = host_->ClipboardTargets();
  ASSERT_GE(targets.size(), 2u);
  EXPECT_EQ(targets[0], "application/x-orbidraft-obdr");
  EXPECT_EQ(targets[1], "image/png");
  std::vector<std::uint8_t> png;
  ASSERT_TRUE(host_->ReadClipboardItem("image/png", 1u << 30, png));
  const img::DecodedImage image = img::DecodeImage(png.data(), png.size());
  EXPECT_GT(image.width, 0);

  SecondCopyStarts();  // its start-up takes the clipboard in
  EXPECT_FALSE(fw::ClipboardManager().ImportClipboard()) << "nothing newer when activated";
  ASSERT_NE(Clip(), nullptr);
  EXPECT_EQ(Clip()->foreign, 0);
  TMainDocument& b = NewDocument();
  Run(b, 206);
  ASSERT_EQ(Lines(b).size(), copied.size());
  EXPECT_EQ(Unselected(Lines(b)), copied);
  EXPECT_EQ(SeeList(b.currentSpace->list3D).size(), 1u);
  // The user colour and hatch arrived as entries of the second drawing.
  TAttributeTables& t = *DocumentAttributeTables(b);
  EXPECT_EQ(t.Colours().Colour(t.Colours().CountEntries()), kUserColour);
  HatchEntry hatch;
  t.Hatches().GetEntry(std::int16_t(Lines(b)[2].fill - kHatchFillBase), &hatch);
  const float angle = hatch.families[0].angle;
  EXPECT_EQ(angle, 33.0f);
}

// Copied texts reach other programs as text too: after the elements and
// their picture, the characters of every text, one text a line, as UTF-8.
TEST_F(DesktopClipboardTest, CopiedTextsGoOutAsTextAfterTheElementsAndThePicture) {
  TMainDocument& a = NewDocument();
  TLayerHandler& space = *a.currentSpace;
  auto* text = dynamic_cast<TOneLineTextTool*>(a.toolHandler->ToolOfKind(35));
  ASSERT_NE(text, nullptr);
  for (const auto& [words, at] : std::vector<std::pair<std::string, double>>{{"Gr\xC3\xB6\xC3\x9F"
                                                                              "e",
                                                                              0},
                                                                             {"Hall", 5}}) {
    const ToolPoint p[2] = {{at, 0}, {at, 10}};
    tb::Handle h = PerformToolWithPoints(*text, 2, p);
    ASSERT_TRUE(h);
    SetOneLineTextString(*text, h, tb::Str255(tb::Utf8ToMacRoman(words)));
    space.AddElement(h, true, false, false);
  }
  space.AddElement(tools_test_line(*a.toolHandler->ToolOfKind(4), 0, 0, 3, 3), true, false, false);
  Run(a, fw::cCopy);
  fw::ClipboardManager().ExportClipboard();
  const std::vector<std::string> targets = host_->ClipboardTargets();
  auto at = [&](std::string_view t) {
    return std::find(targets.begin(), targets.end(), t) - targets.begin();
  };
  ASSERT_LT(std::size_t(at(host::kTextTarget)), targets.size());
  EXPECT_LT(std::size_t(at(host::kPlainTextTarget)), targets.size());
  EXPECT_EQ(at("application/x-orbidraft-obdr"), 0);
  EXPECT_LT(at("image/png"), at(host::kTextTarget));
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(host_->ReadClipboardItem(host::kTextTarget, 1u << 20, bytes));
  std::string seen(bytes.begin(), bytes.end());
  seen.erase(std::remove(seen.begin(), seen.end(), '\r'), seen.end());
  while (!seen.empty() && seen.back() == '\0') seen.pop_back();
  EXPECT_EQ(seen,
            "Gr\xC3\xB6\xC3\x9F"
            "e\nHall");
}

TEST_F(DesktopClipboardTest, APngFromAnotherProgramPastesAsOnePictureElement) {
  std::vector<std::uint8_t> dib(40 + 6 * 4 * 4, 0xFF);
  const std::int32_t header = 40, width = 6, height = 4;
  const std::uint16_t planes = 1, bits = 32;
  std::memcpy(dib.data(), &header, 4);
  std::memcpy(dib.data() + 4, &width, 4);
  std::memcpy(dib.data() + 8, &height, 4);
  std::memcpy(dib.data() + 12, &planes, 2);
  std::memcpy(dib.data() + 14, &bits, 2);
  std::memset(dib.data() + 16, 0, 24);
  host_->SetClipboardItems({{"image/png", w32::PackedDibToPng(dib.data(), dib.size())}});
  EXPECT_TRUE(fw::ClipboardManager().ImportClipboard());
  ASSERT_NE(Clip(), nullptr);
  EXPECT_EQ(Clip()->foreign, 1);
  TMainDocument& d = NewDocument();
  Run(d, 206);
  ASSERT_EQ(Lines(d).size(), 1u);
  tb::Handle h = d.currentSpace->list2D->ElementAt(0);
  EXPECT_TRUE(ToolOfElement(h)->IsPicture());
  const ElementRecord* e = ElementHeader(h);
  const double pixel = d.layout->drawingScale / kScreenPixelsPerMetre;
  EXPECT_NEAR(e->maxV - e->minV, 4 * pixel, 1e-9);
  EXPECT_NEAR(e->maxH - e->minH, 6 * pixel, 1e-9);
}

TEST_F(DesktopClipboardTest, TextFromAnotherProgramLetsTheElementsGo) {
  TMainDocument& a = FixtureDrawing();
  Run(a, fw::cCopy);
  fw::ClipboardManager().ExportClipboard();
  EXPECT_FALSE(fw::ClipboardManager().ImportClipboard()) << "our own data: nothing new";
  EXPECT_NE(Clip(), nullptr);
  host_->SetClipboardText("caf\xC3\xA9");
  EXPECT_FALSE(fw::ClipboardManager().ImportClipboard());
  EXPECT_EQ(Clip(), nullptr) << "text pastes no elements";
  tb::Handle text = tb::NewHandle(0);
  EXPECT_EQ(tb::GetScrap(text, tb::kScrapText, nullptr), 4);
  EXPECT_EQ(tb::Bytes(text)[3], 0x8E) << "e acute in the Mac character set";
  tb::DisposeHandle(text);
}

}  // namespace
