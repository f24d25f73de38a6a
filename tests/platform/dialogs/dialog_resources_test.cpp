/*
 * Feeds hand-written bytes to the parsers of dialog item lists, alert templates and dialog
 * templates. Good payloads are compared field by field, and short ones must raise the
 * damaged-resource failure, which CatchFailure turns into an error code.
 */
#include "platform/dialogs/dialog_resources.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/failures/failures.h"

namespace tb {
namespace {

// One button "OK" at (10,20,30,80) and a disabled static text "Hi".
const std::vector<std::uint8_t> kItems = {
    0, 1,                                                          // two items
    0, 0, 0,   0,   0, 10, 0, 20, 0, 30, 0, 80,                    // placeholder, rect
    4, 2, 'O', 'K',                                                // button
    0, 0, 0,   0,   0, 40, 0, 20, 0, 60, 0, 80, 136, 2, 'H', 'i',  // disabled static text
};

TEST(DialogResources, ItemListReadsTypesRectsAndTexts) {
  auto items = ParseItemList(kItems);
  // The stored count is one less than the number of items, so the leading 0, 1 means two.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].type, ctrlItem + btnCtrl);
  EXPECT_EQ(items[0].box, (Rect{10, 20, 30, 80}));
  EXPECT_EQ(items[0].text, "OK");
  // The type byte 136 is 128 for disabled plus 8 for static text.
  EXPECT_EQ(items[1].type, statText + itemDisable);
  EXPECT_EQ(items[1].text, "Hi");
}

TEST(DialogResources, ShortPayloadsAreRefused) {
  // Every cut of a good payload fails cleanly.
  for (std::size_t n = 0; n < kItems.size(); ++n) {
    // The cuts run from nothing at all to one byte short, so they end inside every field of both
    // items.
    std::vector<std::uint8_t> cut(kItems.begin(), kItems.begin() + static_cast<long>(n));
    OSErr err = CatchFailure([&] { ParseItemList(cut); });
    EXPECT_EQ(err, kDamagedDialogResource) << n;
  }
  // The fixed part of an alert template takes 12 bytes, and that of a dialog template 20 before
  // its title. Both payloads are one byte short.
  EXPECT_EQ(CatchFailure([] { ParseAlertTemplate(std::vector<std::uint8_t>(11, 0)); }),
            kDamagedDialogResource);
  EXPECT_EQ(CatchFailure([] { ParseDialogTemplate(std::vector<std::uint8_t>(19, 0)); }),
            kDamagedDialogResource);
}

TEST(DialogResources, DialogTemplateWithTitleAndPosition) {
  // Numbers are stored high byte first: 0x0F, 0xA2 is 15 * 256 + 162 = 4002. The title takes four
  // bytes with its length, an even number, so the position follows without padding.
  const std::vector<std::uint8_t> bytes = {0,    40,   0,   50,  0, 140, 0, 250,  // bounds
                                           0,    5,                               // procID
                                           1,    0,    0,   0,                    // visible, goAway
                                           0,    0,    0,   7,                    // refCon
                                           0x0F, 0xA2,                            // items 4002
                                           3,    'A',  'b', 'c',                  // title
                                           0x30, 0x0A};                           // position
  DialogTemplate t = ParseDialogTemplate(bytes);
  EXPECT_EQ(t.bounds, (Rect{40, 50, 140, 250}));
  EXPECT_EQ(t.procID, 5);
  EXPECT_TRUE(t.visible);
  EXPECT_EQ(t.refCon, 7);
  EXPECT_EQ(t.itemsID, 4002);
  EXPECT_EQ(t.title, "Abc");
  EXPECT_EQ(t.position, kWindowAlertPositionMainScreen);
}

}  // namespace
}  // namespace tb
