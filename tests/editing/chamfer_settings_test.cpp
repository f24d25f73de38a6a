// The chamfer settings at the end of the tool handler's stored block: the
// bytes a new document writes, and edited values through a saved drawing
// and through a block written on a machine of the other byte order.
#include <algorithm>

#include "core/preferences.h"
#include "core/reading_flags.h"
#include "platform/framework/command.h"
#include "tests/tools2d/tools2d_test_support.h"

namespace {

using tools_test::Bytes;
using tools_test::Capture;
using tools_test::Field;
using tools_test::Replay;

// The section's block starts after its i32 length.
constexpr std::size_t kBlock = 4;

class ChamferSettingsTest : public tools2d_test::SavedDrawingTest {};

TEST_F(ChamferSettingsTest, ANewDocumentWritesModeOneTheRadiusAndFortyFiveDegrees) {
  gPreferences.roundingRadius = 0.75;
  TMainDocument& fresh = NewDocument();
  const Bytes bytes = Capture([&](std::int16_t f) { fresh.toolHandler->Write(f); });
  ASSERT_GE(bytes.size(), kBlock + 204);
  EXPECT_EQ(Field<std::int32_t>(bytes, 0), 204);
  EXPECT_EQ(Field<std::int32_t>(bytes, kBlock + 168), 1);
  for (std::size_t off : {172u, 180u, 188u}) EXPECT_EQ(Field<double>(bytes, kBlock + off), 0.75);
  EXPECT_EQ(Field<double>(bytes, kBlock + 196), 45.0);
}

TEST_F(ChamferSettingsTest, EditedValuesSurviveSaveAndReopen) {
  handler_->chamferKind = 3;
  handler_->chamferDistances[0] = 1.5;
  handler_->chamferDistances[1] = 2.5;
  handler_->chamferDistances[2] = 3.5;
  handler_->chamferAngle = 30.0;
  const std::filesystem::path path = folder_ / "chamfer.OBX";
  doc_->GetFile()->Specify(path);
  doc_->SaveDrawingFile(fw::cSave);
  ASSERT_TRUE(alerts_.empty()) << alerts_.front();
  TToolHandler& back = *OpenDrawing(path).toolHandler;
  EXPECT_EQ(back.chamferKind, 3);
  EXPECT_EQ(back.chamferDistances[0], 1.5);
  EXPECT_EQ(back.chamferDistances[1], 2.5);
  EXPECT_EQ(back.chamferDistances[2], 3.5);
  EXPECT_EQ(back.chamferAngle, 30.0);
}

TEST_F(ChamferSettingsTest, ABlockOfTheOtherByteOrderIsReadTheSame) {
  // The block, its length and a tool count of 1 (no tool records) as the
  // other machine writes them.
  ToolSettingsBlock block = SettingsBlockOf(*handler_);
  block.chamferKind = 2;
  block.chamferDistances[0] = 0.25;
  block.chamferDistances[1] = 4.0;
  block.chamferDistances[2] = 1e-3;
  block.chamferAngle = 60.0;
  TToolHandler& other = *NewDocument().toolHandler;
  SettingsBlockOf(other) = block;
  other.SwapSettingsBlock();
  Bytes bytes;
  tools_test::PutOther<std::int32_t>(bytes, 204);
  const auto* raw = reinterpret_cast<const std::uint8_t*>(&SettingsBlockOf(other));
  bytes.insert(bytes.end(), raw, raw + 204);
  tools_test::PutOther<std::int16_t>(bytes, 1);
  // The chamfer fields stand reversed at their offsets.
  EXPECT_EQ(bytes[kBlock + 171], 2);

  ForeignByteOrderFlag = 1;
  Replay(bytes, [&](std::int16_t f) { handler_->Read(f); });
  ClearReadingFlags();
  EXPECT_EQ(handler_->chamferKind, 2);
  EXPECT_EQ(handler_->chamferDistances[0], 0.25);
  EXPECT_EQ(handler_->chamferDistances[1], 4.0);
  EXPECT_EQ(handler_->chamferDistances[2], 1e-3);
  EXPECT_EQ(handler_->chamferAngle, 60.0);
}

}  // namespace
