// The align window: one button on in each row, Apply posting the undoable
// align command with the two rows' choices, and nothing for the first
// buttons.
#include <gtest/gtest.h>

#include <vector>

#include "core/app_globals.h"
#include "document/vrel_command.h"
#include "platform/framework/application.h"
#include "tests/views/windows/palette_fixture.h"
#include "views/windows/align_window.h"
#include "views/windows/sweep_sections.h"

namespace palette_test {
namespace {

// Keeps what is posted to it.
class TPostRecorder : public fw::TApplication {
 public:
  struct Posted {
    fw::CommandNumber number;
    std::int16_t first, second;
    bool undoable;
  };
  std::vector<Posted> posted;
  void QueueEvent(fw::TCommand* command) override {
    auto* vrel = dynamic_cast<TVrelCommand*>(command);
    posted.push_back({command->GetCommandNumber(), vrel ? vrel->alignType : std::int16_t(-1),
                      vrel ? vrel->alignKind : std::int16_t(-1), command->CanUndo()});
    command->Free();
  }
};

class AlignWindowTest : public PaletteTest {
 protected:
  void SetUp() override {
    PaletteTest::SetUp();
    app_.IApplication(kDrawingDataKind, kDrawingCreator);
    SelectionWindowsUnitInit();
    gFrontDocument = doc_;
  }
  void TearDown() override {
    if (TAlignFloatWindow* w = GetAlignWindow()) w->Close();
    gFrontDocument = nullptr;
    PaletteTest::TearDown();
  }
  TPostRecorder app_;
};

TEST_F(AlignWindowTest, ApplyPostsTheRowsChoicesAsOneUndoableCommand) {
  TAlignFloatWindow* window = ShowAlignWindow();
  ASSERT_NE(window, nullptr);
  for (fw::TControl* b : window->vertical) ASSERT_NE(b, nullptr);
  for (fw::TControl* b : window->horizontal) ASSERT_NE(b, nullptr);
  EXPECT_TRUE(window->vertical[0]->IsHilited());
  EXPECT_TRUE(window->horizontal[0]->IsHilited());
  auto* apply = window->FindSubviewById(fw::MakeID("Appl"));
  ASSERT_NE(apply, nullptr);

  // The first buttons: nothing is posted.
  window->RespondToEvent(fw::mButtonHit, apply, nullptr);
  EXPECT_TRUE(app_.posted.empty());

  struct Case {
    int vertical, horizontal;  // the button pressed in each row, 1..8
    std::int16_t v, h;
  };
  const Case cases[] = {{3, 1, 2, 0}, {1, 8, 0, 7}, {5, 2, 4, 1}};
  for (const Case& c : cases) {
    app_.posted.clear();
    fw::TControl* vb = window->vertical[std::size_t(c.vertical - 1)];
    fw::TControl* hb = window->horizontal[std::size_t(c.horizontal - 1)];
    window->RespondToEvent(fw::mPictureClusterHit, vb, nullptr);
    window->RespondToEvent(fw::mPictureClusterHit, hb, nullptr);
    int on = 0;
    for (fw::TControl* b : window->vertical) on += b->IsHilited() ? 1 : 0;
    EXPECT_EQ(on, 1) << "exactly one button of a row is on";
    EXPECT_EQ(window->RowChoice(true), c.v);
    EXPECT_EQ(window->RowChoice(false), c.h);
    window->RespondToEvent(fw::mButtonHit, apply, nullptr);
    ASSERT_EQ(app_.posted.size(), 1u);
    EXPECT_EQ(app_.posted[0].number, kAlignCommand);
    EXPECT_EQ(app_.posted[0].first, c.h) << "the first field holds the horizontal choice";
    EXPECT_EQ(app_.posted[0].second, c.v);
    EXPECT_TRUE(app_.posted[0].undoable);
  }
  Snapshot("align_window.png");

  // Without a document nothing is posted.
  app_.posted.clear();
  gFrontDocument = nullptr;
  window->RespondToEvent(fw::mButtonHit, apply, nullptr);
  EXPECT_TRUE(app_.posted.empty());
  EXPECT_EQ(ShowAlignWindow(), window);
}

}  // namespace
}  // namespace palette_test
