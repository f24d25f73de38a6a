#include "core/text_in_box.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "core/text_helpers.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/png_writer.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

// An offscreen world, current while it lives, filled with a face grey.
class TextBoxCanvas {
 public:
  TextBoxCanvas(std::int16_t w, std::int16_t h) {
    tb::Rect r{0, 0, h, w};
    EXPECT_EQ(tb::NewGWorld(&world_, 32, &r, tb::kNoHandle, nullptr, 0), 0);
    tb::GetGWorld(&savedPort_, &savedDevice_);
    tb::SetGWorld(world_, nullptr);
    const tb::RGBColor face{0xD000, 0xD000, 0xD000};
    tb::RGBBackColor(&face);
    tb::EraseRect(&r);
    const tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    tb::RGBBackColor(&white);
  }
  ~TextBoxCanvas() {
    tb::SetGWorld(savedPort_, savedDevice_);
    tb::DisposeGWorld(world_);
  }
  tb::RGBColor At(int h, int v) const {
    tb::PixMapHandle pm = tb::GetGWorldPixMap(world_);
    const tb::PixMap& map = *tb::DerefAs<tb::PixMap>(pm);
    return tb::PixelValue2Color(map, tb::ReadPixelValue(map, tb::GetPixBaseAddr(pm), h, v));
  }
  // Pixels of one colour inside a rectangle.
  Pixels Where(const tb::Rect& r, const tb::RGBColor& c) const {
    Pixels s;
    for (int v = r.top; v < r.bottom; ++v)
      for (int h = r.left; h < r.right; ++h)
        if (At(h, v) == c) s.insert({h, v});
    return s;
  }
  void Save(const std::string& name) const {
    EXPECT_EQ(
        tb::WritePixMapPNG(tb::GetGWorldPixMap(world_), std::string(ORB_BUILD_DIR) + "/" + name),
        0);
  }

 private:
  tb::GWorldPtr world_ = nullptr;
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
};

TEST(DrawTextInBox, PlainEngravedShiftedAndCut) {
  TextBoxCanvas canvas(300, 100);
  const tb::Rect rows[] = {{0, 0, 24, 300}, {25, 0, 49, 300}, {50, 0, 74, 300}, {75, 0, 99, 80}};
  const tb::Rect noInsets{0, 0, 0, 0}, insets{2, 6, 2, 6};
  const tb::RGBColor black{0, 0, 0};
  const TextInBoxLook& look = GetTextInBoxLook();

  tb::TextSize(24);  // the caller's own style, put back afterwards
  tb::PenSize(3, 3);
  DrawTextInBox(tb::Str255("Plain text"), rows[0], insets, true, false, false);
  DrawTextInBox(tb::Str255("Engraved text"), rows[1], insets, true, true, false);
  DrawTextInBox(tb::Str255("Plain text"), rows[2], insets, true, false, true);
  DrawTextInBox(tb::Str255("A caption far too long for its box"), rows[3], noInsets, true, false,
                false);
  canvas.Save("core_text_in_box.png");

  tb::CGrafPtr port;
  tb::GetPort(&port);
  EXPECT_EQ(port->txSize, 24);
  tb::PenState pen;
  tb::GetPenState(&pen);
  EXPECT_EQ(pen.pnSize.h, 3);

  // Plain: text colour only, inside the inset box, roughly centred.
  const Pixels plain = canvas.Where(rows[0], black);
  ASSERT_FALSE(plain.empty());
  int top = 99, bottom = 0, left = 299, right = 0;
  for (auto [h, v] : plain) {
    top = std::min(top, v), bottom = std::max(bottom, v);
    left = std::min(left, h), right = std::max(right, h);
  }
  EXPECT_GE(left, 6);
  EXPECT_GE(top, 2);
  EXPECT_LE(bottom, 21);
  EXPECT_LT(std::abs((top - 0) - (23 - bottom)), 8) << "not centred vertically";

  // Shifted: the same glyphs one pixel right and down.
  Pixels shifted;
  for (auto [h, v] : canvas.Where(rows[2], black)) shifted.insert({h - 1, v - 1 - 50});
  EXPECT_EQ(shifted, plain);

  // Engraved: a light copy one pixel right and down under the shadow one.
  EXPECT_FALSE(canvas.Where(rows[1], look.shadow).empty());
  EXPECT_FALSE(canvas.Where(rows[1], look.light).empty());
  EXPECT_TRUE(canvas.Where(rows[1], black).empty());

  // Cut to the 80-pixel box with an ellipsis: nothing drawn past it.
  EXPECT_FALSE(canvas.Where(rows[3], black).empty());
  EXPECT_TRUE(canvas.Where(tb::Rect{75, 80, 99, 300}, black).empty());
}

}  // namespace
