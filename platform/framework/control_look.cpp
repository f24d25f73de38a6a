/*
 * Draws the parts of controls (bevels, labels, check and radio marks, buttons) into the current
 * port, in a colour look built from the theme's colours and in a black-and-white look that uses
 * only black, white and the gray pattern. The shapes put back the colours and pen they found, but
 * the text routines leave the port's font, size, face and mode changed. DrawPerDevice runs a
 * drawing pass with a screen depth, either through the installed device loop or once for the main
 * screen. During a pass CurrentPassDepth answers that depth; the routines here don't choose
 * between the looks themselves.
 */
#include "platform/framework/control_look.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/fonts/font_manager.h"
#include "platform/quickdraw/devices.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/windows/theme.h"

namespace fw::look {

namespace theme = tb::theme;

namespace {

// Keeps the port's colours and pen for one scope and puts them back in the destructor, so early
// returns restore them too. The pen state includes its location, size, mode and pattern. Savers
// nest: a routine holding one may call another that makes its own. Text settings are not covered.
class ColourSaver {
 public:
  ColourSaver() {
    tb::GetForeColor(&fore_);
    tb::GetBackColor(&back_);
    tb::GetPenState(&pen_);
  }
  ~ColourSaver() {
    tb::RGBForeColor(&fore_);
    tb::RGBBackColor(&back_);
    tb::SetPenState(&pen_);
  }

 private:
  tb::RGBColor fore_;
  tb::RGBColor back_;
  tb::PenState pen_;
};

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

void Fore(std::uint32_t rgb) {
  const tb::RGBColor c = theme::ToRGB(rgb);
  tb::RGBForeColor(&c);
}

// Both ends are drawn: with a one-pixel pen, LineTo paints the pixel at its end point, so callers
// pass the last column or row and not the edge after it.
void HLine(std::int16_t h0, std::int16_t h1, std::int16_t v) {
  tb::MoveTo(h0, v);
  tb::LineTo(h1, v);
}

void VLine(std::int16_t h, std::int16_t v0, std::int16_t v1) {
  tb::MoveTo(h, v0);
  tb::LineTo(h, v1);
}

}  // namespace

// PenNormal comes first because PaintRect uses the pen's pattern and mode, which the caller may
// have changed.
void Fill(const tb::Rect& r, std::uint32_t rgb) {
  ColourSaver saver;
  tb::PenNormal();
  Fore(rgb);
  tb::PaintRect(&r);
}

void Frame(const tb::Rect& r, std::uint32_t rgb) {
  ColourSaver saver;
  tb::PenNormal();
  Fore(rgb);
  tb::FrameRect(&r);
}

// Two nested one-pixel rings, each with one colour at the top and left and another at the bottom
// and right; swapping the colours makes the frame look sunken.
void Bevel(const tb::Rect& r, bool raised) {
  // Two rings need two pixels on each side, so under four pixels they would overlap.
  if (r.bottom - r.top < 4 || r.right - r.left < 4) return;
  ColourSaver saver;
  tb::PenNormal();
  const auto right = static_cast<std::int16_t>(r.right - 1);
  const auto bottom = static_cast<std::int16_t>(r.bottom - 1);
  Fore(raised ? theme::kHighlight : theme::kShadow);
  HLine(r.left, right, r.top);
  VLine(r.left, r.top, bottom);
  // Drawn after the top and left edges, so this colour takes the shared top right and bottom left
  // corners.
  Fore(raised ? theme::kDarkShadow : theme::kHighlight);
  HLine(r.left, right, bottom);
  VLine(right, r.top, bottom);
  Fore(raised ? theme::kLight : theme::kDarkShadow);
  HLine(r.left + 1, right - 1, r.top + 1);
  VLine(r.left + 1, r.top + 1, bottom - 1);
  Fore(raised ? theme::kShadow : theme::kLight);
  HLine(r.left + 1, right - 1, bottom - 1);
  VLine(right - 1, r.top + 1, bottom - 1);
}

namespace {

// A label's shown text: '&' before a letter or digit marks the mnemonic
// (underlined, the mark not shown) and "&&" shows one '&'. `mnemonic`
// receives the shown position of the marked character, or -1.
std::string ShownLabel(std::string_view text, int* mnemonic) {
  // For example "R&&D &Now" shows "R&D Now" with the mnemonic at 4, counted in the shown text. A
  // '&' before a space or at the end stays as it is.
  std::string shown;
  *mnemonic = -1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '&' && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next == '&') {
        shown += '&';
        ++i;
        continue;
      }
      if (std::isalnum(next)) {
        // The first mark wins; later marks are still removed from the text but set no mnemonic.
        if (*mnemonic < 0) *mnemonic = static_cast<int>(shown.size());
        continue;
      }
    }
    shown += c;
  }
  return shown;
}

