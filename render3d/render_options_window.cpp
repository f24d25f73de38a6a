/*
 * Runs the render options window: three pages of settings, edited in a copy the window holds and
 * stored into the display by ApplyRenderOptions. LoadSettings fills the copy, and FillPage and
 * ReadPage carry it to and from the controls of the one page that exists at a time, while the
 * event handlers keep dependent fields in step. WindowDialog offers the steps to the dialog's
 * caller: set the scene, run, read the page, apply, close. InstallRenderOptionsWindow hooks up the
 * dialog's maker and the export services, whose posted command starts an export rendering.
 */
#include "render3d/render_options_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "attributes/colour_picker.h"
#include "core/alerts.h"
#include "core/layout_support.h"
#include "platform/framework/application.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/dialog.h"
#include "platform/framework/view_server.h"
#include "platform/framework/window.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_strings.h"
#include "render3d/display/conversion.h"
#include "render3d/display_dialogs.h"
#include "render3d/export/locations.h"
#include "render3d/renderer/lights.h"
#include "render3d/show3d.h"
#include "ui/dialogs/dialog_unit.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"

ORB_FW_DEFINE_CLASS(TShowRGBColorView, TView)
ORB_FW_DEFINE_CLASS(TRenderOptionsWindow, T3DWindow)
ORB_FW_DEFINE_CLASS(TExportRenderCommand, TCommand)

namespace {

// These identifiers have to agree with the view templates. They are looked up at run time, so a
// mismatch shows as a view that is not found, not as a compile error.
constexpr fw::IDType kMainView = fw::MakeID("VW01");
constexpr fw::IDType kRoot = fw::MakeID("root");
constexpr fw::IDType kPageIds[3] = {fw::MakeID("Gene"), fw::MakeID("Ligh"), fw::MakeID("Sun ")};
constexpr fw::IDType kAsk = fw::MakeID("VLRO"), kAntiAlias = fw::MakeID("AnAl"),
                     kLens = fw::MakeID("Lens"), kSize = fw::MakeID("RSiz"),
                     kUnit = fw::MakeID("RUni"), kResolution = fw::MakeID("Reso"),
                     kKeep = fw::MakeID("CoRa"), kWidth = fw::MakeID("MvZH"),
                     kHeight = fw::MakeID("MvZV"), kColourButton = fw::MakeID("SBGC"),
                     kSwatch = fw::MakeID("ShCo"), kUnit1 = fw::MakeID("Uni1"),
                     kUnit2 = fw::MakeID("Uni2");
constexpr fw::IDType kAmbient = fw::MakeID("AmLi"), kAmbientText = fw::MakeID("ALNT"),
                     kLight = fw::MakeID("LiSe"), kLightText = fw::MakeID("LSNT"),
                     kSecond = fw::MakeID("MaSi"), kNatural = fw::MakeID("NaLi"),
                     kArtificial = fw::MakeID("ArLi"), kMaterials = fw::MakeID("Mate"),
                     kTransparency = fw::MakeID("CaTa"), kReflections = fw::MakeID("CaRe");
constexpr fw::IDType kSunMode = fw::MakeID("SPRC"), kAltitude = fw::MakeID("Alti"),
                     kAzimuth = fw::MakeID("Azim"), kMonth = fw::MakeID("Mont"),
                     kDay = fw::MakeID("Day "), kHour = fw::MakeID("Hour"),
                     kMinute = fw::MakeID("Minu"), kPm = fw::MakeID("AMPM"),
                     kDaylight = fw::MakeID("DLST"), kLocation = fw::MakeID("Loca");
constexpr fw::IDType kCancel = fw::MakeID("cncl");
constexpr std::int16_t kUnitNames = 1012;
constexpr std::int16_t kMessageList = 162;
constexpr std::int16_t kSunBelowHorizon = 120;
// Items 1 to 4 of the location menu are three commands and a divider, so place 1 is item 5.
constexpr std::int16_t kFirstLocationItem = 5;

// Just one page's controls exist at a time, so callers ask before they touch a field.
bool Has(TMyDialView& v, fw::IDType id) { return v.FindSubviewById(id) != nullptr; }

// The number as typed in the field (its text), before the field takes it.
std::int32_t TypedNumber(TMyDialView& v, fw::IDType id) {
  // The conversion stops at the first character that is no digit: "72 dpi" gives 72. Text without
  // a leading number, empty text included, falls back on the field's own value.
  tb::Str255 text;
  v.GetFieldTextById(id, text);
  const std::string s = text.Str();
  char* end = nullptr;
  const long n = std::strtol(s.c_str(), &end, 10);
  return end != s.c_str() ? static_cast<std::int32_t>(n) : v.GetNumberById(id);
}

void SetReal(TMyDialView& v, fw::IDType id, double value, std::int16_t decimals = 2) {
  if (Has(v, id)) v.SetFormatRealById(id, value, tb::Str255(), decimals);
}

// Null when the view is missing and also when it is not a popup.
fw::TPopup* Popup(TMyDialView& v, fw::IDType id) {
  return dynamic_cast<fw::TPopup*>(v.FindSubviewById(id));
}

// Callers pass the setting's present value as `fallback`, so a missing popup leaves the setting as
// it was.
std::int16_t PopupItem(TMyDialView& v, fw::IDType id, std::int16_t fallback) {
  fw::TPopup* p = Popup(v, id);
  return p ? p->GetCurrentItem() : fallback;
}

void SetPopupItem(TMyDialView& v, fw::IDType id, std::int16_t item) {
  if (fw::TPopup* p = Popup(v, id)) p->SetCurrentItem(item, true);
}

// The first byte is the length, cut to 31 so that a bad length cannot read far past the name.
std::string NameOf(const std::uint8_t* pascal) {
  return std::string(reinterpret_cast<const char*>(pascal + 1), std::min<int>(pascal[0], 31));
}

// Writes 34 bytes in total, so the target must hold that many. Clearing them first leaves no rest
// of a longer earlier name behind the new one.
void StoreName(std::uint8_t* pascal, const std::string& name) {
  const std::size_t n = std::min<std::size_t>(name.size(), 31);
  std::memset(pascal, 0, 34);
  pascal[0] = std::uint8_t(n);
  std::memcpy(pascal + 1, name.data(), n);
}

// The page shown last, for the next opening.
std::int16_t& LastPage() {
  // Shared by all windows of this kind and kept until the program ends; callers assign through the
  // reference.
  static std::int16_t page = 1;
  return page;
}

}  // namespace

