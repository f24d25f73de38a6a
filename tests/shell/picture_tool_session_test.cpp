// Draw > Picture in the running program, on the headless host: clicks make
// a picture element between the first two of them, with no picture of its
// own; a third click is a point like the others, never taken for a picture.
#include <gtest/gtest.h>

#include "document/element_kind.h"
#include "tests/shell/drawing_session.h"
#include "tools2d/picture_element.h"

namespace {

using namespace shell_test;

TEST_F(DrawingSessionTest, ThePictureToolsClicksAreOnlyPoints) {
  NewDrawing();
  ChooseFromMenu(MenuItemCommand(5, "Picture"));
  ASSERT_TRUE(Front()->toolHandler->CurrentTool()->HandlesCommand(940));
  Click(At(-100, -100));
  Click(At(50, 80));
  Click(At(120, 200));
  Key(host::kVK_Return);
  ASSERT_EQ(ElementCount(), 1);
  TLayerG& list = *Front()->currentSpace->list2D;
  tb::Handle made;
  for (std::int32_t i = 0; i < list.ElementCount(); ++i)
    if (list.ElementAt(i)) made = list.ElementAt(i);
  const PictureElement* p = PictureRecord(made);
  ASSERT_NE(p, nullptr);
  const std::uint32_t picture = p->picture, raster = p->raster;
  EXPECT_EQ(picture, 0u) << "no picture";
  EXPECT_EQ(raster, 0u);
  // Drawn, duplicated and undone without a picture.
  Key(host::kVK_1, kCtrl);
  Key(host::kVK_A, kCtrl);
  Front()->RunMenuCommand(MenuItemCommand(kEditMenu, "Duplicate"));
  Settle();
  EXPECT_EQ(ElementCount(), 2);
  Front()->RunMenuCommand(fw::cUndo);
  Settle();
  EXPECT_EQ(ElementCount(), 1);
  EXPECT_TRUE(alerts_.empty());
}

}  // namespace
