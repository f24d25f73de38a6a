#include "ui/look_colors.h"

#include <algorithm>
#include <cstdint>

#include "core/number_text.h"
#include "core/picture_helpers.h"
#include "core/text_in_box.h"
#include "core/view_helpers.h"
#include "platform/framework/screen_scale.h"
#include "platform/quickdraw/devices.h"
#include "platform/win32/system_info.h"

namespace {

constexpr tb::RGBColor Gray(std::uint16_t c) { return {c, c, c}; }

struct LookEntry {
  tb::RGBColor* colour;
  tb::RGBColor initial;
  int systemColour;
};

const LookEntry kLookTable[] = {
    {&gFaceColour, Gray(0xC0C0), 15},      {&gWindowColour, Gray(0xFFFF), 5},
    {&gWindowTextColour, Gray(0), 8},      {&gButtonTextColour, Gray(0), 18},
    {&gGrayTextColour, Gray(0x8080), 16},  {&gShadowColour, Gray(0x8080), 16},
    {&gHighlightColour, Gray(0xFFFF), 20}, {&gLightColour, Gray(0xDFDF), 22},
    {&gDarkShadowColour, Gray(0), 21},     {&gSelectionColour, {0, 0, 0x8080}, 13},
};

void (*gUIFontRebuild)(float) = nullptr;

bool Store(tb::RGBColor& into, const tb::RGBColor& value) {
  if (into == value) return false;
  into = value;
  return true;
}

}  // namespace

tb::RGBColor gFaceColour = Gray(0xC0C0);
tb::RGBColor gWindowColour = Gray(0xFFFF);
tb::RGBColor gWindowTextColour = Gray(0);
tb::RGBColor gLightFaceColour = Gray(0xE05F);
tb::RGBColor gButtonTextColour = Gray(0);
tb::RGBColor gGrayTextColour = Gray(0x8080);
tb::RGBColor gShadowColour = Gray(0x8080);
tb::RGBColor gHighlightColour = Gray(0xFFFF);
tb::RGBColor gLightColour = Gray(0xDFDF);
tb::RGBColor gDarkShadowColour = Gray(0);
tb::RGBColor gSelectionColour = {0, 0, 0x8080};
float gScreenScale = 0.0f;

tb::RGBColor LightFaceFrom(const tb::RGBColor& face) {
  if (face.red > 0xEEEE && face.green > 0xEEEE && face.blue > 0xEEEE) return Gray(0xDDDD);
  auto half = [](std::uint16_t c) { return static_cast<std::uint16_t>(c + (0xFFFF - c) / 2); };
  return {half(face.red), half(face.green), half(face.blue)};
}

void SetUIFontRebuild(void (*rebuild)(float scale)) { gUIFontRebuild = rebuild; }

LookBevelColours BevelColoursOfLook() {
  LookBevelColours c;
  c.light = gHighlightColour;
  c.dark = gShadowColour;
  c.light2 = gLightColour;
  c.dark2 = gDarkShadowColour;
  return c;
}

void InstallLookColoursForViewHelpers() {
  ViewHelperCalls calls = GetViewHelperCalls();
  calls.bevelColours = &BevelColoursOfLook;
  SetViewHelperCalls(calls);
}

bool Init3DLookColors() {
  bool changed = false;
  std::int16_t hDpi = 0, vDpi = 0;
  tb::GetScreenResolution(&hDpi, &vDpi);
  const float scale = static_cast<float>(std::max(hDpi, vDpi)) / 96.0f;
  if (scale != gScreenScale) {
    gScreenScale = scale;
    fw::SetScreenScale(scale);
    // The user-interface font follows the scale.
    if (gUIFontRebuild) gUIFontRebuild(scale);
    changed = true;
  }
  for (const LookEntry& e : kLookTable) {
    const w32::COLORREF c = w32::GetSysColor(e.systemColour);
    const tb::RGBColor value{static_cast<std::uint16_t>(w32::GetRValue(c) * 0x101),
                             static_cast<std::uint16_t>(w32::GetGValue(c) * 0x101),
                             static_cast<std::uint16_t>(w32::GetBValue(c) * 0x101)};
    changed |= Store(*e.colour, value);
  }
  changed |= Store(gLightFaceColour, LightFaceFrom(gFaceColour));
  // The text drawn in boxes (pop-up controls) takes the look's colours and
  // is sized by the view scale factor.
  TextInBoxLook look;
  look.light = gHighlightColour;
  look.shadow = gShadowColour;
  look.text = gButtonTextColour;
  look.viewScaleFactor = fw::ViewScaleFactor();
  SetTextInBoxLook(look);
  // The separators of numbers follow the user's locale as the colours
  // follow the system's.
  changed |= SyncDecimalSeparatorsWithLocale();
  return changed;
}

void Reset3DLookColors() {
  for (const LookEntry& e : kLookTable) *e.colour = e.initial;
  gLightFaceColour = Gray(0xE05F);
  gScreenScale = 0.0f;
  fw::SetScreenScale(0.0f);
  SetTextInBoxLook(TextInBoxLook{});
}

namespace {

// The picture buttons of the core helpers sit below the interface that owns
// the 3D-look colours: the interface installs the source of their colours.
PictureButtonColours LookButtonColours() {
  return {gFaceColour, gLightFaceColour, gHighlightColour, gShadowColour};
}
[[maybe_unused]] const bool kButtonColoursInstalled =
    (SetPictureButtonColoursProc(&LookButtonColours), true);

}  // namespace