// ---- Conversions ------------------------------------------------------------------

std::int16_t AmbientShown(std::int16_t ambient) {
  // The shown scale runs the other way: stored 0 shows 100, 64 shows 50 and 128 shows 0.
  return static_cast<std::int16_t>(100 - std::lround(ambient / 128.0 * 100.0));
}

// The inverse of AmbientShown, rounded: 33 shown is stored as 86, which shows as 33 again.
std::int16_t AmbientRead(std::int32_t shown) {
  return static_cast<std::int16_t>(std::lround((100 - shown) / 100.0 * 128.0));
}

// February has 28 days in any year; a month outside 1 to 12 gives 0.
std::int16_t DaysInMonth(std::int16_t month) {
  switch (month) {
    case 2:
      return 28;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    default:
      return month >= 1 && month <= 12 ? 31 : 0;
  }
}

// Adds the full months before this one: 1 March is 31 + 28 + 1 = 60.
std::int16_t DayOfYear(std::int16_t month, std::int16_t day) {
  std::int16_t total = day;
  for (std::int16_t m = 1; m < month && m <= 12; ++m) total = std::int16_t(total + DaysInMonth(m));
  return total;
}

std::int16_t ClampMonth(std::int32_t month) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(month, 1, 12));
}
// The month is limited first because DaysInMonth would give 0 for a bad one, and std::clamp needs
// its upper bound not below the lower. Day 31 in month 4 becomes 30.
std::int16_t ClampDay(std::int16_t month, std::int32_t day) {
  return static_cast<std::int16_t>(
      std::clamp<std::int32_t>(day, 1, DaysInMonth(ClampMonth(month))));
}
// Hours of a 12-hour clock, so the lowest is 1; the PM box supplies the other half of the day.
std::int16_t ClampHour(std::int32_t hour) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(hour, 1, 12));
}
std::int16_t ClampMinute(std::int32_t minute) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(minute, 0, 59));
}

// Sizes are kept in points: multiply by the factor to store, divide by it to show. Unit 2 is 72 /
// 2.54, about 28.35 points, so 10 of them are about 283.5. An unknown unit counts as points.
double SizeUnitFactor(std::int16_t unit) {
  // Points per unit, in the order of the unit names of string list 1012.
  static constexpr double kFactors[10] = {72 / 25.4,      72 / 2.54, 720 / 25.4, 72 / 0.0254,
                                          72000 / 0.0254, 72.0,      864.0,      2592.0,
                                          4561920.0,      1.0};
  return unit >= 1 && unit <= 10 ? kFactors[unit - 1] : 1.0;
}

// Leaves both sizes alone and answers false for other choices, so it can be called without testing
// the choice first. Choice 4 gives 640 by 480.
bool PresetPictureSize(std::int16_t choice, double& width, double& height) {
  // The preset sizes (pixels, width by height) of size choices 3 to 6.
  static constexpr double kSizes[4][2] = {{320, 240}, {640, 480}, {800, 600}, {1024, 768}};
  if (choice < 3 || choice > 6) return false;
  width = kSizes[choice - 3][0];
  height = kSizes[choice - 3][1];
  return true;
}

// ---- The colour swatch ------------------------------------------------------------

void TShowRGBColorView::Draw(const fw::VRect& area) {
  (void)area;
  const fw::VRect e = GetExtent();
  const tb::Rect r{std::int16_t(e.top), std::int16_t(e.left), std::int16_t(e.bottom),
                   std::int16_t(e.right)};
  tb::RGBForeColor(&colour);
  tb::PaintRect(&r);
  // The frame is black whatever the swatch's colour, and black stays set as the port's foreground
  // afterwards.
  tb::ForeColor(tb::blackColor);
  tb::FrameRect(&r);
}

// ---- The window --------------------------------------------------------------------