// Sets the port's font, size and face and leaves them set: DrawLabelIn relies on this for its font
// metrics and its drawing. At most 255 bytes are measured, the same limit as when drawing.
std::int16_t PlainWidth(std::string_view text, const LabelFont& font = LabelFont{}) {
  tb::TextFont(font.font);
  tb::TextSize(font.size);
  tb::TextFace(tb::normal);
  const auto n = static_cast<std::int16_t>(std::min<std::size_t>(text.size(), 255));
  return tb::TextWidth(text.data(), 0, n);
}

}  // namespace

std::int16_t LabelWidth(std::string_view text) { return LabelWidth(text, LabelFont{}); }

// Measures the text as shown, so "&Open" is as wide as "Open".
std::int16_t LabelWidth(std::string_view text, const LabelFont& font) {
  int mnemonic = -1;
  return PlainWidth(ShownLabel(text, &mnemonic), font);
}

namespace {

// Draws the label and answers the box its line takes (for dimming).
tb::Rect DrawLabelIn(const tb::Rect& r, std::string_view label, std::int16_t just,
                     std::uint32_t rgb, const LabelFont& font) {
  ColourSaver saver;
  int mnemonic = -1;
  const std::string text = ShownLabel(label, &mnemonic);
  // Must come before GetFontInfo and DrawText, since measuring is what selects the label's font in
  // the port.
  const std::int16_t width = PlainWidth(text, font);
  // Paints just the letters' own pixels, so the face already drawn behind the label stays.
  tb::TextMode(tb::srcOr);
  tb::FontInfo info;
  tb::GetFontInfo(&info);
  const int lineHeight = info.ascent + info.descent;
  // Values of `just` other than 1 and -1 align left. Nothing is clipped here: in a rectangle from
  // 0 to 100 a centred label 40 wide starts at 30, and one 120 wide starts at -10 and sticks out
  // on both sides.
  int h = r.left;
  if (just == 1) h = r.left + (r.right - r.left - width) / 2;
  if (just == -1) h = r.right - width;
  // Centres the line and steps down to the baseline: with a height of 20, ascent 9 and descent 3,
  // the line starts 4 below the top and the baseline is at 13.
  const int v = r.top + (r.bottom - r.top - lineHeight) / 2 + info.ascent;
  Fore(rgb);
  tb::MoveTo(static_cast<std::int16_t>(h), static_cast<std::int16_t>(v));
  tb::DrawText(text.data(), 0, static_cast<std::int16_t>(std::min<std::size_t>(text.size(), 255)));
  if (mnemonic >= 0 && static_cast<std::size_t>(mnemonic) < text.size()) {
    // The mnemonic letter is underlined one pixel below the baseline.
    const int from = h + tb::TextWidth(text.data(), 0, static_cast<std::int16_t>(mnemonic));
    // Less one because LineTo paints its end pixel: a letter 7 wide starting at 10 is underlined
    // from 10 to 16.
    const int to = from + tb::TextWidth(text.data(), static_cast<std::int16_t>(mnemonic), 1) - 1;
    tb::PenState pen{};
    tb::GetPenState(&pen);
    tb::PenNormal();
    tb::MoveTo(static_cast<std::int16_t>(from), static_cast<std::int16_t>(v + 1));
    tb::LineTo(static_cast<std::int16_t>(to), static_cast<std::int16_t>(v + 1));
    tb::SetPenState(&pen);
  }
  return tb::Rect{static_cast<std::int16_t>(v - info.ascent), static_cast<std::int16_t>(h),
                  static_cast<std::int16_t>(v + info.descent + 2),
                  static_cast<std::int16_t>(h + width)};
}

}  // namespace

void DrawLabel(const tb::Rect& r, std::string_view label, std::int16_t just, std::uint32_t rgb) {
  DrawLabelIn(r, label, just, rgb, LabelFont{});
}

void DrawLabel(const tb::Rect& r, std::string_view label, std::int16_t just, std::uint32_t rgb,
               const LabelFont& font) {
  DrawLabelIn(r, label, just, rgb, font);
}

