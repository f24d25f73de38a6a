/*
 * Checks how a layout turns angles and points into read-out texts and reads them back, along with
 * its axis labels and the free angle functions. The layout's fields for angle style, unit system,
 * decimals and coordinate mode steer the result, so most tests set them on a new layout, format,
 * compare the text, and then parse it to see whether the point returns. In a RealPair, first is
 * the y value and second the x value, while the texts give x before y. The 3D read-outs also
 * depend on the global CurrentViewTransform.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "core/angle_helpers.h"
#include "core/layout.h"
#include "core/view_transform.h"
#include "layout_fixture.h"
#include "tests/common/angles.h"

namespace {

using layout_test::LayOutFixture;

// One byte, the degree sign in Mac Roman; a UTF-8 sign would take two and not match. It is a
// string of its own because a hex escape swallows the hex digits after it, so "\xA1" could not be
// followed directly by "30".
const std::string kDegree = "\xA1";

class LayOutAngles : public ::testing::Test {
 protected:
  // Googletest builds a new fixture object for each test, so this member is set up and torn down
  // around each one.
  LayOutFixture fixture_;
};

TEST_F(LayOutAngles, StylesFormatAndParse) {
  struct Case {
    std::int32_t style;
    double angle;
    std::int16_t decimals;
    std::string text;
    double readBack;  // the angle the text reads as
  };
  // Style 0 is decimal degrees, 1 is degrees, minutes and seconds, 2 is radians. In the truncated
  // case 0.0999999999999° is 5.99… minutes, cut to 5, and the rest is 59.99… seconds, cut to 59.
  // What reads back is therefore the shortened angle, not the one that went in.
  const Case cases[] = {
      {0, kPi / 4, 2, "45.00 " + kDegree, kPi / 4},
      {0, -30 * kDeg, 1, "-30.0 " + kDegree, -30 * kDeg},
      {1, 45.5 * kDeg, 2, "45" + kDegree + "30' 0\"", 45.5 * kDeg},
      // Each part is truncated: a hair below a whole minute stays below.
      {1, 10.0999999999999 * kDeg, 2, "10" + kDegree + "5' 59\"",
       (10 + 5 / 60.0 + 59 / 3600.0) * kDeg},
      // Angles between -1° and 0° keep their sign.
      {1, -0.5 * kDeg, 2, "-0" + kDegree + "30' 0\"", -0.5 * kDeg},
      {1, -45.5 * kDeg, 2, "-45" + kDegree + "30' 0\"", -45.5 * kDeg},
      {2, 1.5, 2, "1.50 Rad", 1.5},
  };
  for (const Case& c : cases) {
    auto layout = LayOutFixture::TextLayOut(1);
    layout->angleStyle = c.style;
    tb::Str255 text;
    layout->FormatAngleByStyle(c.angle, text, c.decimals);
    EXPECT_EQ(text.Str(), c.text) << c.style << " " << c.angle;
    EXPECT_NEAR(layout->ParseAngleByStyle(text), c.readBack, 1e-12) << c.text;
    // The decimals argument serves this call alone: the second case asks for 1 and the layout's
    // own setting must still be 2.
    EXPECT_EQ(layout->decimals, 2);
  }

  auto layout = LayOutFixture::TextLayOut(1);
  layout->angleStyle = 1;
  // A single-digit degree value counts; a missing part reads as 0.
  EXPECT_NEAR(layout->ParseAngleByStyle(tb::Str255("5" + kDegree + "30'")), 5.5 * kDeg, 1e-12);
  // With both minutes and seconds missing, the degrees alone count.
  EXPECT_NEAR(layout->ParseAngleByStyle(tb::Str255("12" + kDegree)), 12 * kDeg, 1e-12);
  tb::Str255 text;
  // The last two arguments are the style and then the decimals: style 2 with 3 decimals gives
  // "3.142 Rad". The layout's own style, 1 here, must be unchanged afterwards.
  layout->FormatAngleWithStyle(kPi, text, 2, 3);
  EXPECT_EQ(text.Str(), "3.142 Rad");
  EXPECT_EQ(layout->angleStyle, 1);

  // A style outside 0 to 2 has no format: the text passed in stays as it was, and parsing answers
  // 0 whatever the text says.
  layout->angleStyle = 3;
  tb::Str255 kept("kept");
  layout->FormatAngleByStyle(1.0, kept, 2);
  EXPECT_EQ(kept.Str(), "kept");
  EXPECT_EQ(layout->ParseAngleByStyle(tb::Str255("45")), 0);
}

TEST_F(LayOutAngles, TwoDimensionalReadOutTexts) {
  const RealPair origin{0, 0};
  // The distance is √(1 + 3) = 2, and the direction is atan(1 / √3) = 30° from the x axis.
  const RealPair at30{1, std::sqrt(3.0)};  // 2 m at 30° from the second axis
  struct Case {
    std::int32_t mode;
    RealPair point;
    const RealPair* previous;
    const char* first;
    std::string second;
  };
  const RealPair north{1, 0};  // a previous point at 90°
  // Mode 2 measures from the direction of the previous point: 30° - 90° = -60°, shown as 300. Mode
  // 3 gives a bearing, counted from north or south towards east or west, so 30° from the x axis
  // becomes N 60 E; on an axis the single letter stands alone. Mode 5 divides the right angle into
  // 100 parts: 30 · 100 / 90 = 33.33.
  const Case cases[] = {
      {0, {2, 3}, nullptr, "3.00 Mts", "2.00 Mts"},
      {4, {2, 3}, nullptr, "3.00 Mts", "2.00 Mts"},
      {1, at30, nullptr, "2.00 Mts", "30.00 " + kDegree},
      {2, at30, nullptr, "2.00 Mts", "30.00 " + kDegree},  // from direction 0
      {2, at30, &north, "2.00 Mts", "300.00 " + kDegree},
      {3, at30, nullptr, "2.00 Mts", "N 60.00 " + kDegree + "E"},
      {3, {-1, -std::sqrt(3.0)}, nullptr, "2.00 Mts", "S 60.00 " + kDegree + "W"},
      {3, {2, 0}, nullptr, "2.00 Mts", "N"},
      {3, {-2, 0}, nullptr, "2.00 Mts", "S"},
      {3, {0, 2}, nullptr, "2.00 Mts", "E"},
      {3, {0, -2}, nullptr, "2.00 Mts", "W"},
      {5, at30, nullptr, "2.00 Mts", "33.33"},
  };
  for (const Case& c : cases) {
    auto layout = LayOutFixture::TextLayOut(1);
    layout->coordinateMode = c.mode;
    tb::Str255 first, second;
    layout->FormatCoordinateTexts2D(c.previous, &origin, c.point, first, second);
    EXPECT_EQ(first.Str(), c.first) << c.mode;
    EXPECT_EQ(second.Str(), c.second) << c.mode;
  }

  // Without a reference the read-out measures from origin point − shift.
  auto layout = LayOutFixture::TextLayOut(1);
  // The origin works out as (1.5, 2.5 - 0.5) = (1.5, 2.0), the very point formatted below, so both
  // differences are zero.
  layout->originPoint[0] = 1.5;  // y
  layout->originPoint[1] = 2.5;  // x
  layout->originShift[1] = 0.5;
  tb::Str255 first, second;
  layout->FormatCoordinateTexts2D(nullptr, nullptr, {1.5, 2.0}, first, second);
  EXPECT_EQ(first.Str(), "0.00 Mts");
  EXPECT_EQ(second.Str(), "0.00 Mts");

  // Bearings typed back.
  layout->coordinateMode = 3;
  struct Typed {
    const char* text;
    double direction;
  };
  // Directions here run counterclockwise from east, so N 30 E is 90 - 30 = 60° and S 30 E is 270 +
  // 30 = 300°. Small letters are accepted. The plain 45 is the same direction whether counted from
  // north or from east, so this case does not tell the two apart.
  const Typed typed[] = {{"N 30 E", 60 * kDeg},  {"n 30 w", 120 * kDeg}, {"S 30 E", 300 * kDeg},
                         {"S 30 W", 240 * kDeg}, {"S", 270 * kDeg},      {"E", 0},
                         {"W", 180 * kDeg},      {"N", 90 * kDeg},       {"45", 45 * kDeg}};
  for (const Typed& t : typed) {
    RealPair p;
    layout->ParseCoordinateTexts2D(tb::Str255("2"), tb::Str255(t.text), nullptr, &origin, p);
    EXPECT_NEAR(p.second, 2 * std::cos(t.direction), 1e-12) << t.text;
    EXPECT_NEAR(p.first, 2 * std::sin(t.direction), 1e-12) << t.text;
  }
}

// The appended read-out is the two texts of FormatCoordinateTexts2D with a
// tab between them, in every unit system, number style and mode.
TEST_F(LayOutAngles, AppendedReadOutIsTheTwoTexts) {
  const RealPair reference{0.5, -1.25};
  // The third point equals the reference, which gives a zero distance without a direction. The
  // others bring in very large values and ones that lie at or below the last of 6 decimals, where
  // two separate ways of rounding would be the first to differ.
  const RealPair points[] = {{3.2, 4.7},   {-2.3, 1.1}, {0.5, -1.25},     {1234.5678, -98765.4321},
                             {1e13, -3e9}, {1e-7, 0},   {-0.5e-6, 2.5e-7}};
  for (std::int32_t system = 0; system <= 7; ++system)
    for (const std::int32_t numbers : {0, 1})
      for (const std::int16_t decimals : {0, 4, 6})
        for (std::int32_t mode = 0; mode <= 5; ++mode)
          for (const RealPair& point : points)
            for (const RealPair* ref : {&reference, static_cast<const RealPair*>(nullptr)}) {
              // A new layout for each of the 8 · 2 · 3 · 6 · 7 · 2 = 4032 combinations keeps a
              // setting from leaking into the next one.
              auto layout = LayOutFixture::TextLayOut(system);
              layout->numberStyle = numbers;
              layout->decimals = decimals;
              layout->coordinateMode = mode;
              tb::Str255 first, second;
              layout->FormatCoordinateTexts2D(ref, ref, point, first, second);
              // Starting with some text shows that the call adds to the string and does not
              // replace it.
              std::string appended = "P\t";
              layout->AppendCoordinateTexts2D(ref, ref, point, appended);
              EXPECT_EQ(appended, "P\t" + first.Str() + "\t" + second.Str())
                  << "system " << system << " numbers " << numbers << " decimals " << decimals
                  << " mode " << mode << " point " << point.first << ", " << point.second;
            }
}

TEST_F(LayOutAngles, EveryModeReadsBackToThePoint) {
  const RealPair reference{0.5, -1.25};
  const RealPair previous{2.0, 3.0};
  const RealPair points[] = {{3.2, 4.7}, {-2.3, 1.1}, {-0.7, -5.9}, {6.1, -0.4}, {0, 2}, {2, 0}};
  for (std::int32_t style : {0, 1, 2}) {
    for (std::int32_t mode = 0; mode <= 5; ++mode) {
      for (const RealPair& point : points) {
        for (const RealPair* prev : {static_cast<const RealPair*>(nullptr), &previous}) {
          auto layout = LayOutFixture::TextLayOut(1);
          layout->decimals = 6;
          layout->angleStyle = style;
          layout->coordinateMode = mode;
          tb::Str255 first, second;
          layout->FormatCoordinateTexts2D(prev, &reference, point, first, second);
          RealPair back;
          // Needs the same previous point and reference as the formatting call: a mode 2 angle is
          // relative to the previous point and means another direction without it.
          layout->ParseCoordinateTexts2D(first, second, prev, &reference, back);
          // Whole seconds of arc in style 1; 6 decimals otherwise.
          const double tolerance = style == 1 ? 1e-4 : 1e-5;
          // A cut of up to one second is about 4.8e-6 radians. The farthest point lies about 6.5 m
          // from the reference, so it can be off by some 3.2e-5 m, too much for 1e-5 but within
          // 1e-4.
          EXPECT_NEAR(back.first, point.first, tolerance)
              << "style " << style << " mode " << mode << ": " << first.Str() << " | "
              << second.Str();
          EXPECT_NEAR(back.second, point.second, tolerance)
              << "style " << style << " mode " << mode << ": " << first.Str() << " | "
              << second.Str();
        }
      }
    }
  }

  // The With forms replace the four settings for the call only.
  auto layout = LayOutFixture::TextLayOut(1);
  tb::Str255 first, second;
  // The settings ask for mode 1, unit system 3, angle style 0 and one decimal. The point lies 0.1
  // m from the reference along y, hence 100.0 mm at 90.0°.
  layout->FormatCoordinateTexts2DWith({1, 3, 0, 1}, nullptr, &reference,
                                      {reference.first + 0.1, reference.second}, first, second);
  EXPECT_EQ(first.Str(), "100.0 mm");
  EXPECT_EQ(second.Str(), "90.0 " + kDegree);
  EXPECT_EQ(layout->decimals, 2);
  EXPECT_EQ(layout->unitSystem, 1);
  EXPECT_EQ(layout->coordinateMode, 0);
  RealPair back;
  // The texts are in millimetres, so they must be read with the settings they were written with;
  // the layout's own are in metres.
  layout->ParseCoordinateTexts2DWith({1, 3, 0, 1}, first, second, nullptr, &reference, back);
  EXPECT_NEAR(back.first, reference.first + 0.1, 1e-9);
  EXPECT_NEAR(back.second, reference.second, 1e-9);

  // A mode outside 0..5 leaves the texts and reads as the reference.
  layout->coordinateMode = 6;
  tb::Str255 a("a"), b("b");
  layout->FormatCoordinateTexts2D(nullptr, &reference, {1, 1}, a, b);
  EXPECT_EQ(a.Str() + b.Str(), "ab");
  // The result still holds the point read before, 0.1 away in y, so exact equality shows that the
  // reference was really written to it.
  layout->ParseCoordinateTexts2D(tb::Str255("1"), tb::Str255("2"), nullptr, &reference, back);
  EXPECT_EQ(back, reference);
}

TEST_F(LayOutAngles, ThreeDimensionalReadOutsWithAndWithoutAWorkingPlane) {
  const Coord3 reference{{1.0, -2.0, 0.5}};
  // The third point lies straight above the reference, so without the plane its horizontal
  // distance is zero and it has no azimuth; the fourth is level with it, at elevation zero. Both
  // must still read back.
  const Coord3 points[] = {
      {{3.2, 4.7, 1.5}}, {{-2.3, 1.1, -0.8}}, {{1.0, -2.0, 4.0}}, {{-0.7, -5.9, 0.5}}};
  for (bool plane : {false, true}) {
    // The transform is global, so each pass starts from the default record and does not depend on
    // what ran before.
    CurrentViewTransform = ViewTransformRecord{};
    if (plane) {
      const Coord3 planeOrigin{{5, 6, 7}};
      SetViewTransformFromAngles(CurrentViewTransform, &planeOrigin, 0.4, 0.3);
    }
    for (std::int32_t mode = 0; mode <= 5; ++mode) {
      for (const Coord3& point : points) {
        auto layout = LayOutFixture::TextLayOut(1);
        layout->decimals = 6;
        layout->coordinateMode = mode;
        tb::Str255 texts[3];
        layout->FormatCoordinateTexts3D(&reference, point, texts);
        Coord3 back;
        layout->ParseCoordinateTexts3D(texts, &reference, back);
        for (int i = 0; i < 3; ++i)
          EXPECT_NEAR(back[i], point[i], 1e-5)
              << "plane " << plane << " mode " << mode << " " << texts[0].Str() << " | "
              << texts[1].Str() << " | " << texts[2].Str();
      }
    }
  }

  // With the plane active the differences are given in its own axes.
  CurrentViewTransform = ViewTransformRecord{};
  const Coord3 planeOrigin{{5, 6, 7}};
  SetViewTransformFromAngles(CurrentViewTransform, &planeOrigin, 0.4, 0.3);
  ViewTransformRecord rotation = CurrentViewTransform;
  // Only a difference is to be turned, so the origin is cleared in this copy; otherwise the
  // plane's position would be mixed into the offset. The global record keeps its origin.
  rotation.origin[0] = rotation.origin[1] = rotation.origin[2] = 0;
  Coord3 along{{2, 3, 1}};  // first, second, third in the plane's axes
  TransformPointByView(rotation, along);
  const Coord3 point{{reference[0] + along[0], reference[1] + along[1], reference[2] + along[2]}};
  auto layout = LayOutFixture::TextLayOut(1);
  tb::Str255 texts[3];
  layout->FormatCoordinateTexts3D(&reference, point, texts);
  // The offset was 2, 3, 1 in the plane's axes, and the texts name the second axis first, as in
  // the 2D read-out.
  EXPECT_EQ(texts[0].Str(), "3.00 Mts");
  EXPECT_EQ(texts[1].Str(), "2.00 Mts");
  EXPECT_EQ(texts[2].Str(), "1.00 Mts");

  // Polar texts without the plane: distance, azimuth, elevation.
  CurrentViewTransform = ViewTransformRecord{};
  layout->coordinateMode = 1;
  // The offset is (0, 3, 4). The distance is the full √(9 + 16) = 5, not the horizontal 3; the
  // azimuth is 0 because the horizontal part lies along the second coordinate; the elevation is
  // atan(4 / 3) = 53.13°.
  layout->FormatCoordinateTexts3D(
      &reference, Coord3{{reference[0], reference[1] + 3, reference[2] + 4}}, texts);
  EXPECT_EQ(texts[0].Str(), "5.00 Mts");
  EXPECT_EQ(texts[1].Str(), "0.00 " + kDegree);
  EXPECT_EQ(texts[2].Str(), "53.13 " + kDegree);
}

TEST_F(LayOutAngles, AxisLabelsAndFieldLettersForEverySpaceAndMode) {
  // Labels by mode (rows) for the space pairs 1-2, 3-4 and 5-6.
  const char* labels[6][3] = {
      {"X:Y:Z:", "X:Z:Y:", "Y:Z:X:"}, {"D:A:Z:", "D:A:Y:", "D:A:X:"},
      {"D:A:Z:", "D:A:Y:", "D:A:X:"}, {"D:R:Z:", "D:R:Y:", "D:R:X:"},
      {"N:E:Z:", "N:E:Y:", "N:E:X:"}, {"D:A:Z:", "D:A:Y:", "D:A:X:"},
  };
  // The field letters are a table apart from the axis labels. Mode 0 agrees in both, but mode 3
  // has B in place of R, mode 4 puts E before N, and outside mode 0 the third letter no longer
  // depends on the space.
  const char* letters[6][3] = {
      {"X:Y:Z:", "X:Z:Y:", "Y:Z:X:"}, {"D:A:H:", "D:A:H:", "D:A:H:"},
      {"D:A:H:", "D:A:H:", "D:A:H:"}, {"D:B:H:", "D:B:H:", "D:B:H:"},
      {"E:N:Z:", "E:N:Z:", "E:N:Z:"}, {"D:A:H:", "D:A:H:", "D:A:H:"},
  };
  for (std::int16_t space = 1; space <= 6; ++space) {
    for (std::int16_t mode = 0; mode <= 5; ++mode) {
      TLayOut layout;
      // This setter counts modes from 1, while CoordinateFieldLetters below takes them from 0;
      // hence the + 1 here and not there.
      layout.LayOutSetCoordinateMode(static_cast<std::int16_t>(mode + 1));
      layout.LayOutSetSpace(space);
      const std::string got =
          layout.axisLabels[0].Str() + layout.axisLabels[1].Str() + layout.axisLabels[2].Str();
      // (space - 1) / 2 picks the column: spaces 1 and 2 give 0, 3 and 4 give 1, 5 and 6 give 2.
      EXPECT_EQ(got, labels[mode][(space - 1) / 2]) << "space " << space << " mode " << mode;
      tb::Str15 fields[3];
      layout.CoordinateFieldLetters(mode, fields);
      EXPECT_EQ(fields[0].Str() + fields[1].Str() + fields[2].Str(), letters[mode][(space - 1) / 2])
          << "space " << space << " mode " << mode;
    }
  }
  TLayOut layout;
  tb::Str15 fields[3];
  fields[0].Assign("a");
  fields[1].Assign("b");
  // Mode 6 has no letters, yet the colons are still added to the two filled fields; the third,
  // empty on entry, stays empty.
  layout.CoordinateFieldLetters(6, fields);  // left as they were, with colons
  EXPECT_EQ(fields[0].Str() + fields[1].Str() + fields[2].Str(), "a:b:");
}

TEST_F(LayOutAngles, AngleHelpersAtTheQuadrantBoundaries) {
  struct Vector {
    double x, y;
    double angleOfVector;  // [0, 2π)
    double vectorAngle;    // (0, 2π]
  };
  // The two functions part in two places. Straight along x one answers 0 and the other a full
  // turn, and for a vector of no length one answers 0 and the other π. Exchanging one for the
  // other changes results there.
  const Vector vectors[] = {
      {0, 0, 0, kPi},
      {1, 0, 0, 2 * kPi},
      {1, 1, kPi / 4, kPi / 4},
      {0, 1, kPi / 2, kPi / 2},
      {-1, 1, 3 * kPi / 4, 3 * kPi / 4},
      {-1, 0, kPi, kPi},
      {-1, -1, 5 * kPi / 4, 5 * kPi / 4},
      {0, -1, 3 * kPi / 2, 3 * kPi / 2},
      {1, -1, 7 * kPi / 4, 7 * kPi / 4},
  };
  for (const Vector& v : vectors) {
    EXPECT_NEAR(AngleOfVector(v.x, v.y), v.angleOfVector, 1e-15) << v.x << " " << v.y;
    EXPECT_NEAR(VectorAngle(&v.x, &v.y), v.vectorAngle, 1e-15) << v.x << " " << v.y;
  }

  struct Segment {
    RealPair q;  // from (0, 0); first is north
    double degrees;
    double radians;
  };
  // Zero lies towards negative first, and the angle grows towards positive second. In that zero
  // direction the degree form gives 0 while the radian form gives 2π, so converting one result
  // into the other is not enough to replace it.
  const Segment segments[] = {
      {{-1, 0}, 0, 2 * kPi},       {{-1, 1}, 45, kPi / 4},       {{0, 1}, 90, kPi / 2},
      {{1, 1}, 135, 3 * kPi / 4},  {{1, 0}, 180, kPi},           {{1, -1}, 225, 5 * kPi / 4},
      {{0, -1}, 270, 3 * kPi / 2}, {{-1, -1}, 315, 7 * kPi / 4},
  };
  for (const Segment& s : segments) {
    EXPECT_NEAR(SegmentAngle({0, 0}, s.q), s.degrees, 1e-12) << s.q.first << " " << s.q.second;
    EXPECT_NEAR(AngleBetweenPoints({0, 0}, s.q), s.radians, 1e-15)
        << s.q.first << " " << s.q.second;
  }
}

}  // namespace