TRenderOptionsWindow::~TRenderOptionsWindow() = default;

// Null when the main view is missing or of another class, which the callers test.
TMyDialView* TRenderOptionsWindow::Main() const {
  return dynamic_cast<TMyDialView*>(
      const_cast<TRenderOptionsWindow*>(this)->FindSubviewById(kMainView));
}

// Either lookup may find nothing; SetPage tests these pointers before using them.
void TRenderOptionsWindow::DoPostCreate() {
  T3DWindow::DoPostCreate();
  root = FindSubviewById(kRoot);
  for (int i = 0; i < 3; ++i) pageButtons[i] = FindSubviewById(kPageIds[i]);
}

// Page 0 means that no page has been made yet, so later activations keep the current one.
void TRenderOptionsWindow::ChangeActivation(bool entering) {
  T3DWindow::ChangeActivation(entering);
  if (entering && page == 0) SetPage(LastPage());
}

// Answers false and leaves both sizes unchanged when there is no display or it has no view.
bool TRenderOptionsWindow::WindowPictureSize(double& width, double& height) const {
  if (!display || !display->view) return false;
  const fw::VRect e = display->view->GetExtent();
  width = double(e.right - e.left);
  height = double(e.bottom - e.top);
  return true;
}

// Without a display the members keep what they had.
void TRenderOptionsWindow::LoadSettings() {
  if (!display) return;
  TShow3D& d = *display;
  askBeforeRendering = gAskRenderOptions ? 1 : 0;
  // The display stores 4 for what the menu has as item 3; other values equal their item number.
  // ApplyRenderOptions maps 3 back to 4.
  antiAliasingChoice = d.antiAliasing == 4 ? 3 : d.antiAliasing;
  lens = d.lens;
  sizeChoice = d.renderSizeKind;
  sizeUnit = d.renderSizeUnit;
  resolution = d.resolution;
  background = d.backgroundColour;
  keepProportions = d.keepProportions;
  pictureHeight = d.renderHeight;
  pictureWidth = d.renderWidth;
  // Choice 2 means the size of the view's window, so the present extent replaces the stored size.
  if (sizeChoice == 2) WindowPictureSize(pictureWidth, pictureHeight);
  materials = d.useMaterials;
  ambientLight = d.ambientLight;
  lightSetting = d.brightness;
  secondLightValue = d.lightRasterBudget;
  lightFlags[0] = d.naturalLight;
  lightFlags[1] = d.artificialLights;
  materialEffects[0] = d.computeTransparency;
  materialEffects[1] = d.computeReflections;
  sunPositionMode = d.sunPositionMode;
  sunAltitude = float(d.sunAltitude);
  sunAzimuth = float(d.sunAzimuth);
  longitude = d.longitude;
  latitude = d.latitude;
  timeZone = d.timeZone;
  daylightSaving = std::uint8_t(d.daylightSaving != 0);
  locationName = NameOf(d.locationName);
  month = d.month;
  day = d.day;
  timeOfDay = d.hour;
}

void SetRenderOptionsScene(TRenderOptionsWindow& window, TShow3D& display) {
  // The display has to be set first, as LoadSettings returns at once without one.
  window.display = &display;
  window.LoadSettings();
}

// Stores the window's copy and answers whether a compared setting differs. The size unit, the
// proportions box, the time zone and the ask flag are stored without counting as a change.
bool ApplyRenderOptions(TRenderOptionsWindow& w) {
  if (!w.display) return false;
  TShow3D& d = *w.display;
  bool changed = false;
  // The settings block is packed: its fields are read and written by value.
#define ORB_STORE(field, value)                                  \
  do {                                                           \
    const auto stored_ = static_cast<decltype(+d.field)>(value); \
    if (!(+d.field == stored_)) changed = true;                  \
    d.field = stored_;                                           \
  } while (false)
  // ORB_STORE compares in the promoted type that the unary plus gives, so a byte field is compared
  // as an int. The plus also makes a value of the field, since a reference cannot bind to a packed
  // member.
  ORB_STORE(antiAliasing, w.antiAliasingChoice == 3 ? 4 : w.antiAliasingChoice);
  ORB_STORE(lens, w.lens);
  ORB_STORE(renderSizeKind, w.sizeChoice);
  d.renderSizeUnit = w.sizeUnit;
  ORB_STORE(resolution, w.resolution);
  if (!(d.backgroundColour == w.background)) changed = true;
  d.backgroundColour = w.background;
  d.keepProportions = w.keepProportions;
  // The size counts as a change only when it is the user's own. With the other choices it follows
  // from the choice, which is compared above.
  if (w.sizeChoice == 1) {
    ORB_STORE(renderHeight, w.pictureHeight);
    ORB_STORE(renderWidth, w.pictureWidth);
  } else {
    d.renderHeight = w.pictureHeight;
    d.renderWidth = w.pictureWidth;
  }
  ORB_STORE(ambientLight, w.ambientLight);
  ORB_STORE(brightness, w.lightSetting);
  ORB_STORE(lightRasterBudget, w.secondLightValue);
  ORB_STORE(naturalLight, w.lightFlags[0]);
  ORB_STORE(artificialLights, w.lightFlags[1]);
  ORB_STORE(useMaterials, w.materials);
  ORB_STORE(computeTransparency, w.materialEffects[0]);
  ORB_STORE(computeReflections, w.materialEffects[1]);
  ORB_STORE(sunPositionMode, w.sunPositionMode);
  ORB_STORE(longitude, w.longitude);
  ORB_STORE(latitude, w.latitude);
  d.timeZone = w.timeZone;
  ORB_STORE(daylightSaving, w.daylightSaving);
  // The old name must be compared before StoreName overwrites it.
  if (NameOf(d.locationName) != w.locationName) changed = true;
  StoreName(d.locationName, w.locationName);
  ORB_STORE(month, w.month);
  ORB_STORE(day, w.day);
  ORB_STORE(hour, w.timeOfDay);
#undef ORB_STORE
  gAskRenderOptions = w.askBeforeRendering;
  // Tested before SetSunAngles gets the new angles. Both sides are float because LoadSettings
  // narrowed the angles to float; against the unrounded values, rounding alone could look like a
  // change.
  if (float(+d.sunAltitude) != w.sunAltitude || float(+d.sunAzimuth) != w.sunAzimuth)
    ReleaseLightRecords(d);
  SetSunAngles(d, w.sunAltitude, w.sunAzimuth);
  return changed;
}