// Only the top left corner of `at` counts; the mark is always 13 by 13 pixels.
void DrawCheckMark(const tb::Rect& at, bool on, bool dimmed) {
  tb::Rect box{at.top, at.left, static_cast<std::int16_t>(at.top + 13),
               static_cast<std::int16_t>(at.left + 13)};
  Fill(box, dimmed ? theme::kFace : theme::kWindow);
  Bevel(box, false);
  if (!on) return;
  ColourSaver saver;
  tb::PenNormal();
  Fore(dimmed ? theme::kGrayText : theme::kWindowText);
  // The pen hangs right and down from its point, so the stroke's last point at 9 covers columns 9
  // and 10, the last ones inside the two-pixel bevel.
  tb::PenSize(2, 2);
  tb::MoveTo(static_cast<std::int16_t>(box.left + 3), static_cast<std::int16_t>(box.top + 5));
  tb::LineTo(static_cast<std::int16_t>(box.left + 5), static_cast<std::int16_t>(box.top + 8));
  tb::LineTo(static_cast<std::int16_t>(box.left + 9), static_cast<std::int16_t>(box.top + 3));
}

void DrawRadioMark(const tb::Rect& at, bool on, bool dimmed) {
  tb::Rect box{at.top, at.left, static_cast<std::int16_t>(at.top + 13),
               static_cast<std::int16_t>(at.left + 13)};
  ColourSaver saver;
  tb::PenNormal();
  Fore(dimmed ? theme::kFace : theme::kWindow);
  tb::PaintOval(&box);
  Fore(theme::kShadow);
  tb::FrameOval(&box);
  if (!on) return;
  // Five pixels across, from 4 to 9, leaving four on each side of the 13.
  tb::Rect dot{static_cast<std::int16_t>(box.top + 4), static_cast<std::int16_t>(box.left + 4),
               static_cast<std::int16_t>(box.top + 9), static_cast<std::int16_t>(box.left + 9)};
  Fore(dimmed ? theme::kGrayText : theme::kWindowText);
  tb::PaintOval(&dot);
}

// ---- Screens of few colours ----------------------------------------------------------

namespace {

DeviceLoop gDeviceLoop = nullptr;
// The depth of the pass in progress; 0 outside every pass.
std::int16_t gPassDepth = 0;

std::int16_t MainScreenDepth() {
  tb::GDHandle main = tb::GetMainDevice();
  // Without a main device the depth counts as 32.
  return main ? tb::GetDeviceDepth(main) : 32;
}

void Line(std::int16_t h0, std::int16_t v0, std::int16_t h1, std::int16_t v1) {
  tb::MoveTo(h0, v0);
  tb::LineTo(h1, v1);
}

}  // namespace

// Answers the loop it replaces so that the caller can put it back; null returns to the single pass
// at the main screen's depth.
DeviceLoop SetDeviceLoop(DeviceLoop loop) {
  const DeviceLoop previous = gDeviceLoop;
  gDeviceLoop = loop;
  return previous;
}

void DrawPerDevice(const tb::Rect& r, const DevicePass& pass) {
  // Below the colour look's depth text is drawn unsmoothed, as such a
  // device shows it.
  const DevicePass smoothingPass = [&pass](std::int16_t depth) {
    // Reads the smoothing setting and pass depth on entry and restores them when the pass ends,
    // even by an exception. A nested DrawPerDevice therefore gives the outer pass its depth back.
    // `minSize` must stay declared before `on`, whose initialiser fills it in; the other way
    // round, the 0 would overwrite the size.
    struct Saved {
      std::int16_t minSize = 0;
      bool on = tb::IsAntiAliasedTextEnabled(&minSize);
      std::int16_t depth = gPassDepth;
      ~Saved() {
        tb::SetAntiAliasedTextEnabled(on, minSize);
        gPassDepth = depth;
      }
    } saved;
    if (depth < kColourLookDepth) tb::SetAntiAliasedTextEnabled(false, saved.minSize);
    gPassDepth = depth;
    pass(depth);
  };
  if (gDeviceLoop) {
    gDeviceLoop(r, smoothingPass);
    return;
  }
  smoothingPass(MainScreenDepth());
}

std::int16_t CurrentPassDepth() { return gPassDepth > 0 ? gPassDepth : MainScreenDepth(); }

void EraseWhite(const tb::Rect& r) { Fill(r, kWhite); }

void FrameBlack(const tb::Rect& r) { Frame(r, kBlack); }

