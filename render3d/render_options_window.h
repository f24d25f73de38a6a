// The render options window (view 2969): the 3D display's rendering
// settings on three pages (picture 1025, lighting 1026, sun 1027), copied
// in, edited page by page and stored back; the command that exports the
// rendering; and the colour swatch the window shows.
#pragma once

#include <cstdint>
#include <string>

#include "platform/framework/command.h"
#include "platform/framework/view.h"
#include "platform/quickdraw/qd_types.h"
#include "ui/look/windows.h"

class TShow3D;
struct ExportRecord;
class TMyDialView;

inline constexpr std::int16_t kRenderOptionsView = 2969;
inline constexpr std::int16_t kRenderOptionsPageBase = 1024;

// ---- The conversions of the window's fields ----------------------------------

// Ambient light 0..128 shown as a percentage of darkness and read back.
std::int16_t AmbientShown(std::int16_t ambient);
std::int16_t AmbientRead(std::int32_t shown);
// February 28, April, June, September and November 30, the others 31; 0
// outside 1..12. The day of the year counts the earlier months' days.
std::int16_t DaysInMonth(std::int16_t month);
std::int16_t DayOfYear(std::int16_t month, std::int16_t day);
// The typed values brought into their ranges.
std::int16_t ClampMonth(std::int32_t month);
std::int16_t ClampDay(std::int16_t month, std::int32_t day);
std::int16_t ClampHour(std::int32_t hour);
std::int16_t ClampMinute(std::int32_t minute);
// Points per size unit (string list 1012: mm, cm, dm, m, km, in, ft, yd,
// mi, pt); 1 outside.
double SizeUnitFactor(std::int16_t unit);
// The preset picture sizes of size choices 3 and up (width, height in
// points); false for other choices.
bool PresetPictureSize(std::int16_t choice, double& width, double& height);

// A view filled with one RGB colour.
class TShowRGBColorView : public fw::TView {
  ORB_FW_DECLARE_CLASS(TShowRGBColorView)
 public:
  tb::RGBColor colour{0, 0, 0};
  void Draw(const fw::VRect& area) override;
};

class TRenderOptionsWindow : public T3DWindow {
  ORB_FW_DECLARE_CLASS(TRenderOptionsWindow)
 public:
  TRenderOptionsWindow() = default;
  TRenderOptionsWindow(const TRenderOptionsWindow&) = delete;
  ~TRenderOptionsWindow() override;

  std::int16_t page = 0;  // 1 picture, 2 lighting, 3 sun; 0 before the first
  fw::TView* root = nullptr;
  fw::TView* pageView = nullptr;
  TShow3D* display = nullptr;
  std::uint8_t askBeforeRendering = 0;
  std::int16_t antiAliasingChoice = 1;
  double lens = 400.0;
  std::int16_t sizeChoice = 2;
  std::int16_t sizeUnit = 10;
  std::int16_t resolution = 72;
  tb::RGBColor background{0xFFFF, 0xFFFF, 0xFFFF};
  std::uint8_t keepProportions = 1;
  double pictureHeight = 200, pictureWidth = 320;
  std::uint8_t materials = 1;
  std::int16_t ambientLight = 64;
  std::int32_t lightSetting = 100;
  std::int32_t secondLightValue = 2000;
  std::uint8_t lightFlags[2] = {0, 1};
  std::uint8_t materialEffects[2] = {1, 1};
  std::int16_t sunPositionMode = 2;
  float sunAltitude = 0, sunAzimuth = 0;
  float longitude = 0, latitude = 0, timeZone = 0;
  std::uint8_t daylightSaving = 0;
  std::string locationName;
  std::int16_t locationValue = 0;
  std::int16_t month = 1, day = 1;
  float timeOfDay = 15.0f;
  fw::TView* pageButtons[3] = {};

  void DoPostCreate() override;
  void ChangeActivation(bool entering) override;
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;

  // The display's settings into the window's fields.
  void LoadSettings();
  // Shows page 1..3 (not the current one): the shown page is read back
  // first, the new one made from view 1024 + page and filled.
  void SetPage(std::int16_t newPage);
  void FillPage();
  void ReadPage();
  // The 3D window's size in points (width, height); false without one.
  bool WindowPictureSize(double& width, double& height) const;
  // After OK: with the sun at or below the horizon, alert 162/120, the
  // sun page shown and the dialog kept open (true).
  bool RefusesDismissal();
  // Recomputes the sun from the place and time (sun position mode 2).
  void UpdateSunFromPlace();

 private:
  TMyDialView* Main() const;
  void HandlePictureEvent(fw::IDType id, fw::EventNumber eventNumber);
  // typing: the event is a key typed into the field id, which is then
  // not written back, so that the next key adds to what was typed.
  void HandleSunEvent(fw::IDType id, bool typing = false);
  bool editingSize_ = false;
};

// Stores the display and loads the window from it.
void SetRenderOptionsScene(TRenderOptionsWindow& window, TShow3D& display);
// Stores the window's fields into the display; true when a setting that
// needs a new rendering changed. Without a display: nothing, false.
bool ApplyRenderOptions(TRenderOptionsWindow& window);

// Posted by the display to render the 3D window shaded with an export
// target pending.
class TExportRenderCommand : public fw::TCommand {
  ORB_FW_DECLARE_CLASS(TExportRenderCommand)
 public:
  ExportRecord* exportTarget = nullptr;
  fw::TView* view = nullptr;
  TShow3D* display = nullptr;
  void PerformAction() override;
};
void InitExportRenderCommand(TExportRenderCommand& command, ExportRecord* exportTarget,
                             fw::TView* view, TShow3D* display);

// Installs the window as the maker of the render options dialog and the
// export command as the display's export poster.
void InstallRenderOptionsWindow();