// Switches pages in a fixed order: read the old page's controls, destroy it, create the new one,
// fill it. Reading later would lose what the user typed. The current page and numbers outside 1 to
// 3 are ignored.
void TRenderOptionsWindow::SetPage(std::int16_t newPage) {
  if (newPage < 1 || newPage > 3 || newPage == page) return;
  TMyDialView* main = Main();
  if (!main) return;
  for (int i = 0; i < 3; ++i)
    if (pageButtons[i]) main->SetControlValueById(kPageIds[i], i + 1 == newPage ? 1 : 0);
  if (pageView) {
    // If the main view cannot become the target, the old page stays in place and is not read.
    if (!SetTarget(main)) return;
    ReadPage();
    fw::TView* old = pageView;
    // Cleared before the view is taken down, so code reached during Unlink or Free does not find
    // the dying page here.
    pageView = nullptr;
    old->Unlink();
    old->Free();
  }
  // Set before the template is loaded and filled, as both go by this number.
  page = newPage;
  LastPage() = page;
  if (root) {
    pageView = fw::CreateViewsFromTemplate(tb::ResID(kRenderOptionsPageBase + page), root);
    root->ForceRedraw();
  }
  FillPage();
  if (page == 1 && Has(*main, kResolution)) main->FocusFieldById(kResolution);
  if (page == 2 && Has(*main, kLightText)) main->FocusFieldById(kLightText);
  if (page == 3) {
    // In mode 1 the sun's angles are typed, so the altitude gets the focus; in the other mode they
    // are computed, and the date comes first.
    const fw::IDType first = sunPositionMode == 1 ? kAltitude : kMonth;
    if (Has(*main, first)) main->FocusFieldById(first);
  }
}