// patBic turns the pixels under the pattern's black dots to the background colour, which is why
// that is set to white first; the rest keep what was drawn.
void DimWithGrayPattern(const tb::Rect& r) {
  ColourSaver saver;
  tb::PenNormal();
  const tb::RGBColor white = theme::ToRGB(kWhite);
  tb::RGBBackColor(&white);
  tb::PenPat(&tb::kGrayPat);
  tb::PenMode(tb::patBic);
  tb::PaintRect(&r);
}

void DrawLabelBW(const tb::Rect& r, std::string_view text, std::int16_t just, bool dimmed,
                 bool inverted, const LabelFont& font) {
  const tb::Rect box = DrawLabelIn(r, text, just, inverted ? kWhite : kBlack, font);
  if (!dimmed) return;
  tb::Rect inside;
  // The label's box can reach beyond `r` when the text is too wide, so dimming is limited to the
  // part they share.
  if (tb::SectRect(&box, &r, &inside)) {
    if (inverted) {
      // White text on black: the pattern sets every other pixel back to black.
      ColourSaver saver;
      tb::PenNormal();
      Fore(kBlack);
      tb::PenPat(&tb::kGrayPat);
      tb::PenMode(tb::patOr);
      tb::PaintRect(&inside);
    } else {
      DimWithGrayPattern(inside);
    }
  }
}

void DrawButtonBW(const tb::Rect& r, std::string_view title, bool pressed, bool dimmed,
                  bool isDefault, const LabelFont& font) {
  ColourSaver saver;
  tb::PenNormal();
  tb::Rect face = r;
  Fore(kWhite);
  tb::PaintRect(&face);
  Fore(kBlack);
  if (isDefault) {
    // The default button's outer ring, two pixels wide, one pixel off the
    // button.
    tb::PenSize(2, 2);
    tb::FrameRoundRect(&face, 12, 12);
    tb::PenSize(1, 1);
    // Two pixels of ring and one of gap: a button from 0 to 20 has its own frame from 3 to 17.
    tb::InsetRect(&face, 3, 3);
  }
  // Checked after the inset, since a small default button may have no room left inside its ring.
  if (face.bottom - face.top < 2 || face.right - face.left < 2) return;
  tb::FrameRoundRect(&face, 8, 8);
  tb::Rect inside = face;
  tb::InsetRect(&inside, 1, 1);
  // A dimmed button never shows as pressed, so its label is not inverted either.
  if (pressed && !dimmed) {
    Fore(kBlack);
    tb::PaintRoundRect(&inside, 6, 6);
  }
  DrawLabelBW(inside, title, 1, dimmed, pressed && !dimmed, font);
}

void DrawCheckMarkBW(const tb::Rect& at, bool on, bool dimmed) {
  tb::Rect box{at.top, at.left, static_cast<std::int16_t>(at.top + 13),
               static_cast<std::int16_t>(at.left + 13)};
  ColourSaver saver;
  tb::PenNormal();
  Fore(kWhite);
  tb::PaintRect(&box);
  Fore(kBlack);
  tb::FrameRect(&box);
  if (on) {
    // A cross from corner to corner inside the box; dimmed, two pixels wide,
    // so that the gray pattern keeps every other pixel of it (a one-pixel
    // diagonal lies wholly on pixels of one colour of the pattern).
    if (dimmed) tb::PenSize(2, 1);
    const auto l = static_cast<std::int16_t>(box.left + 2),
               t = static_cast<std::int16_t>(box.top + 2);
    // The far ends are inclusive: in the 13-pixel box the cross runs from 2 to 10, one white pixel
    // away from the frame.
    const auto r = static_cast<std::int16_t>(box.right - 3),
               b = static_cast<std::int16_t>(box.bottom - 3);
    Line(l, t, r, b);
    Line(l, b, r, t);
  }
  // Comes last so that the pattern thins out the frame and the cross together.
  if (dimmed) DimWithGrayPattern(box);
}

void DrawRadioMarkBW(const tb::Rect& at, bool on, bool dimmed) {
  tb::Rect box{at.top, at.left, static_cast<std::int16_t>(at.top + 13),
               static_cast<std::int16_t>(at.left + 13)};
  ColourSaver saver;
  tb::PenNormal();
  Fore(kWhite);
  tb::PaintOval(&box);
  Fore(kBlack);
  tb::FrameOval(&box);
  if (on) {
    tb::Rect dot = box;
    // Leaves a dot of 7 pixels (13 less 3 on each side), larger than the colour look's 5.
    tb::InsetRect(&dot, 3, 3);
    tb::PaintOval(&dot);
  }
  if (dimmed) DimWithGrayPattern(box);
}

}  // namespace fw::look
