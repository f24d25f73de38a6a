// Geographic locations (the sorted list, its preferences tail, the
// dialog's degree fields) and the sun's direction for a place and time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_resources.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/window_manager.h"
#include "render3d/export/locations.h"
#include "ui/dialogs/dialog_unit.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"

namespace {

constexpr double kPi = 3.141592653589793;

class LocationsTest : public testing::Test {
 protected:
  void SetUp() override { LocationList().clear(); }
  void TearDown() override { LocationList().clear(); }
  static std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (const LocationEntry& e : LocationList()) out.push_back(LocationName(e));
    return out;
  }
};

TEST(SunPosition, ValuesOfTheFormulas) {
  EXPECT_NEAR(SolarDeclination(1), -0.402449, 5e-7);
  EXPECT_NEAR(SolarDeclination(172), 0.40932, 5e-6);
  EXPECT_NEAR(EquationOfTime(80), -0.129 * std::sin(2 * kPi * 72 / 355), 1e-12);
  EXPECT_NEAR(EquationOfTime(80), -0.1234, 5e-5);
  // New York at noon on day 172.
  const double t = SolarTime(12, 74.017, 5 * 15.0, EquationOfTime(172), 0);
  EXPECT_NEAR(t, 12.0422, 5e-5);
  double d[3];
  SunPositionForLocation(74.017, 5, 40.72, 172, 12, 0, d);
  EXPECT_NEAR(d[2], 0.9549, 5e-5);
  EXPECT_NEAR(std::asin(d[2]) * 180 / kPi, 72.7, 0.05);
  EXPECT_NEAR(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 1.0, 1e-12);
}

TEST(SunPosition, DaylightSavingIsOneClockHourEarlier) {
  double a[3], b[3];
  SunPositionForLocation(74.017, 5, 40.72, 200, 15, 1.0, a);
  SunPositionForLocation(74.017, 5, 40.72, 200, 14, 0.0, b);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-12);
  // At six in the morning (solar time) x is -cos(declination).
  const double delta = SolarDeclination(100);
  double d[3];
  SunDirection(delta, kPi, 0.7, d);
  EXPECT_NEAR(d[0], -std::cos(delta), 1e-12);
}

