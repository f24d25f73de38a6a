#include "render3d/export/locations.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/alerts.h"
#include "core/preferences.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_resources.h"
#include "platform/resources/resource_strings.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"
#include "ui/dialogs/name_dialogs.h"

namespace {

constexpr double kPi = 3.141592653589793;
std::vector<LocationEntry> gList;

int CompareNames(const LocationEntry& a, const LocationEntry& b) {
  const int n = std::memcmp(a.name, b.name, std::min(a.nameLength, b.nameLength));
  if (n != 0) return n < 0 ? -1 : 1;
  return a.nameLength < b.nameLength ? -1 : a.nameLength > b.nameLength ? 1 : 0;
}

LocationEntry MakeEntry(const std::string& name) {
  LocationEntry e;
  e.nameLength = std::uint8_t(std::min<std::size_t>(name.size(), 63));
  std::memcpy(e.name, name.data(), e.nameLength);
  return e;
}

// Binary search: the index (1-based) of an equal name, else where the key
// would go; an empty list answers 1.
std::size_t SearchPlace(const LocationEntry& key) {
  std::int32_t low = 1, high = std::int32_t(gList.size()), middle = 1;
  int last = -1;
  while (low <= high) {
    middle = (low + high) / 2;
    last = CompareNames(key, gList[std::size_t(middle - 1)]);
    if (last == 0) return std::size_t(middle);
    if (last < 0) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  if (gList.empty()) return 1;
  return std::size_t(last > 0 ? middle + 1 : middle);
}

void InsertSorted(const LocationEntry& e) {
  gList.insert(gList.begin() + std::ptrdiff_t(SearchPlace(e) - 1), e);
}

}  // namespace

std::string LocationName(const LocationEntry& e) {
  return std::string(e.name, std::min<std::size_t>(e.nameLength, 63));
}

std::vector<LocationEntry>& LocationList() { return gList; }

void InitLocations() {
  gList.clear();
  gList.reserve(15);
  LoadLocationsFromMenu(kLocationMenu);
  SetLocationListIO({ReadLocationTail, WriteLocationTail});
}

void LoadLocationsFromMenu(std::int16_t menuId) {
  tb::MenuHandle menu = tb::GetMenu(menuId);
  if (!menu) return;
  const std::int16_t count = tb::CountMItems(menu);
  for (std::int16_t item = 5; item <= count; ++item) {
    tb::Str255 text;
    tb::GetMenuItemText(menu, item, &text);
    ParseLocationLine(text.Str());
  }
}

double ParseLocationNumber(std::string& line, const char* marker) {
  const std::size_t at = line.find(marker);
  if (at == std::string::npos) return 0;
  // The numbers are written with "." whatever the user's separators.
  const double v = std::strtod(line.c_str() + at + 2, nullptr);
  line.erase(at);
  return v;
}

void ParseLocationLine(std::string line) {
  const double zone = ParseLocationNumber(line, "3)");
  const double longitude = ParseLocationNumber(line, "2)");
  const double latitude = ParseLocationNumber(line, "1)");
  while (!line.empty() && line.back() == ' ') line.pop_back();
  AddLocation(line, latitude, longitude, zone);
}

void AddLocation(const std::string& name, double latitude, double longitude, double timeZone) {
  LocationEntry e = MakeEntry(name);
  e.latitude = float(latitude);
  e.longitude = float(longitude);
  e.timeZone = float(timeZone);
  InsertSorted(e);
}

void GetLocation(std::int16_t index, LocationEntry& entry) {
  if (index >= 1 && std::size_t(index) <= gList.size()) entry = gList[std::size_t(index - 1)];
}

std::int16_t FindLocationByName(const std::string& name) {
  if (gList.empty()) return 0;
  const std::size_t place = SearchPlace(MakeEntry(name));
  return place > gList.size() ? 0 : std::int16_t(place);
}

void DeleteLocationsNotKept(const std::vector<bool>& kept) {
  // By row position, from the last: equal names and long names are told
  // apart by where they stand, not by their text.
  for (std::size_t i = gList.size(); i-- > 0;)
    if (i >= kept.size() || !kept[i]) gList.erase(gList.begin() + std::ptrdiff_t(i));
}

void WriteLocationTail(std::FILE* file) {
  const std::int32_t n = std::int32_t(gList.size());
  std::fwrite(&n, 4, 1, file);
  std::fwrite(&kLocationEntrySize, 2, 1, file);
  for (const LocationEntry& e : gList)
    if (std::fwrite(&e, sizeof e, 1, file) != 1) break;
}

void ReadLocationTail(std::FILE* file) {
  std::int32_t n = 0;
  std::uint16_t size = 0;
  if (std::fread(&n, 4, 1, file) != 1 || std::fread(&size, 2, 1, file) != 1) return;
  if (size != kLocationEntrySize || n < 0 || n > 32767) return;
  std::vector<LocationEntry> read(static_cast<std::size_t>(n));
  for (LocationEntry& e : read) {
    LocationEntry blank;
    if (std::fread(&blank, sizeof blank, 1, file) != 1) return;  // cut short: list as it was
    blank.nameLength = std::min<std::uint8_t>(blank.nameLength, 63);
    e = blank;
  }
  gList = std::move(read);
}

SplitAngle SplitDegrees(double value) {
  SplitAngle s;
  s.nonNegative = value >= 0;
  const double a = std::abs(value);
  s.degrees = std::int16_t(std::trunc(a));
  s.minutes = std::int16_t(std::trunc((a - std::trunc(a)) * 60));
  return s;
}

double JoinDegrees(std::int16_t degrees, std::int16_t minutes, bool positive) {
  const double v = degrees + minutes / 60.0;
  return positive ? v : -v;
}

double AcceptAngleFields(double stored, std::int16_t degrees, std::int16_t minutes, bool positive) {
  const SplitAngle shown = SplitDegrees(stored);
  // Unchanged fields keep the stored value: the truncated minutes would
  // otherwise move 40.72 to 40.71667.
  if (shown.degrees == degrees && shown.minutes == minutes && shown.nonNegative == positive)
    return stored;
  return JoinDegrees(degrees, minutes, positive);
}

double SolarDeclination(std::int16_t day) {
  const double g = (day - 1) * 2 * kPi / 365;
  return 0.006918 - 0.399912 * std::cos(g) + 0.070257 * std::sin(g) - 0.006758 * std::cos(2 * g) +
         0.000907 * std::sin(2 * g) - 0.002697 * std::cos(3 * g) + 0.00148 * std::sin(3 * g);
}

double EquationOfTime(std::int16_t day) {
  return 0.17 * std::sin(4 * kPi * (day - 80) / 373) - 0.129 * std::sin(2 * kPi * (day - 8) / 355);
}

double SolarTime(double clockHour, double longitude, double zoneMeridian, double equation,
                 double daylightSaving) {
  return clockHour + (zoneMeridian - longitude) / 15 + (equation - daylightSaving);
}

void SunDirection(double delta, double H, double phi, double d[3]) {
  d[0] = std::cos(delta) * std::cos(H);
  d[1] = std::cos(phi) * std::sin(delta) + std::sin(phi) * std::cos(delta) * std::sin(H);
  d[2] = std::sin(phi) * std::sin(delta) - std::cos(phi) * std::cos(delta) * std::sin(H);
}

void SunPositionForLocation(double longitude, double timeZone, double latitude, std::int16_t day,
                            double clockHour, double daylightSaving, double direction[3]) {
  const double delta = SolarDeclination(day);
  const double phi = latitude * kPi / 180;
  const double t =
      SolarTime(clockHour, longitude, timeZone * 360 / 24, EquationOfTime(day), daylightSaving);
  const double H = (t - 6) * kPi / 12 + kPi;
  SunDirection(delta, H, phi, direction);
}

namespace {

constexpr std::int32_t kRowTagOffset = 30;

void SetAngleFields(TMyDialView& view, double value, fw::IDType degrees, fw::IDType minutes,
                    fw::IDType box, bool boxFlag) {
  const SplitAngle s = SplitDegrees(value);
  if (view.FindSubviewById(degrees)) view.SetNumberById(degrees, s.degrees);
  if (view.FindSubviewById(minutes)) view.SetNumberById(minutes, s.minutes);
  if (view.FindSubviewById(box)) view.SetCheckById(box, s.nonNegative == boxFlag);
}

double GetAngleFields(TMyDialView& view, double stored, fw::IDType degrees, fw::IDType minutes,
                      fw::IDType box, bool boxFlag) {
  const std::int32_t d = view.FindSubviewById(degrees) ? view.GetNumberById(degrees) : 0;
  const std::int32_t m = view.FindSubviewById(minutes) ? view.GetNumberById(minutes) : 0;
  const bool checked = view.FindSubviewById(box) && view.GetCheckById(box);
  // The box means "non-negative" for the latitude and "negative" otherwise.
  return AcceptAngleFields(stored, std::int16_t(d), std::int16_t(m), checked == boxFlag);
}

}  // namespace

bool RunLocationDialog(LocationEntry& entry, bool adding) {
  fw::DialogScope scope{fw::NewWindowFromTemplate(kLocationDialogView), fw::GetCurrentTarget()};
  if (!scope.window) return false;
  tb::Str255 title;
  tb::GetIndString(title, kLocationTitles, adding ? 31 : 32);
  scope.window->SetTitle(title.Str());
  auto* view = dynamic_cast<TMyDialView*>(scope.window->FindSubviewById(fw::MakeID("VW01")));
  if (!view) return false;
  view->SetTextById(fw::MakeID("name"), tb::Str255(LocationName(entry)));
  SetAngleFields(*view, entry.latitude, fw::MakeID("LatD"), fw::MakeID("LatM"), fw::MakeID("LatN"),
                 true);
  SetAngleFields(*view, entry.longitude, fw::MakeID("LonD"), fw::MakeID("LonM"), fw::MakeID("LonE"),
                 false);
  SetAngleFields(*view, entry.timeZone, fw::MakeID("TimH"), fw::MakeID("TimM"), fw::MakeID("TimP"),
                 false);
  if (RunModalDialogView(scope.window) != fw::kOkItem) return false;
  tb::Str255 name;
  view->GetTextById(fw::MakeID("name"), name);
  if (name.Empty()) {
    tb::Str255 message;
    tb::GetIndString(message, 162, kEmptyNameMessage);
    AlertOk(message);
    return false;
  }
  LocationEntry edited = MakeEntry(name.Str());
  edited.latitude = float(GetAngleFields(*view, entry.latitude, fw::MakeID("LatD"),
                                         fw::MakeID("LatM"), fw::MakeID("LatN"), true));
  edited.longitude = float(GetAngleFields(*view, entry.longitude, fw::MakeID("LonD"),
                                          fw::MakeID("LonM"), fw::MakeID("LonE"), false));
  edited.timeZone = float(GetAngleFields(*view, entry.timeZone, fw::MakeID("TimH"),
                                         fw::MakeID("TimM"), fw::MakeID("TimP"), false));
  entry = edited;
  return true;
}

void AddLocationByDialog() {
  LocationEntry e;
  if (RunLocationDialog(e, true)) InsertSorted(e);
}

void EditLocationByDialog(const std::string& name) {
  const std::int16_t index = FindLocationByName(name);
  if (index == 0) return;
  LocationEntry copy = gList[std::size_t(index - 1)];
  if (!RunLocationDialog(copy, false)) return;
  gList.erase(gList.begin() + (index - 1));
  InsertSorted(copy);
}

tb::Handle MakeLocationNamesBlock() {
  tb::Handle block = tb::NewHandleClear(std::int32_t(gList.size()) * kNameEntrySize);
  if (!block) return block;
  for (std::size_t i = 0; i < gList.size(); ++i) {
    std::uint8_t* entry = tb::Deref(block) + i * kNameEntrySize;
    const std::uint8_t n = std::min<std::uint8_t>(gList[i].nameLength, 29);
    entry[0] = n;
    std::memcpy(entry + 1, gList[i].name, n);
    const std::int16_t row = std::int16_t(i);
    std::memcpy(entry + kRowTagOffset, &row, 2);
  }
  return block;
}

std::vector<bool> KeptLocationRows(tb::Handle block, std::int16_t count) {
  std::vector<bool> kept(gList.size(), false);
  const std::int32_t entries =
      block ? std::min<std::int32_t>(count, tb::GetHandleSize(block) / kNameEntrySize) : 0;
  for (std::int32_t j = 0; j < entries; ++j) {
    std::int16_t row = -1;
    std::memcpy(&row, tb::Deref(block) + j * kNameEntrySize + kRowTagOffset, 2);
    if (row >= 0 && std::size_t(row) < kept.size()) kept[std::size_t(row)] = true;
  }
  return kept;
}

void DeleteLocationsByDialog() {
  tb::Handle block = MakeLocationNamesBlock();
  if (!block && !gList.empty()) return;
  std::int16_t count = std::int16_t(gList.size());
  if (RunListPickerDialog(4, block, count)) DeleteLocationsNotKept(KeptLocationRows(block, count));
  if (block) tb::DisposeHandle(block);
}

bool CanEditLocations(std::int16_t) { return true; }
