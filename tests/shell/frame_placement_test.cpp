/*
 * Checks how the main frame's starting rectangle is chosen and how file paths are derived from the
 * program's or the help file's path. Both tests run tables of cases through functions that depend
 * only on their arguments, so no host or window is set up.
 */
#include "shell/frame_placement.h"

#include <gtest/gtest.h>

namespace {

// The default's edges are inclusive: a right edge of 1024 is accepted and 1025 is not. A rectangle
// without width, such as left 100 and right 100, also falls back to the default.
TEST(FramePlacement, AStoredRectangleIsUsedOnlyWithinTheDefaultOne) {
  const w32::RECT d{0, 0, 1024, 768};
  struct Case {
    const char* what;
    w32::RECT stored;
    bool useDefault;
  };
  const Case cases[] = {
      {"inside", {10, 20, 810, 620}, false},
      {"exactly the default", {0, 0, 1024, 768}, false},
      {"one pixel left", {-1, 0, 800, 600}, true},
      {"one pixel above", {0, -1, 800, 600}, true},
      {"one pixel right", {0, 0, 1025, 600}, true},
      {"one pixel below", {0, 0, 800, 769}, true},
      {"empty", {100, 100, 100, 300}, true},
  };
  for (const Case& c : cases) {
    const FramePlacement p = ChooseFramePlacement(c.stored, d);
    EXPECT_EQ(p.useDefault, c.useDefault) << c.what;
    // Position and size are compared only when the stored rectangle is used; the first case gives
    // 810 - 10 = 800 by 620 - 20 = 600.
    if (!p.useDefault) {
      EXPECT_EQ(p.x, c.stored.left);
      EXPECT_EQ(p.y, c.stored.top);
      EXPECT_EQ(p.width, c.stored.right - c.stored.left);
      EXPECT_EQ(p.height, c.stored.bottom - c.stored.top);
    }
  }
}

// A full path is returned unchanged, a bare name replaces the program's file name, and a name that
// starts with a dot replaces only its extension.
TEST(ProgramPaths, NamesBesideTheProgram) {
  struct Case {
    const char* program;
    const char* name;
    const char* path;
  };
  const Case cases[] = {
      {"/opt/orbidraft/bin/orbidraft.exe", "C:\\Help\\x.HLP", "C:\\Help\\x.HLP"},
      {"/opt/orbidraft/bin/orbidraft.exe", "/usr/share/x.HLP", "/usr/share/x.HLP"},
      {"/opt/orbidraft/bin/orbidraft.exe", "x.HLP", "/opt/orbidraft/bin/x.HLP"},
      {"/opt/orbidraft/bin/orbidraft.exe", ".INI", "/opt/orbidraft/bin/orbidraft.INI"},
      {"C:\\Orbi\\ORBI.EXE", "Orbidraft.HLP", "C:\\Orbi\\Orbidraft.HLP"},
  };
  for (const Case& c : cases) EXPECT_EQ(MakePathBesideProgram(c.program, c.name), c.path) << c.name;
  // A folder part that reaches index 243 gets "?" for the name.
  const std::string deep = "/" + std::string(243, 'd') + "/orbidraft";
  // The folder is kept whole, and "?" replaces just the file name.
  EXPECT_EQ(MakePathBesideProgram(deep, "x.HLP"), "/" + std::string(243, 'd') + "/?");
  EXPECT_EQ(ProfilePathFromHelpPath("/opt/o/Orbidraft.HLP"), "/opt/o/Orbidraft.INI");
}

}  // namespace
