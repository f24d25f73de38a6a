// The polyline and line records: sizes and layouts, validity, conversion
// of a line, the figure table and its byte order.
#include <cstring>

#include "tests/tools2d/tools2d_test_support.h"

namespace tools2d_test {
namespace {

TEST_F(Tools2DTest, ListHoldsTheDrawingToolsAtTheirKinds) {
  EXPECT_EQ(handler_->ToolOfKind(2)->GetClassName(), "TMyPolyLine");
  EXPECT_EQ(handler_->ToolOfKind(4)->GetClassName(), "TSipleLine");
  EXPECT_EQ(handler_->ToolOfKind(9)->GetClassName(), "TRectangle1Tool");
  EXPECT_EQ(handler_->ToolOfKind(10)->GetClassName(), "TRectangle2Tool");
  EXPECT_EQ(handler_->FindToolById(1840), handler_->ToolOfKind(2));
  EXPECT_EQ(handler_->FindToolById(1861), handler_->ToolOfKind(10));
}

}  // namespace
}  // namespace tools2d_test