// Carries the window's copy into the controls of the current page. Before the first page exists,
// `page` is 0 and nothing is filled.
void TRenderOptionsWindow::FillPage() {
  TMyDialView* main = Main();
  if (!main) return;
  switch (page) {
    case 1: {
      main->SetCheckById(kAsk, askBeforeRendering != 0);
      SetPopupItem(*main, kAntiAlias, antiAliasingChoice);
      // The lens is kept in tenths: 350 shows as 35.0.
      SetReal(*main, kLens, lens / 10.0, 1);
      SetPopupItem(*main, kSize, sizeChoice);
      SetPopupItem(*main, kUnit, sizeUnit);
      if (Has(*main, kResolution)) main->SetNumberById(kResolution, resolution);
      main->SetCheckById(kKeep, keepProportions != 0);
      const double f = SizeUnitFactor(sizeUnit);
      // While this is set HandlePictureEvent ignores events. Otherwise a size written here could
      // pass for one typed by the user and turn the choice to 1.
      editingSize_ = true;
      SetReal(*main, kWidth, pictureWidth / f);
      SetReal(*main, kHeight, pictureHeight / f);
      editingSize_ = false;
      tb::Str255 unitName;
      tb::GetIndString(unitName, kUnitNames, sizeUnit);
      if (Has(*main, kUnit1)) main->SetTextById(kUnit1, unitName);
      if (Has(*main, kUnit2)) main->SetTextById(kUnit2, unitName);
      SetPickedColour(dynamic_cast<TVRELColorPicker*>(main->FindSubviewById(kColourButton)),
                      background, true);
      if (auto* swatch = dynamic_cast<TShowRGBColorView*>(main->FindSubviewById(kSwatch))) {
        swatch->colour = background;
        swatch->ForceRedraw();
      }
      break;
    }
    case 2:
      // Kept as 50 to 150 but shown as 0 to 100: a stored 100 shows 50.
      lightSetting = std::clamp<std::int32_t>(lightSetting, 50, 150);
      if (Has(*main, kAmbientText)) main->SetNumberById(kAmbientText, AmbientShown(ambientLight));
      if (Has(*main, kAmbient)) main->SetControlValueById(kAmbient, AmbientShown(ambientLight));
      if (Has(*main, kLightText)) main->SetNumberById(kLightText, lightSetting - 50);
      if (Has(*main, kLight)) main->SetControlValueById(kLight, lightSetting - 50);
      if (Has(*main, kSecond)) main->SetNumberById(kSecond, secondLightValue);
      main->SetCheckById(kNatural, lightFlags[0] != 0);
      main->SetCheckById(kArtificial, lightFlags[1] != 0);
      main->SetCheckById(kMaterials, materials != 0);
      main->SetCheckById(kTransparency, materialEffects[0] != 0);
      main->SetCheckById(kReflections, materialEffects[1] != 0);
      // Transparency and reflections can be changed only with materials on; dimming them leaves
      // their values as they are.
      main->SetDimmedById(kTransparency, materials == 0);
      main->SetDimmedById(kReflections, materials == 0);
      break;
    case 3: {
      SetPopupItem(*main, kSunMode, sunPositionMode);
      SetReal(*main, kAltitude, sunAltitude);
      SetReal(*main, kAzimuth, sunAzimuth);
      if (Has(*main, kMonth)) main->SetNumberById(kMonth, month);
      if (Has(*main, kDay)) main->SetNumberById(kDay, day);
      std::int16_t hours = 0, minutes = 0;
      SplitDecimalHours(timeOfDay, hours, minutes);
      // Turns 24 hours into 12 and a PM box: 0 shows as 12 without PM, 12 as 12 PM, 15 as 3 PM.
      const bool pm = hours >= 12;
      const std::int16_t shownHour = std::int16_t(hours % 12 == 0 ? 12 : hours % 12);
      if (Has(*main, kHour)) main->SetNumberById(kHour, shownHour);
      if (Has(*main, kMinute)) main->SetNumberById(kMinute, minutes);
      main->SetCheckById(kPm, pm);
      main->SetCheckById(kDaylight, daylightSaving != 0);
      if (fw::TPopup* places = Popup(*main, kLocation)) {
        // Rebuilt on each fill, since the location dialogs may have changed the list. The commands
        // and divider here must stay four to fit kFirstLocationItem.
        std::vector<std::string> items = {"Add Location...", "Edit Location...",
                                          "Delete Locations...", "-"};
        for (const LocationEntry& e : LocationList()) items.push_back(LocationName(e));
        places->SetItems(items);
        // Places count from 1, so place 3 is item 7. A name that is not found selects the first
        // place item.
        const std::int16_t found = FindLocationByName(locationName);
        const std::int16_t item =
            std::int16_t(found > 0 ? found + kFirstLocationItem - 1 : kFirstLocationItem);
        places->SetCurrentItem(item, true);
        places->EnableItem(2, CanEditLocations(item));
      }
      // With the sun set by place and time its angles are results and are dimmed; otherwise the
      // date, time and place fields are.
      const bool byPlace = sunPositionMode == 2;
      main->SetDimmedById(kAltitude, byPlace);
      main->SetDimmedById(kAzimuth, byPlace);
      for (fw::IDType id : {kMonth, kDay, kHour, kMinute, kPm, kDaylight, kLocation})
        main->SetDimmedById(id, !byPlace);
      break;
    }
    default:
      break;
  }
}

// Carries the current page's controls back into the window's copy. It has to run before the page
// is destroyed and before the settings are applied, or the last entries are lost.
void TRenderOptionsWindow::ReadPage() {
  TMyDialView* main = Main();
  if (!main) return;
  switch (page) {
    case 1: {
      askBeforeRendering = main->GetCheckById(kAsk) ? 1 : 0;
      antiAliasingChoice = PopupItem(*main, kAntiAlias, antiAliasingChoice);
      if (Has(*main, kLens)) lens = main->GetFormatRealById(kLens) * 10.0;
      sizeChoice = PopupItem(*main, kSize, sizeChoice);
      // Reads the text itself, as the field may not have taken over the typed number yet.
      if (Has(*main, kResolution)) resolution = std::int16_t(TypedNumber(*main, kResolution));
      keepProportions = main->GetCheckById(kKeep) ? 1 : 0;
      // The size fields are read in the unit kept in `sizeUnit`, not the one the popup shows,
      // because they still hold numbers in the kept unit while a unit change is handled.
      const double f = SizeUnitFactor(sizeUnit);
      if (Has(*main, kWidth)) pictureWidth = main->GetFormatRealById(kWidth) * f;
      if (Has(*main, kHeight)) pictureHeight = main->GetFormatRealById(kHeight) * f;
      if (auto* picker = dynamic_cast<TVRELColorPicker*>(main->FindSubviewById(kColourButton)))
        background = ColorPickerResult(picker);
      break;
    }
    case 2:
      if (Has(*main, kAmbientText)) ambientLight = AmbientRead(TypedNumber(*main, kAmbientText));
      if (Has(*main, kLightText)) lightSetting = TypedNumber(*main, kLightText) + 50;
      if (Has(*main, kSecond)) secondLightValue = TypedNumber(*main, kSecond);
      lightFlags[0] = main->GetCheckById(kNatural) ? 1 : 0;
      lightFlags[1] = main->GetCheckById(kArtificial) ? 1 : 0;
      materials = main->GetCheckById(kMaterials) ? 1 : 0;
      materialEffects[0] = main->GetCheckById(kTransparency) ? 1 : 0;
      materialEffects[1] = main->GetCheckById(kReflections) ? 1 : 0;
      break;
    case 3:
      // Id 0 stands for no control: the fields are read, but no angles are computed and no field
      // is rewritten.
      HandleSunEvent(0);
      break;
    default:
      break;
  }
}

