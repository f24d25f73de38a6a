#include "platform/dialogs/colour_picker.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "platform/dialogs/colour_model.h"
#include "platform/dialogs/dialog_internal.h"
#include "platform/dialogs/modal_suppression.h"
#include "platform/events/events.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/theme.h"
#include "platform/windows/window_manager.h"

namespace tb {
namespace {

constexpr Rect kFieldBox{34, 10, 162, 266};  // 256 x 128: hue across, saturation up
constexpr Rect kSliderBox{34, 276, 162, 292};
constexpr Rect kSampleBox{34, 304, 74, 410};  // new colour left, original right
constexpr Rect kWellsBox{176, 10, 216, 266};  // 2 rows of 8 wells
constexpr int kWellWidth = 32;
constexpr int kWellHeight = 20;

DialogItemTemplate MakeItem(std::int16_t type, Rect box, std::string text = {}) {
  DialogItemTemplate t;
  t.type = type;
  t.box = box;
  t.text = std::move(text);
  return t;
}

void PaintIn(const Rect& r, const RGBColor& c) {
  RGBForeColor(&c);
  PaintRect(&r);
}

class ColourPicker {
 public:
  ColourPicker(const std::string& prompt, RGBColor start, CustomColours* custom)
      : prompt_(prompt), original_(start), colour_(start), custom_(custom) {
    RGB2HSV(&colour_, &hsv_);
  }

  bool Run(RGBColor* out) {
    ModalSuppressionScope suppress;
    if (!IsWindowManagerReady()) InitWindows();
    const int width = 420, height = custom_ ? 262 : 222;
    const Rect screen = GetScreenPort()->portRect;
    const int left = (screen.right - width) / 2, top = std::max(40, (screen.bottom - height) / 3);
    const Rect bounds{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
                      static_cast<std::int16_t>(top + height),
                      static_cast<std::int16_t>(left + width)};
    dialog_ = NewDialogFromItems(&bounds, "Colour", false, movableDBoxProc, kInFront, false, 0,
                                 Items(height));
    ScopeExit dispose([this] { DisposeDialog(dialog_); });
    SetDialogDefaultItem(dialog_, kColourOk);
    SetDialogCancelItem(dialog_, kColourCancel);
    SetDialogItemProc(dialog_, kColourField, [this](DialogPtr, std::int16_t) { DrawField(); });
    SetDialogItemProc(dialog_, kColourSlider, [this](DialogPtr, std::int16_t) { DrawSlider(); });
    SetDialogItemProc(dialog_, kColourSample, [this](DialogPtr, std::int16_t) { DrawSample(); });
    if (custom_) {
      SetDialogItemProc(dialog_, kColourWells, [this](DialogPtr, std::int16_t) { DrawWells(); });
    }
    ShowFields();
    ShowWindow(dialog_);
    SelectWindow(dialog_);
    DrawDialog(dialog_);
    ValidWindowRect(dialog_, &dialog_->port.portRect);
    PresentScreen();
    for (;;) {
      std::int16_t hit = 0;
      ModalDialog([this](DialogPtr, EventRecord* ev, std::int16_t*) { return Filter(ev); }, &hit);
      if (hit == kColourOk) {
        *out = colour_;
        return true;
      }
      if (hit == kColourCancel || hit == 0) return false;
      if (hit == kColourRed || hit == kColourGreen || hit == kColourBlue) ReadFields();
      if (hit == kColourAddCustom && custom_) {
        (*custom_)[static_cast<std::size_t>(well_)] = colour_;
        well_ = (well_ + 1) % 16;
        DrawDialogItem(dialog_, kColourWells);
        PresentScreen();
      }
    }
  }

 private:
  std::vector<DialogItemTemplate> Items(int height) const {
    const auto bottom = static_cast<std::int16_t>(height - 10);
    std::vector<DialogItemTemplate> items;
    items.push_back(MakeItem(ctrlItem + btnCtrl,
                             Rect{static_cast<std::int16_t>(bottom - 22), 330, bottom, 410}, "OK"));
    items.push_back(MakeItem(ctrlItem + btnCtrl,
                             Rect{static_cast<std::int16_t>(bottom - 22), 240, bottom, 320},
                             "Cancel"));
    items.push_back(MakeItem(userItem, kFieldBox));
    items.push_back(MakeItem(userItem, kSliderBox));
    items.push_back(MakeItem(userItem + itemDisable, kSampleBox));
    for (int i = 0; i < 3; ++i) {
      const auto top = static_cast<std::int16_t>(88 + i * 26);
      items.push_back(MakeItem(editText, Rect{top, 360, static_cast<std::int16_t>(top + 14), 404}));
    }
    const char* labels[] = {"Red:", "Green:", "Blue:"};
    for (int i = 0; i < 3; ++i) {
      const auto top = static_cast<std::int16_t>(87 + i * 26);
      items.push_back(MakeItem(statText + itemDisable,
                               Rect{top, 304, static_cast<std::int16_t>(top + 16), 354},
                               labels[i]));
    }
    items.push_back(
        MakeItem(custom_ ? userItem : userItem + itemDisable, custom_ ? kWellsBox : Rect{}));
    items.push_back(
        MakeItem(ctrlItem + btnCtrl, custom_ ? Rect{186, 276, 206, 410} : Rect{}, "Add to custom"));
    items.push_back(MakeItem(statText + itemDisable, Rect{8, 10, 28, 410}, prompt_));
    if (!custom_) items[kColourAddCustom - 1].type = ctrlItem + btnCtrl + itemDisable;
    return items;
  }