TEST_F(LocationsTest, SortedListWithEqualNamesAndSearch) {
  AddLocation("Paris", 48.86, -2.35, -1);
  AddLocation("Berlin", 52.52, -13.4, -1);
  AddLocation("Paris", 33.66, 95.55, 6);
  AddLocation(std::string(70, 'Z'), 0, 0, 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Berlin", "Paris", "Paris", std::string(63, 'Z')}));
  EXPECT_EQ(FindLocationByName("Paris"), 2);
  EXPECT_EQ(FindLocationByName("Oslo"), 2) << "where it would go";
  EXPECT_EQ(FindLocationByName("Aachen"), 1);
  EXPECT_EQ(FindLocationByName("Zz"), 0) << "past the last";
  EXPECT_EQ(FindLocationByName(std::string(70, 'Z')), 4) << "cut to 63 characters";
  LocationList().clear();
  EXPECT_EQ(FindLocationByName("Paris"), 0);
  LocationEntry untouched;
  untouched.latitude = 7;
  GetLocation(1, untouched);
  EXPECT_EQ(untouched.latitude, 7.0f);
}

TEST_F(LocationsTest, MenuLinesAreParsedFromTheEnd) {
  struct Case {
    const char* line;
    const char* name;
    float latitude, longitude, zone;
  };
  const Case cases[] = {
      {"New York 1)40.72 2)74.017 3)5", "New York", 40.72f, 74.017f, 5},
      {"Sydney 1)-33.87 2)-151.21 3)-10", "Sydney", -33.87f, -151.21f, -10},
      {"Nowhere", "Nowhere", 0, 0, 0},
      {"Half 1)10.5", "Half", 10.5f, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    LocationList().clear();
    ParseLocationLine(c.line);
    ASSERT_EQ(LocationList().size(), 1u);
    const LocationEntry& e = LocationList()[0];
    EXPECT_EQ(LocationName(e), c.name);
    EXPECT_EQ(e.latitude, c.latitude);
    EXPECT_EQ(e.longitude, c.longitude);
    EXPECT_EQ(e.timeZone, c.zone);
  }
}

TEST_F(LocationsTest, TailIsWrittenAndReadBack) {
  AddLocation("Tokyo", 35.68, -139.69, -9);
  AddLocation("Chicago", 41.88, 87.63, 6);
  std::FILE* f = std::tmpfile();
  ASSERT_TRUE(f);
  WriteLocationTail(f);
  std::rewind(f);
  std::vector<std::uint8_t> bytes(6 + 2 * 76);
  ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  EXPECT_EQ(std::fgetc(f), EOF);
  EXPECT_EQ(bytes[0], 2);
  EXPECT_EQ(bytes[1] | bytes[2] | bytes[3], 0);
  EXPECT_EQ(bytes[4], 76);
  EXPECT_EQ(bytes[5], 0);
  EXPECT_EQ(bytes[6], 7);  // "Chicago" first: sorted
  float lat;
  std::memcpy(&lat, &bytes[6 + 64], 4);
  EXPECT_EQ(lat, 41.88f);
  LocationList().clear();
  AddLocation("Menu place", 1, 2, 3);
  std::rewind(f);
  ReadLocationTail(f);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Chicago", "Tokyo"}));
  EXPECT_EQ(LocationList()[1].timeZone, -9.0f);
  std::fclose(f);
}

TEST_F(LocationsTest, DamagedTailsLeaveTheList) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<std::uint8_t> cut = {1, 0, 0, 0, 76, 0, 3, 'A', 'b', 'c'};
  const Case cases[] = {
      {"entry size 80", {1, 0, 0, 0, 80, 0}},
      {"cut short", cut},
      {"no tail", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LocationList().clear();
    AddLocation("Kept", 1, 2, 3);
    std::FILE* f = std::tmpfile();
    if (!c.bytes.empty()) std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    std::rewind(f);
    ReadLocationTail(f);
    std::fclose(f);
    EXPECT_EQ(Names(), std::vector<std::string>{"Kept"});
  }
  // A count of 0 empties the list.
  std::FILE* f = std::tmpfile();
  const std::uint8_t empty[6] = {0, 0, 0, 0, 76, 0};
  std::fwrite(empty, 1, 6, f);
  std::rewind(f);
  ReadLocationTail(f);
  std::fclose(f);
  EXPECT_TRUE(LocationList().empty());
}

TEST_F(LocationsTest, DeletingByRowKeepsTheOtherOfTwoEqualNames) {
  AddLocation("Paris", 48.86, -2.35, -1);
  AddLocation("Paris", 33.66, 95.55, 6);
  AddLocation(std::string(40, 'L'), 0, 0, 0);
  // Rows: L..., Paris (the later one goes before its equal), Paris. The
  // first Paris is deleted, the long name too.
  DeleteLocationsNotKept({false, false, true});
  ASSERT_EQ(Names(), std::vector<std::string>{"Paris"});
  EXPECT_EQ(LocationList()[0].latitude, 48.86f);
}

TEST(LocationDialogFields, DegreesAndMinutes) {
  struct Case {
    double value;
    bool nonNegative;
    std::int16_t degrees, minutes;
  };
  const Case cases[] = {
      {40.72, true, 40, 43}, {-2.5, false, 2, 30},
      {-1, false, 1, 0},     {double(-2.35f), false, 2, 20},  // minutes truncated
      {0, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const SplitAngle s = SplitDegrees(c.value);
    EXPECT_EQ(s.nonNegative, c.nonNegative);
    EXPECT_EQ(s.degrees, c.degrees);
    EXPECT_EQ(s.minutes, c.minutes);
  }
  EXPECT_DOUBLE_EQ(JoinDegrees(2, 30, false), -2.5);
  // Accepted unchanged, the stored value stays; changed, it is joined.
  EXPECT_EQ(float(AcceptAngleFields(double(40.72f), 40, 43, true)), 40.72f);
  EXPECT_EQ(float(AcceptAngleFields(double(40.72f), 40, 44, true)), float(40 + 44 / 60.0));
  EXPECT_EQ(AcceptAngleFields(40.72, 40, 43, false), -(40 + 43 / 60.0)) << "sign changed";
}

}  // namespace

namespace {

// The location dialog run through the modal loop: what it showed, and what
// the "user" leaves in it.
class LocationDialogTest : public testing::Test {
 protected:
  struct Fields {
    std::string name;
    std::int32_t degrees[3] = {0, 0, 0}, minutes[3] = {0, 0, 0};
    bool boxes[3] = {false, false, false};
  };
  void SetUp() override {
    const std::string folder =
        std::getenv("ORB_RESOURCE_DIR") ? tb::ResourceDirectory() : ORB_BUILD_DIR "/resources";
    ref_ = tb::OpenResFile(folder + "/" + tb::kApplicationResFileName);
    ASSERT_NE(ref_, tb::kNoResFile);
    host::Install(std::make_unique<host::HeadlessHost>(800, 600));
    tb::ResetEvents();
    tb::InitWindows();
    RegisterDialogControlCreators();
    LocationList().clear();
    previous_ = SetModalDialogLoop([this](fw::TWindow& window) -> fw::IDType {
      auto* view = dynamic_cast<TMyDialView*>(window.FindSubviewById(fw::MakeID("VW01")));
      if (!view) {  // an alert
        ++alerts;
        return fw::kOkItem;
      }
      tb::Str255 text;
      view->GetTextById(fw::MakeID("name"), text);
      shown.name = text.Str();
      title = window.GetTitle();
      for (int k = 0; k < 3; ++k) {
        shown.degrees[k] = view->GetNumberById(kIds[k][0]);
        shown.minutes[k] = view->GetNumberById(kIds[k][1]);
        shown.boxes[k] = view->GetCheckById(kIds[k][2]);
      }
      if (change) {
        view->SetTextById(fw::MakeID("name"), tb::Str255(left.name));
        for (int k = 0; k < 3; ++k) {
          view->SetNumberById(kIds[k][0], left.degrees[k]);
          view->SetNumberById(kIds[k][1], left.minutes[k]);
          view->SetCheckById(kIds[k][2], left.boxes[k]);
        }
      }
      return fw::kOkItem;
    });
  }
  void TearDown() override {
    LocationList().clear();
    SetModalDialogLoop(previous_);
    tb::ShutDownWindows();
    tb::ResetEvents();
    host::Uninstall();
    tb::CloseResFile(ref_);
  }
  static inline const fw::IDType kIds[3][3] = {
      {fw::MakeID("LatD"), fw::MakeID("LatM"), fw::MakeID("LatN")},
      {fw::MakeID("LonD"), fw::MakeID("LonM"), fw::MakeID("LonE")},
      {fw::MakeID("TimH"), fw::MakeID("TimM"), fw::MakeID("TimP")}};
  std::int16_t ref_ = 0;
  ModalDialogLoop previous_;
  Fields shown, left;
  bool change = false;
  std::string title;
  int alerts = 0;
};

TEST_F(LocationDialogTest, AcceptedUnchangedKeepsTheStoredValues) {
  AddLocation("New York", 40.72, 74.017, 5);
  EditLocationByDialog("New York");
  EXPECT_EQ(title, "Edit Location");
  EXPECT_EQ(shown.name, "New York");
  EXPECT_EQ(shown.degrees[0], 40);
  EXPECT_EQ(shown.minutes[0], 43);
  EXPECT_TRUE(shown.boxes[0]) << "north";
  EXPECT_FALSE(shown.boxes[1]) << "west is not east";
  EXPECT_EQ(shown.degrees[2], 5);
  ASSERT_EQ(LocationList().size(), 1u);
  EXPECT_EQ(LocationList()[0].latitude, 40.72f) << "not 40.71667";
  EXPECT_EQ(LocationList()[0].longitude, 74.017f);
}

TEST_F(LocationDialogTest, ChangedFieldsAreJoinedAndTheEntryMoves) {
  AddLocation("Aachen", 50.77, -6.08, -1);
  AddLocation("Bonn", 50.73, -7.1, -1);
  change = true;
  left.name = "Zurich";
  left.degrees[0] = 47, left.minutes[0] = 22, left.boxes[0] = true;
  left.degrees[1] = 8, left.minutes[1] = 33, left.boxes[1] = true;  // east: negative
  left.degrees[2] = 1, left.minutes[2] = 0, left.boxes[2] = true;   // ahead: negative
  EditLocationByDialog("Aachen");
  ASSERT_EQ(LocationList().size(), 2u);
  const LocationEntry& z = LocationList()[1];
  EXPECT_EQ(LocationName(z), "Zurich") << "moved to its sorted place";
  EXPECT_EQ(z.latitude, float(47 + 22 / 60.0));
  EXPECT_EQ(z.longitude, float(-(8 + 33 / 60.0)));
  EXPECT_EQ(z.timeZone, -1.0f);
  // An empty name is refused and nothing changes.
  left.name = "";
  AddLocationByDialog();
  EXPECT_EQ(title, "New Location");
  EXPECT_EQ(LocationList().size(), 2u);
  EXPECT_EQ(alerts, 1) << "the empty-name alert";
}

TEST_F(LocationDialogTest, ThePickerBlockTellsRowsApart) {
  AddLocation("Paris", 48.86, -2.35, -1);
  AddLocation("Paris", 33.66, 95.55, 6);
  AddLocation(std::string(40, 'L'), 0, 0, 0);
  tb::Handle block = MakeLocationNamesBlock();
  ASSERT_TRUE(block);
  // The picker removes row 1 (the first Paris) and compacts the block.
  std::memmove(tb::Deref(block) + 32, tb::Deref(block) + 64, 32);
  const std::vector<bool> kept = KeptLocationRows(block, 2);
  EXPECT_EQ(kept, (std::vector<bool>{true, false, true}));
  DeleteLocationsNotKept(kept);
  ASSERT_EQ(LocationList().size(), 2u);
  EXPECT_EQ(LocationList()[1].latitude, 48.86f);
  tb::DisposeHandle(block);
}

}  // namespace

namespace {

// The almanac peer: the sun's altitude and azimuth from python3-ephem for
// 2023 at three places every two hours (refraction off, as in our
// formulas), against the direction of SunPositionForLocation. Where the sun
// stands above 5 degrees the two agree within 0.6 degrees, the error of
// the formulas themselves.
TEST(SunPosition, AgreesWithAnAlmanacPeer) {
  const char* python = "/usr/bin/python3";
  if (std::system((std::string(python) + " -c 'import ephem' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "python3-ephem is not installed";
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::filesystem::path script = dir / "orb_sun_peer.py", table = dir / "orb_sun_peer.txt";
  {
    std::FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs(
        "import ephem, datetime, math\n"
        "places = [(40.72, 74.017, 5), (51.5, 0.12, 0), (-33.87, -151.21, -10)]\n"
        "sun = ephem.Sun()\n"
        "for lat, lon, tz in places:\n"
        "  o = ephem.Observer(); o.lat = str(lat); o.lon = str(-lon); o.pressure = 0\n"
        "  for day in range(1, 366):\n"
        "    for hour in range(0, 24, 2):\n"
        "      t = datetime.datetime(2023, 1, 1) + datetime.timedelta(days=day - 1, hours=hour + "
        "tz)\n"
        "      o.date = t; sun.compute(o)\n"
        "      print(lat, lon, tz, day, hour, math.degrees(sun.alt), math.degrees(sun.az))\n",
        f);
    std::fclose(f);
  }
  ASSERT_EQ(
      std::system((std::string(python) + " " + script.string() + " > " + table.string()).c_str()),
      0);
  std::FILE* in = std::fopen(table.c_str(), "r");
  ASSERT_TRUE(in);
  double lat, lon, tz, alt, az;
  int day, hour, compared = 0;
  double worst = 0;
  while (std::fscanf(in, "%lf %lf %lf %d %d %lf %lf", &lat, &lon, &tz, &day, &hour, &alt, &az) ==
         7) {
    if (alt <= 5) continue;
    double d[3];
    SunPositionForLocation(lon, tz, lat, std::int16_t(day), hour, 0, d);
    // The almanac's direction with x to the west, y to the north, z up.
    const double a = alt * kPi / 180, z = az * kPi / 180;
    const double p[3] = {-std::cos(a) * std::sin(z), std::cos(a) * std::cos(z), std::sin(a)};
    const double dot = std::clamp(d[0] * p[0] + d[1] * p[1] + d[2] * p[2], -1.0, 1.0);
    worst = std::max(worst, std::acos(dot) * 180 / kPi);
    ++compared;
  }
  std::fclose(in);
  std::filesystem::remove(script);
  std::filesystem::remove(table);
  RecordProperty("worstDegrees", std::to_string(worst));
  RecordProperty("compared", compared);
  EXPECT_GT(compared, 3000);
  EXPECT_LE(worst, 0.6);
}

}  // namespace