// Works out the sun's altitude and azimuth from the kept place, date and time, and puts the
// direction into the display as well.
void TRenderOptionsWindow::UpdateSunFromPlace() {
  if (!display) return;
  double direction[3];
  SunPositionForLocation(longitude, timeZone, latitude, DayOfYear(month, day), timeOfDay,
                         daylightSaving ? 1.0 : 0.0, direction);
  std::copy(direction, direction + 3, display->sunDirection);
  double angle = 0, elevation = 0;
  DirectionToAngles(angle, elevation, direction[0], direction[1], direction[2]);
  // The angle is mirrored and shifted by half a turn: 0 becomes 180 and 90 stays 90.
  sunAzimuth = float(180.0 - angle);
  sunAltitude = float(elevation);
}

// Reads the whole sun page whichever control changed, then handles the location menu, recomputes
// the sun and rewrites the fields. `typing` spares the field the user is in, so a limited value
// does not replace a half-typed one.
void TRenderOptionsWindow::HandleSunEvent(fw::IDType id, bool typing) {
  TMyDialView* main = Main();
  if (!main) return;
  const std::int16_t oldMode = sunPositionMode;
  sunPositionMode = PopupItem(*main, kSunMode, sunPositionMode);
  if (Has(*main, kAltitude)) sunAltitude = float(main->GetFormatRealById(kAltitude));
  if (Has(*main, kAzimuth)) sunAzimuth = float(main->GetFormatRealById(kAzimuth));
  if (Has(*main, kMonth)) month = ClampMonth(TypedNumber(*main, kMonth));
  // Uses the month just read, so changing month 3 to 4 turns day 31 into 30.
  if (Has(*main, kDay)) day = ClampDay(month, TypedNumber(*main, kDay));
  std::int16_t hour = Has(*main, kHour) ? ClampHour(TypedNumber(*main, kHour)) : 12;
  std::int16_t minute = Has(*main, kMinute) ? ClampMinute(TypedNumber(*main, kMinute)) : 0;
  const bool pm = main->GetCheckById(kPm);
  // Time is kept as decimal hours, which FillPage splits again for display.
  timeOfDay = float(DecimalHoursOfTime(hour, minute, 0, pm));
  daylightSaving = main->GetCheckById(kDaylight) ? 1 : 0;
  if (id == kLocation) {
    if (fw::TPopup* places = Popup(*main, kLocation)) {
      // Items 1 to 3 open dialogs that may change the list. Afterwards the place is looked up
      // again by the kept name, and the first place is taken if that name is gone.
      const std::int16_t item = places->GetCurrentItem();
      if (item == 1) AddLocationByDialog();
      if (item == 2) EditLocationByDialog(locationName);
      if (item == 3) DeleteLocationsByDialog();
      LocationEntry chosen;
      std::int16_t index = item >= kFirstLocationItem ? std::int16_t(item - kFirstLocationItem + 1)
                                                      : FindLocationByName(locationName);
      if (index < 1) index = 1;
      // With an empty list even index 1 fails this test, and the kept place stays as it is.
      if (index <= std::int16_t(LocationList().size())) {
        ::GetLocation(index, chosen);
        locationName = LocationName(chosen).substr(0, 32);
        locationValue = index;
        longitude = float(chosen.longitude);
        latitude = float(chosen.latitude);
        timeZone = float(chosen.timeZone);
      }
    }
  }
  // Done before the fields are rewritten, so that they show the new angles.
  if (sunPositionMode == 2 && id != 0) UpdateSunFromPlace();
  if (id == 0) return;
  // The fields show the values as kept, except the one being typed into.
  auto shows = [&](fw::IDType field) { return Has(*main, field) && !(typing && field == id); };
  if (shows(kMonth)) main->SetNumberById(kMonth, month);
  if (shows(kDay)) main->SetNumberById(kDay, day);
  if (shows(kHour)) main->SetNumberById(kHour, hour);
  if (shows(kMinute)) main->SetNumberById(kMinute, minute);
  if (shows(kAltitude)) SetReal(*main, kAltitude, sunAltitude);
  if (shows(kAzimuth)) SetReal(*main, kAzimuth, sunAzimuth);
  // A change of mode alters which fields are dimmed, and a location command may alter the menu;
  // both need the full refill.
  if (oldMode != sunPositionMode || id == kLocation) FillPage();
}