  Handle ItemHandle(std::int16_t n) const {
    std::int16_t type = 0;
    Handle h;
    Rect box;
    GetDialogItem(dialog_, n, &type, &h, &box);
    return h;
  }

  void ShowFields() {
    const std::uint16_t parts[] = {colour_.red, colour_.green, colour_.blue};
    for (int i = 0; i < 3; ++i) {
      SetDialogItemText(ItemHandle(static_cast<std::int16_t>(kColourRed + i)),
                        Str255(std::to_string(To8Bit(parts[i]))));
    }
    if (const std::int16_t focus = GetDialogKeyboardFocusItem(dialog_)) {
      SelectDialogItemText(dialog_, focus, 0, 32767);
    }
  }

  // The typed numbers (pinned to 0..255; an empty or bad field counts 0).
  void ReadFields() {
    std::uint16_t parts[3];
    for (int i = 0; i < 3; ++i) {
      Str255 text;
      GetDialogItemText(ItemHandle(static_cast<std::int16_t>(kColourRed + i)), text);
      int v = 0;
      const auto view = text.View();
      std::from_chars(view.data(), view.data() + view.size(), v);
      parts[i] = To16Bit(static_cast<std::uint8_t>(std::clamp(v, 0, 255)));
    }
    colour_ = RGBColor{parts[0], parts[1], parts[2]};
    RGB2HSV(&colour_, &hsv_);
    Redraw(false);
  }

  void SetFromHsv() {
    HSV2RGB(&hsv_, &colour_);
    Redraw(true);
  }

  void Redraw(bool fields) {
    DrawDialogItem(dialog_, kColourField);
    DrawDialogItem(dialog_, kColourSlider);
    DrawDialogItem(dialog_, kColourSample);
    if (fields) ShowFields();
    PresentScreen();
  }

  void DrawField() {
    const Rect& b = kFieldBox;
    for (int x = 0; x < 256; x += 4) {
      for (int y = 0; y < 128; y += 4) {
        HSVColor c{static_cast<std::uint16_t>(x * 256),
                   static_cast<std::uint16_t>((127 - y) * 65535 / 127), 65535};
        RGBColor rgb;
        HSV2RGB(&c, &rgb);
        Rect cell{static_cast<std::int16_t>(b.top + y), static_cast<std::int16_t>(b.left + x),
                  static_cast<std::int16_t>(b.top + y + 4),
                  static_cast<std::int16_t>(b.left + x + 4)};
        PaintIn(cell, rgb);
      }
    }
    // The cross at the colour's hue and saturation, kept inside the field.
    const int x = b.left + hsv_.hue / 256;
    const int y = b.top + 127 - hsv_.saturation * 127 / 65535;
    const Rect arms[] = {{static_cast<std::int16_t>(y - 1), static_cast<std::int16_t>(x - 6),
                          static_cast<std::int16_t>(y + 1), static_cast<std::int16_t>(x + 6)},
                         {static_cast<std::int16_t>(y - 6), static_cast<std::int16_t>(x - 1),
                          static_cast<std::int16_t>(y + 6), static_cast<std::int16_t>(x + 1)}};
    for (const Rect& arm : arms) {
      Rect inside;
      if (SectRect(&arm, &b, &inside)) PaintIn(inside, RGBColor{});
    }
  }

  void DrawSlider() {
    const Rect& b = kSliderBox;
    for (int y = 0; y < 128; y += 2) {
      HSVColor c = hsv_;
      c.value = static_cast<std::uint16_t>((127 - y) * 65535 / 127);
      RGBColor rgb;
      HSV2RGB(&c, &rgb);
      PaintIn(Rect{static_cast<std::int16_t>(b.top + y), b.left,
                   static_cast<std::int16_t>(b.top + y + 2), b.right},
              rgb);
    }
    const int y = b.top + 127 - hsv_.value * 127 / 65535;
    RGBColor face = theme::ToRGB(theme::kFace);
    RGBForeColor(&face);
    Rect strip{static_cast<std::int16_t>(b.top - 5), static_cast<std::int16_t>(b.right + 1),
               static_cast<std::int16_t>(b.bottom + 5), static_cast<std::int16_t>(b.right + 8)};
    PaintRect(&strip);
    RGBColor black{};
    RGBForeColor(&black);
    for (int d = 0; d < 4; ++d) {
      MoveTo(static_cast<std::int16_t>(b.right + 1 + d), static_cast<std::int16_t>(y - d));
      LineTo(static_cast<std::int16_t>(b.right + 1 + d), static_cast<std::int16_t>(y + d));
    }
  }

