/*
 * Exercises the headless host as a scripted input source, a clock and a screen, and then the
 * factory that chooses a host by name or through ORB_HOST. Input calls such as Drag, Click and
 * TypeText only queue events; the mouse and modifier state moves on when PopInput takes them, so
 * the tests pop first and look afterwards. Settle drives a caller's loop step until the queue is
 * empty and the step reports no work. The factory tests change process-wide environment variables,
 * so each one puts back or clears the display or host variables it sets before the next test runs.
 */
#include "platform/host/headless/headless_host.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>

#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/host/keys.h"
#include "platform/host/select/create_host.h"

namespace host {
namespace {

TEST(HeadlessHost, LiveStateFollowsTheEventsAsTheyAreTaken) {
  HeadlessHost h(200, 100);
  // The last argument splits the drag into two moves, so the queue gets four events: press, two
  // moves, release. The first move lands halfway: x = 10 + (50 - 10) / 2 = 30 and y = 10 + (30 -
  // 10) / 2 = 20.
  h.Drag(10, 10, 50, 30, kModShift, 2);
  struct Step {
    InputKind kind;
    int x, y;
    bool button;
  };
  const Step steps[] = {{InputKind::kMouseDown, 10, 10, true},
                        {InputKind::kMouseMove, 30, 20, true},
                        {InputKind::kMouseMove, 50, 30, true},
                        {InputKind::kMouseUp, 50, 30, false}};
  // Nothing taken yet: the state is the start state.
  EXPECT_FALSE(h.IsButtonDown());
  for (const auto& s : steps) {
    InputEvent e;
    // Stops the test at once when the queue is short, since the checks below would otherwise read
    // an event that was not filled in.
    ASSERT_TRUE(h.PopInput(e));
    EXPECT_EQ(e.kind, s.kind);
    int x = 0, y = 0;
    h.MousePosition(x, y);
    EXPECT_EQ(x, s.x);
    EXPECT_EQ(y, s.y);
    EXPECT_EQ(h.IsButtonDown(), s.button);
    // Shift counts as held through the release as well, so the last of the four events must report
    // it too.
    EXPECT_EQ(h.Modifiers(), kModShift);
  }
  EXPECT_FALSE(h.HasInput());
}

TEST(HeadlessHost, TypedTextBecomesKeysAndTextEvents) {
  HeadlessHost h;
  h.TypeText("aB\xC3\xA9");
  std::vector<InputEvent> got;
  InputEvent e;
  while (h.PopInput(e)) got.push_back(e);
  ASSERT_EQ(got.size(), 5u);  // a down/up, B down/up, é as text
  // Each key contributes a press and then a release, so the presses sit at the even indexes 0 and
  // 2, and the text event follows at 4.
  EXPECT_EQ(got[0].keyCode, kVK_A);
  EXPECT_EQ(got[0].charCode, 'a');
  EXPECT_EQ(got[2].keyCode, kVK_B);
  EXPECT_EQ(got[2].charCode, 'B');
  EXPECT_EQ(got[2].modifiers, kModShift);
  EXPECT_EQ(got[4].kind, InputKind::kText);
  EXPECT_EQ(got[4].text, "\xC3\xA9");
}

TEST(HeadlessHost, WaitingWithoutInputPassesTheClockOn) {
  HeadlessHost h;
  EXPECT_EQ(h.Ticks(), 0u);
  // Both readings of the clock are exact, which works only because an empty wait moves it by the
  // full 30 ticks asked for.
  EXPECT_FALSE(h.WaitInput(30));
  EXPECT_EQ(h.Ticks(), 30u);
  h.Click(1, 1);
  EXPECT_TRUE(h.WaitInput(30));
  EXPECT_EQ(h.Ticks(), 30u);  // input was there: no wait
}

TEST(HeadlessHost, SettleRunsUntilQueueIsEmptyAndTheLoopIsIdle) {
  HeadlessHost h;
  h.Click(5, 5);
  int pending = 3;  // the loop has three more pieces of work after the input
  int turns = 0;
  // The step returns true while it found something to do. Settle needs one false answer together
  // with an empty queue before it reports success.
  bool settled = h.Settle([&] {
    ++turns;
    InputEvent e;
    if (h.PopInput(e)) return true;
    // The decrement happens after the comparison: 3, 2 and 1 answer true, and the fourth call sees
    // 0 and answers false, which is the idle turn.
    return pending-- > 0;
  });
  EXPECT_TRUE(settled);
  EXPECT_FALSE(h.HasInput());
  EXPECT_EQ(turns, 6);                              // two events, three work turns, one idle turn
  // The second argument bounds the run, so a step that claims work forever ends in false instead
  // of hanging the test.
  EXPECT_FALSE(h.Settle([] { return true; }, 50));  // never idle
}

// Reads a PNG back as 0xRRGGBB pixels.
std::vector<std::uint32_t> ReadPng(const std::string& path, int* w, int* h) {
  // libpng's simplified API requires the structure to be zeroed and its version set before the
  // first call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // On failure the result is empty and w and h stay untouched. The caller starts them at 0, so its
  // size assertions stop the test before it indexes the pixels.
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // The begin call fills in the file's own format; overwriting it here asks for a conversion to
  // three bytes per pixel. This must precede PNG_IMAGE_SIZE, which computes the buffer size from
  // it.
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, which the i * 3 indexing below relies on.
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return {};
  *w = static_cast<int>(image.width);
  *h = static_cast<int>(image.height);
  std::vector<std::uint32_t> px(static_cast<std::size_t>(*w) * *h);
  for (std::size_t i = 0; i < px.size(); ++i) {
    px[i] = (bytes[i * 3] << 16) | (bytes[i * 3 + 1] << 8) | bytes[i * 3 + 2];
  }
  return px;
}

TEST(HeadlessHost, PngSnapshotHoldsTheScreenPixels) {
  HeadlessHost h(8, 4);
  h.Screen().Fill(0x00C0C0C0);
  // Single marks at unequal coordinates reveal swapped axes or flipped rows, and one red and one
  // blue mark reveal swapped channels. The second mark is the last pixel, index 3 * 8 + 7 = 31 of
  // 32.
  h.Screen().Row(1)[2] = 0x00FF0000;
  h.Screen().Row(3)[7] = 0x000000FF;
  std::string path = std::string(ORB_BUILD_DIR) + "/host_snapshot_test.png";
  h.WritePng(path);
  int w = 0, hh = 0;
  auto px = ReadPng(path, &w, &hh);
  ASSERT_EQ(w, 8);
  ASSERT_EQ(hh, 4);
  EXPECT_EQ(px[1 * 8 + 2], 0xFF0000u);
  EXPECT_EQ(px[3 * 8 + 7], 0x0000FFu);
  EXPECT_EQ(px[0], 0xC0C0C0u);
  std::remove(path.c_str());
}

TEST(HeadlessHost, PngSnapshotToAnUnwritablePlaceFails) {
  HeadlessHost h(4, 4);
  EXPECT_THROW(h.WritePng("/nonexistent-folder/x.png"), tb::FailureError);
}

TEST(CreateHost, ChoiceAndEnvironmentPickTheHost) {
  EXPECT_EQ(CreateHost("headless", 64, 32)->Name(), "headless");
  setenv("ORB_HOST", "headless", 1);
  auto h = CreateHost("", 64, 32);
  EXPECT_EQ(h->Name(), "headless");
  EXPECT_EQ(h->Screen().width(), 64);
  unsetenv("ORB_HOST");
  try {
    CreateHost("vnc");
    FAIL() << "an unknown host was accepted";
  } catch (const tb::FailureError& f) {
    // The message for an unknown name has to mention the variable, so that a user can tell where
    // the choice can be made.
    EXPECT_NE(std::string(f.what()).find("ORB_HOST"), std::string::npos);
  }
}

TEST(CreateHost, WithoutADisplayTheSdlHostSaysWhichDisplayAndWhatToDo) {
  // Copied into a string because the pointer from getenv may stop being valid once the environment
  // is changed below.
  std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
  std::string wayland = getenv("WAYLAND_DISPLAY") ? getenv("WAYLAND_DISPLAY") : "";
  // With Wayland or a forced video driver left in place, SDL could open a window without using
  // DISPLAY at all, and the cases below would prove nothing.
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  struct Case {
    const char* display;  // null: unset
    const char* says;
    const char* never;
  };
  // A display number nobody serves (no X socket of that number): the
  // message names it rather than claiming that DISPLAY is unset.
  int unserved = 9000;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(unserved))) ++unserved;
  // X display :N listens on the socket file XN, so if X9000 does not exist, the name used is
  // ":9000".
  const std::string name = ":" + std::to_string(unserved);
  const std::string says = "\"" + name + "\" could not be opened";
  // The two cases exclude each other's wording. The c_str() pointers stay valid because name and
  // says outlive the array and are not modified.
  const Case cases[] = {{nullptr, "DISPLAY is not set", "could not be opened"},
                        {name.c_str(), says.c_str(), "not set"}};
  for (const Case& c : cases) {
    if (c.display)
      setenv("DISPLAY", c.display, 1);
    else
      unsetenv("DISPLAY");
    try {
      CreateHost("sdl", 64, 32);
      // Records the failure without leaving the function, so the environment is still restored
      // after the loop.
      ADD_FAILURE() << "a window opened without a display";
    } catch (const tb::FailureError& f) {
      std::string what = f.what();
      EXPECT_NE(what.find(c.says), std::string::npos) << what;
      EXPECT_EQ(what.find(c.never), std::string::npos) << what;
      EXPECT_NE(what.find("ORB_HOST=headless"), std::string::npos) << what;
      EXPECT_NE(what.find("xvfb-run"), std::string::npos) << what;
    }
  }
  if (!display.empty())
    setenv("DISPLAY", display.c_str(), 1);
  else
    unsetenv("DISPLAY");
  if (!wayland.empty()) setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
}

// The program's headless host (nobody injects input) sleeps in its wait:
// a loop of waits over a second of wall time costs almost no CPU time.
TEST(CreateHost, TheProgramsHeadlessHostBlocksInItsWaitInsteadOfSpinning) {
  auto h = CreateHost("headless", 64, 32);
  EXPECT_TRUE(h->InputCanCome());
  auto cpuSeconds = [] {
    rusage u{};
    // User and system time of the whole process are added, so work done by a helper thread of the
    // host would count as well.
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  };
  const std::uint32_t ticksBefore = h->Ticks();
  const double cpuBefore = cpuSeconds();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  int waits = 0;
  while (std::chrono::steady_clock::now() < end) {
    // No input is ever queued here, so each wait must run out and answer false.
    EXPECT_FALSE(h->WaitInput(6));
    ++waits;
  }
  const double cpu = cpuSeconds() - cpuBefore;
  EXPECT_LT(cpu, 0.25) << waits << " waits";
  // Its clock is the real one: about a second passed.
  EXPECT_GE(h->Ticks() - ticksBefore, 50u);
  // A wait that returned at once would turn this loop far more than 20 times within the second.
  EXPECT_LE(waits, 20);
}

}  // namespace
}  // namespace host