// Keeps size choice, unit, proportions and colour in step on the first page. The widths and
// heights in the members are points; `f` converts to and from the shown unit.
void TRenderOptionsWindow::HandlePictureEvent(fw::IDType id, fw::EventNumber eventNumber) {
  TMyDialView* main = Main();
  if (!main || editingSize_) return;
  const double f = SizeUnitFactor(sizeUnit);
  if (id == kSize) {
    sizeChoice = PopupItem(*main, kSize, sizeChoice);
    // These two calls write the size only for their own choices, so choice 1 keeps the size as it
    // stands.
    if (sizeChoice == 2) WindowPictureSize(pictureWidth, pictureHeight);
    PresetPictureSize(sizeChoice, pictureWidth, pictureHeight);
    if (sizeChoice != 1) {
      editingSize_ = true;
      SetReal(*main, kWidth, pictureWidth / f);
      SetReal(*main, kHeight, pictureHeight / f);
      editingSize_ = false;
    }
  } else if (id == kUnit) {
    // The order matters: read the size in the old unit, change the unit, show it in the new one. 1
    // in unit 6 is read as 72 points and then shows as 25.4 in unit 1.
    ReadPage();
    sizeUnit = PopupItem(*main, kUnit, sizeUnit);
    FillPage();
  } else if (id == kKeep) {
    keepProportions = main->GetCheckById(kKeep) ? 1 : 0;
    // Switching the box on takes the sizes now shown as the proportions to keep.
    if (keepProportions) {
      pictureWidth = main->GetFormatRealById(kWidth) * f;
      pictureHeight = main->GetFormatRealById(kHeight) * f;
    }
  } else if (id == kColourButton) {
    if (auto* picker = dynamic_cast<TVRELColorPicker*>(main->FindSubviewById(kColourButton))) {
      background = ColorPickerResult(picker);
      if (auto* swatch = dynamic_cast<TShowRGBColorView*>(main->FindSubviewById(kSwatch))) {
        swatch->colour = background;
        swatch->ForceRedraw();
      }
    }
  } else if ((eventNumber == fw::mTextMayHaveChanged || eventNumber == fw::mNumberKey) &&
             (id == kWidth || id == kHeight || id == kLens || id == kResolution)) {
    // A typed size is a size of its own; with the proportions kept the
    // other side follows.
    sizeChoice = 1;
    SetPopupItem(*main, kSize, 1);
    if (id != kWidth && id != kHeight) return;
    const double width = main->GetFormatRealById(kWidth) * f;
    const double height = main->GetFormatRealById(kHeight) * f;
    // Both old sizes must be positive, because they serve as divisors for the ratio.
    if (keepProportions && pictureWidth > 0 && pictureHeight > 0) {
      editingSize_ = true;
      if (id == kWidth) {
        // From 640 by 480, a typed width of 320 gives a height of 240.
        const double h = width * pictureHeight / pictureWidth;
        SetReal(*main, kHeight, h / f);
        // The unrounded height is kept, not the two decimals shown, so the proportions do not
        // drift over many edits.
        pictureHeight = h;
        pictureWidth = width;
      } else {
        const double w = height * pictureWidth / pictureHeight;
        SetReal(*main, kWidth, w / f);
        pictureWidth = w;
        pictureHeight = height;
      }
      editingSize_ = false;
    } else {
      pictureWidth = width;
      pictureHeight = height;
    }
  }
}

// True keeps the dialog open. The sun page's fields are read first if it is showing; from another
// page the angles kept earlier are tested.
bool TRenderOptionsWindow::RefusesDismissal() {
  if (page == 3) HandleSunEvent(0);
  if (sunAltitude > 0) return false;
  // The sun at or below the horizon: the sun page instead of closing.
  tb::Str255 message;
  tb::GetIndString(message, kMessageList, kSunBelowHorizon);
  AlertOk(message);
  // Withdraws the dismissal already under way, so that the dialog can be run again.
  if (fw::TDialogBehavior* dialog = fw::FindDialogBehavior(this)) dialog->ResetDismissal();
  SetPage(3);
  return true;
}

// Sorts events by the control they come from. Page buttons are tested first and work on any page;
// the handler then returns, since the page the later tests ask about has been replaced.
void TRenderOptionsWindow::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                          const tb::EventRecord* event) {
  T3DWindow::RespondToEvent(eventNumber, source, event);
  if (IsSkippedDialogEvent(eventNumber)) return;
  TMyDialView* main = Main();
  auto* view = dynamic_cast<fw::TView*>(source);
  if (!main || !view) return;
  const fw::IDType id = view->GetIdentifier();
  for (std::int16_t i = 0; i < 3; ++i) {
    if (id == kPageIds[i]) {
      SetPage(std::int16_t(i + 1));
      return;
    }
  }
  if (page == 1) HandlePictureEvent(id, eventNumber);
  if (page == 2) {
    if (id == kMaterials) {
      materials = main->GetCheckById(kMaterials) ? 1 : 0;
      main->SetDimmedById(kTransparency, materials == 0);
      main->SetDimmedById(kReflections, materials == 0);
    } else if (id == kAmbient) {
      // ReadPage reads the text field and not the slider, so without this copy a moved slider
      // would have no effect.
      main->SetNumberById(kAmbientText, main->GetControlValueById(kAmbient));
    } else if (id == kLight) {
      main->SetNumberById(kLightText, main->GetControlValueById(kLight));
    }
  }
  if (page == 3 &&
      (id == kSunMode || id == kAltitude || id == kAzimuth || id == kMonth || id == kDay ||
       id == kHour || id == kMinute || id == kPm || id == kDaylight || id == kLocation))
    HandleSunEvent(id, eventNumber == fw::mNumberKey);
}

