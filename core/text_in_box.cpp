#include "core/text_in_box.h"

#include "core/text_helpers.h"
#include "platform/fonts/font_numbers.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"

namespace {

TextInBoxLook gLook;

// The port's pen, colours and text style, put back when the scope ends.
class SavedDrawState {
 public:
  SavedDrawState() {
    tb::GetPort(&port_);
    tb::GetPenState(&pen_);
    tb::GetForeColor(&fore_);
    tb::GetBackColor(&back_);
    font_ = port_->txFont;
    face_ = port_->txFace;
    mode_ = port_->txMode;
    size_ = port_->txSize;
  }
  ~SavedDrawState() {
    tb::ScopedPort same(port_);
    tb::SetPenState(&pen_);
    tb::RGBForeColor(&fore_);
    tb::RGBBackColor(&back_);
    tb::TextFont(font_);
    tb::TextFace(face_);
    tb::TextMode(mode_);
    tb::TextSize(size_);
  }
  SavedDrawState(const SavedDrawState&) = delete;
  SavedDrawState& operator=(const SavedDrawState&) = delete;

 private:
  tb::GrafPtr port_ = nullptr;
  tb::PenState pen_{};
  tb::RGBColor fore_, back_;
  std::int16_t font_ = 0;
  tb::Style face_ = tb::normal;
  std::int16_t mode_ = tb::srcOr;
  std::int16_t size_ = 0;
};

std::int32_t PortStringWidth(const tb::Str255& s) { return tb::StringWidth(s); }

void DrawAt(const tb::Str255& text, std::int16_t h, std::int16_t v, const tb::RGBColor& colour) {
  tb::RGBForeColor(&colour);
  tb::MoveTo(h, v);
  tb::DrawString(text);
}

}  // namespace

void SetTextInBoxLook(const TextInBoxLook& look) { gLook = look; }
const TextInBoxLook& GetTextInBoxLook() { return gLook; }

void DrawTextInBox(const tb::Str255& text, const tb::Rect& box, const tb::Rect& insets,
                   bool setFont, bool engraved, bool shifted) {
  SavedDrawState saved;
  if (setFont) {
    std::int16_t tahoma = tb::systemFont;
    tb::GetFNum(tb::Str255("Tahoma"), &tahoma);
    tb::TextFont(tahoma);
    tb::TextSize(static_cast<std::int16_t>(10 * gLook.viewScaleFactor));
    tb::TextFace(tb::normal);
  }
  tb::FontInfo info{};
  tb::GetFontInfo(&info);
  const std::int16_t lineHeight = std::int16_t(info.ascent + info.descent + info.leading);

  tb::Rect r{std::int16_t(box.top + insets.top), std::int16_t(box.left + insets.left),
             std::int16_t(box.bottom - insets.bottom), std::int16_t(box.right - insets.right)};
  r.top = std::int16_t(r.top + (r.bottom - r.top - lineHeight) / 2);

  tb::Str255 fitted = text;
  TextWidthProc oldWidth = SetTextWidthProc(PortStringWidth);
  TruncateTextWithEllipsis(fitted, r.right - r.left);
  SetTextWidthProc(oldWidth);
  tb::TextMode(tb::srcOr);

  const std::int16_t baseline = std::int16_t(r.top + info.ascent);
  if (engraved) {
    DrawAt(fitted, std::int16_t(r.left + 1), std::int16_t(baseline + 1), gLook.light);
    DrawAt(fitted, r.left, baseline, gLook.shadow);
  } else {
    const std::int16_t d = shifted ? 1 : 0;
    DrawAt(fitted, std::int16_t(r.left + d), std::int16_t(baseline + d), gLook.text);
  }
}