  void DrawSample() {
    const Rect& b = kSampleBox;
    const int mid = (b.left + b.right) / 2;
    PaintIn(Rect{b.top, b.left, b.bottom, static_cast<std::int16_t>(mid)}, colour_);
    PaintIn(Rect{b.top, static_cast<std::int16_t>(mid), b.bottom, b.right}, original_);
    RGBColor black{};
    RGBForeColor(&black);
    Rect frame = b;
    FrameRect(&frame);
  }

  Rect WellRect(int i) const {
    const int row = i / 8, col = i % 8;
    const int left = kWellsBox.left + col * kWellWidth, top = kWellsBox.top + row * kWellHeight;
    return Rect{static_cast<std::int16_t>(top + 2), static_cast<std::int16_t>(left + 2),
                static_cast<std::int16_t>(top + kWellHeight - 2),
                static_cast<std::int16_t>(left + kWellWidth - 2)};
  }

  void DrawWells() {
    PaintIn(kWellsBox, theme::ToRGB(theme::kFace));
    for (int i = 0; i < 16; ++i) {
      Rect r = WellRect(i);
      PaintIn(r, (*custom_)[static_cast<std::size_t>(i)]);
      dlg::DrawBevel(r, true);
      if (i == well_) {
        RGBColor black{};
        RGBForeColor(&black);
        Rect outer = r;
        InsetRect(&outer, -2, -2);
        FrameRect(&outer);
      }
    }
  }

  bool Filter(EventRecord* ev) {
    if (ev->what != mouseDown) return false;
    WindowPtr w = nullptr;
    if (FindWindow(ev->where, &w) != inContent || w != dialog_) return false;
    ScopedPort sp(GetWindowPort(dialog_));
    Point local = ev->where;
    GlobalToLocal(&local);
    if (PtInRect(local, &kFieldBox) || PtInRect(local, &kSliderBox)) {
      const bool field = PtInRect(local, &kFieldBox);
      // Follows the pointer while the button is down.
      for (;;) {
        if (field) {
          const int x = std::clamp(local.h - kFieldBox.left, 0, 255);
          const int y = std::clamp(local.v - kFieldBox.top, 0, 127);
          hsv_.hue = static_cast<std::uint16_t>(x * 256);
          hsv_.saturation = static_cast<std::uint16_t>((127 - y) * 65535 / 127);
          if (hsv_.value == 0) hsv_.value = 65535;  // black has no hue to show
        } else {
          const int y = std::clamp(local.v - kSliderBox.top, 0, 127);
          hsv_.value = static_cast<std::uint16_t>((127 - y) * 65535 / 127);
        }
        SetFromHsv();
        if (!WaitMouseUp()) break;
        GetMouse(&local);
      }
      GetMouse(&local);
      return true;
    }
    if (custom_ && PtInRect(local, &kWellsBox)) {
      for (int i = 0; i < 16; ++i) {
        Rect r = WellRect(i);
        InsetRect(&r, -2, -2);
        if (!PtInRect(local, &r)) continue;
        well_ = i;
        colour_ = (*custom_)[static_cast<std::size_t>(i)];
        RGB2HSV(&colour_, &hsv_);
        DrawDialogItem(dialog_, kColourWells);
        Redraw(true);
        break;
      }
      while (WaitMouseUp()) {
      }
      return true;
    }
    return false;
  }

  std::string prompt_;
  RGBColor original_;
  RGBColor colour_;
  HSVColor hsv_;
  CustomColours* custom_;
  DialogPtr dialog_ = nullptr;
  int well_ = 0;
};

}  // namespace

bool RunColourPicker(const std::string& macRomanPrompt, RGBColor* colour, CustomColours* custom) {
  if (!colour) return false;
  ColourPicker picker(macRomanPrompt, *colour, custom);
  return picker.Run(colour);
}

bool GetColor(Point, const Str255& prompt, const RGBColor* inColor, RGBColor* outColor) {
  if (!inColor || !outColor) return false;
  RGBColor c = *inColor;
  if (!RunColourPicker(prompt.Str(), &c, nullptr)) return false;
  *outColor = c;
  return true;
}

}  // namespace tb
