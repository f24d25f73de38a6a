#include "platform/framework/control_look.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/fonts/font_manager.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/windows/theme.h"

namespace fw::look {

namespace theme = tb::theme;

namespace {

class ColourSaver {
 public:
  ColourSaver() {
    tb::GetForeColor(&fore_);
    tb::GetPenState(&pen_);
  }
  ~ColourSaver() {
    tb::RGBForeColor(&fore_);
    tb::SetPenState(&pen_);
  }

 private:
  tb::RGBColor fore_;
  tb::PenState pen_;
};

void Fore(std::uint32_t rgb) {
  const tb::RGBColor c = theme::ToRGB(rgb);
  tb::RGBForeColor(&c);
}

void HLine(std::int16_t h0, std::int16_t h1, std::int16_t v) {
  tb::MoveTo(h0, v);
  tb::LineTo(h1, v);
}

void VLine(std::int16_t h, std::int16_t v0, std::int16_t v1) {
  tb::MoveTo(h, v0);
  tb::LineTo(h, v1);
}

}  // namespace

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

void Bevel(const tb::Rect& r, bool raised) {
  if (r.bottom - r.top < 4 || r.right - r.left < 4) return;
  ColourSaver saver;
  tb::PenNormal();
  const auto right = static_cast<std::int16_t>(r.right - 1);
  const auto bottom = static_cast<std::int16_t>(r.bottom - 1);
  Fore(raised ? theme::kHighlight : theme::kShadow);
  HLine(r.left, right, r.top);
  VLine(r.left, r.top, bottom);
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
        if (*mnemonic < 0) *mnemonic = static_cast<int>(shown.size());
        continue;
      }
    }
    shown += c;
  }
  return shown;
}

std::int16_t PlainWidth(std::string_view text, const LabelFont& font = LabelFont{}) {
  tb::TextFont(font.font);
  tb::TextSize(font.size);
  tb::TextFace(tb::normal);
  const auto n = static_cast<std::int16_t>(std::min<std::size_t>(text.size(), 255));
  return tb::TextWidth(text.data(), 0, n);
}

}  // namespace

std::int16_t LabelWidth(std::string_view text) { return LabelWidth(text, LabelFont{}); }

std::int16_t LabelWidth(std::string_view text, const LabelFont& font) {
  int mnemonic = -1;
  return PlainWidth(ShownLabel(text, &mnemonic), font);
}

void DrawLabel(const tb::Rect& r, std::string_view label, std::int16_t just, std::uint32_t rgb) {
  DrawLabel(r, label, just, rgb, LabelFont{});
}

void DrawLabel(const tb::Rect& r, std::string_view label, std::int16_t just, std::uint32_t rgb,
               const LabelFont& font) {
  ColourSaver saver;
  int mnemonic = -1;
  const std::string text = ShownLabel(label, &mnemonic);
  const std::int16_t width = PlainWidth(text, font);
  tb::TextMode(tb::srcOr);
  tb::FontInfo info;
  tb::GetFontInfo(&info);
  const int lineHeight = info.ascent + info.descent;
  int h = r.left;
  if (just == 1) h = r.left + (r.right - r.left - width) / 2;
  if (just == -1) h = r.right - width;
  const int v = r.top + (r.bottom - r.top - lineHeight) / 2 + info.ascent;
  Fore(rgb);
  tb::MoveTo(static_cast<std::int16_t>(h), static_cast<std::int16_t>(v));
  tb::DrawText(text.data(), 0, static_cast<std::int16_t>(std::min<std::size_t>(text.size(), 255)));
  if (mnemonic >= 0 && static_cast<std::size_t>(mnemonic) < text.size()) {
    // The mnemonic letter is underlined one pixel below the baseline.
    const int from = h + tb::TextWidth(text.data(), 0, static_cast<std::int16_t>(mnemonic));
    const int to = from + tb::TextWidth(text.data(), static_cast<std::int16_t>(mnemonic), 1) - 1;
    tb::PenState pen{};
    tb::GetPenState(&pen);
    tb::PenNormal();
    tb::MoveTo(static_cast<std::int16_t>(from), static_cast<std::int16_t>(v + 1));
    tb::LineTo(static_cast<std::int16_t>(to), static_cast<std::int16_t>(v + 1));
    tb::SetPenState(&pen);
  }
}

void DrawCheckMark(const tb::Rect& at, bool on, bool dimmed) {
  tb::Rect box{at.top, at.left, static_cast<std::int16_t>(at.top + 13),
               static_cast<std::int16_t>(at.left + 13)};
  Fill(box, dimmed ? theme::kFace : theme::kWindow);
  Bevel(box, false);
  if (!on) return;
  ColourSaver saver;
  tb::PenNormal();
  Fore(dimmed ? theme::kGrayText : theme::kWindowText);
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
  tb::Rect dot{static_cast<std::int16_t>(box.top + 4), static_cast<std::int16_t>(box.left + 4),
               static_cast<std::int16_t>(box.top + 9), static_cast<std::int16_t>(box.left + 9)};
  Fore(dimmed ? theme::kGrayText : theme::kWindowText);
  tb::PaintOval(&dot);
}

}  // namespace fw::look
