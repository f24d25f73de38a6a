// A drawing holding poly-morphs (rounded and chamfered corners, open and
// closed, one with an unknown corner type) saved and reopened unchanged.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "core/alerts.h"
#include "document/file_handler.h"
#include "document/native_file.h"
#include "platform/failures/failures.h"
#include "platform/framework/file.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/window_manager.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "tools2d/poly_morph.h"

namespace tools2d_test {
namespace {

namespace fs = std::filesystem;

class PolyMorphFileTest : public SavedDrawingTest {
 protected:
  TPolyMorfa& Morph() { return *dynamic_cast<TPolyMorfa*>(handler_->ToolOfKind(36)); }
};

TEST_F(PolyMorphFileTest, DrawingOfPolyMorphsReopensUnchanged) {
  TLayerHandler& store = *doc_->Space(1);
  const Figure paths[3] = {{{0, 0}, {10, 0}, {10, 10}, {20, 10}},
                           {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
                           {{5, 5}, {8, 5}, {8, 9}}};
  // Vertex 2 of each path gets a fillet of radius 1.5 and vertex 3 a cut: two distances of 1 on
  // the closed square (k == 1), a distance of 1 at 40 degrees on the two open paths.
  for (int k = 0; k < 3; ++k) {
    tb::Handle h = NewPolylineElement(Polyline(), paths[k].data(), std::int16_t(paths[k].size()));
    ElementVertex(h, 2)->flag = 1;
    SetPolyMorphCorners(h, 1, 1.5, 0, Morph());
    // The flag moves on before the second call, because the call changes the flagged vertices and
    // would otherwise turn the new fillet into a cut as well.
    ElementVertex(h, 2)->flag = 0;
    ElementVertex(h, 3)->flag = 1;
    SetPolyMorphCorners(h, k == 1 ? 3 : 2, k == 1 ? 1 : 40, 1, Morph());
    ElementVertex(h, 3)->flag = 0;
    // 12 lies outside the known types 0 to 4. It is written straight into the record after the
    // last corner call, so the file has to carry a value no corner call produced.
    if (k == 2) PolyMorphCorner(h, 3)->type = 12;  // kept as stored
    store.AddElement(h, false, false, false);
  }
  TLayerG& list = *store.list2D;
  ASSERT_EQ(list.ElementCount(), 3);
  const fs::path path = folder_ / "corners.OBX";
  doc_->GetFile()->Specify(path);
  doc_->SaveDrawingFile(kSaveCommand);
  ASSERT_TRUE(alerts_.empty()) << alerts_.front();
  TMainDocument* reopened = &OpenDrawing(path);
  EXPECT_TRUE(alerts_.empty());
  TLayerG& back = *reopened->Space(1)->list2D;
  ASSERT_EQ(back.ElementCount(), 3);
  for (std::int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const tb::Handle a = list.ElementAt(i), b = back.ElementAt(i);
    EXPECT_EQ(ToolOfElement(b), reopened->toolHandler->ToolOfKind(36));
    // Equal sizes are required first, so the byte comparison below cannot run past the shorter
    // block. That comparison leaves out the first four bytes; the tool is checked separately
    // above.
    ASSERT_EQ(tb::GetHandleSize(b), tb::GetHandleSize(a));
    EXPECT_EQ(
        std::memcmp(tb::Deref(a) + 4, tb::Deref(b) + 4, std::size_t(tb::GetHandleSize(a) - 4)), 0);
  }
  EXPECT_EQ(+PolyMorphCorner(back.ElementAt(2), 3)->type, 12);
}

}  // namespace
}  // namespace tools2d_test