// ---- The export command ----------------------------------------------------------

void InitExportRenderCommand(TExportRenderCommand& command, ExportRecord* exportTarget,
                             fw::TView* view, TShow3D* display) {
  command.exportTarget = exportTarget;
  command.view = view;
  command.display = display;
  command.Configure(fw::cNoCommand, fw::GetApplication(), false, false, nullptr);
}

// Starts the export rendering through a redraw of the view. The target and the render mode must be
// in place before the redraw is requested; the options question is off around that call and its
// former setting comes back afterwards.
void TExportRenderCommand::PerformAction() {
  if (!exportTarget || !display) return;
  if (view) view->Focus();
  display->pendingExport = exportTarget;
  const std::int16_t ask = gAskRenderOptions;
  gAskRenderOptions = 0;
  display->renderMode = 3;
  if (view) view->ForceRedraw();
  gAskRenderOptions = ask;
}

// ---- The maker -------------------------------------------------------------------

namespace {

// The runner's view of the window.
class WindowDialog : public TRenderOptionsDialog {
 public:
  // Adapts a window to the dialog interface. The object is made with new and ends itself in Close,
  // so it must not live on the stack.
  explicit WindowDialog(fw::TWindow* window) : window_(window) {}
  ~WindowDialog() override = default;
  void SetRenderOptionsScene(TShow3D& display, std::int16_t panel) override {
    if (auto* w = Window()) {
      ::SetRenderOptionsScene(*w, display);
      // Merely notes the page, with 1 for a number out of range; the page itself is made on
      // activation or in PoseModally.
      LastPage() = panel >= 1 && panel <= 3 ? panel : 1;
    }
  }
  void DimExportButton() override {
    if (auto* w = Window())
      if (fw::TView* b = w->FindSubviewById(kExportItem)) b->DimState(true, false);
  }
  fw::IDType PoseModally() override {
    auto* w = Window();
    if (!w) return kCancel;
    // Activation may have opened a page already; this covers the case where it has not.
    if (w->page == 0) w->SetPage(LastPage());
    // An OK that the window refuses runs the dialog again, while other items, Cancel included, end
    // it without that test.
    for (;;) {
      const fw::IDType item = RunModalDialogView(w);
      if (item != fw::kOkItem || !w->RefusesDismissal()) return item;
    }
  }
  void FillRenderOptions() override {
    if (auto* w = Window()) w->ReadPage();
  }
  bool ApplyRenderOptions() override {
    auto* w = Window();
    // The leading :: reaches the free function, which this member of the same name hides. Without
    // a window the answer is false, meaning no change.
    return w && ::ApplyRenderOptions(*w);
  }
  std::int16_t CurrentPanel() const override { return LastPage(); }
  // Closes the window and releases the dialog.
  void Close() override {
    if (window_) {
      fw::TWindow* w = window_;
      // Cleared before the window closes, so that calls arriving meanwhile find no window.
      window_ = nullptr;
      w->Close();
    }
    // The caller's pointer is dead after this call.
    delete this;
  }

 private:
  TRenderOptionsWindow* Window() const { return dynamic_cast<TRenderOptionsWindow*>(window_); }
  fw::TWindow* window_;
};

}  // namespace

// Meant to run once at start-up: it prepares the class records before it installs the maker that
// builds the window from its template.
void InstallRenderOptionsWindow() {
  TShowRGBColorView::ClassRecord();
  InitColourPickerClasses();
  TRenderOptionsWindow::ClassRecord();
  TExportRenderCommand::ClassRecord();
  SetRenderOptionsDialogMaker([]() -> TRenderOptionsDialog* {
    fw::TWindow* window = fw::NewWindowFromTemplate(kRenderOptionsView);
    if (!window) return nullptr;
    return new WindowDialog(window);
  });
  RenderExportServices& services = DisplayExportServices();
  // Services already set by other code are kept; only the empty ones are filled.
  if (!services.hasCurrentDocument) {
    services.hasCurrentDocument = [] {
      const fw::TApplication* app = fw::GetApplication();
      return app && app->GetFrontDocument() != nullptr;
    };
  }
  if (!services.invalidateViewWindow) {
    services.invalidateViewWindow = [](TShow3D& display) {
      if (display.view) display.view->ForceRedraw();
    };
  }
  if (!services.postExportRender) {
    services.postExportRender = [](TShow3D& display) {
      auto* command = new TExportRenderCommand();
      // The command takes the display's pending target at this moment, and PerformAction puts it
      // back on the display when it runs.
      InitExportRenderCommand(*command, display.pendingExport, display.view, &display);
      if (fw::TApplication* app = fw::GetApplication()) {
        app->PostCommand(command);
      } else {
        // With no application to queue the command, it is run on the spot and freed here.
        command->PerformAction();
        command->Free();
      }
    };
  }
}
