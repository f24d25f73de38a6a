/*
 * Checks the shell's Windows helpers against a headless host: language and character set, window
 * placement, palette hiding, window-style records, menu marks, the interface font, the colour
 * chooser and rotated fonts. What the helpers work on is process-wide: the locale variables,
 * gFrameWindow, the Tahoma globals, the platform options and the modal counter. The window tests
 * therefore share a fixture that builds the platform from the host up to a visible frame and takes
 * it down again, while tests that change the screen scale, hooks or bindings put those back
 * themselves. Locale tests go through a scope object that restores the environment.
 */
#include "shell/shell_helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/modal_suppression.h"
#include "platform/events/events.h"
#include "platform/fonts/font_numbers.h"
#include "platform/framework/screen_scale.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/keys.h"
#include "platform/memory/memory.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_commands.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/native_menus.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/win32/gdi.h"
#include "platform/win32/platform_layer.h"
#include "platform/win32/shell_calls.h"
#include "platform/win32/system_info.h"
#include "platform/win32/win32_constants.h"
#include "platform/win32/windows_api.h"
#include "platform/windows/window_manager.h"
#include "shell/window_procedures.h"
#include "shell/windows_drawing.h"

namespace {

// Sets an environment variable for the life of a test.
class EnvScope {
 public:
  // The old value is copied into a string before setenv runs, because the pointer getenv returns
  // may not survive a change to the same variable.
  EnvScope(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    // The last argument asks for overwriting; with 0 an inherited LC_ALL would stay and the case
    // would test the machine's own locale.
    setenv(name, value.c_str(), 1);
  }
  ~EnvScope() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // The pointer is kept, not the text, so the name must outlive the scope; the tests pass string
  // literals.
  const char* name_;
  std::string old_;
  // Tells a variable that was set to an empty string from one that was not set: the first is set
  // again, the second is removed.
  bool had_ = false;
};

// ---- Locale ---------------------------------------------------------------

TEST(ShellHelpersTest, CharsetForUserLanguageFollowsTheTable) {
  // One locale with the Windows language identifier and character set expected from it. The whole
  // identifier matters: 1028 and 2052 are both Chinese, with the same low ten bits (4), yet they
  // need 136 and 134.
  struct Case {
    const char* locale;
    int langId;
    int charset;
  };
  const Case cases[] = {
      {"ar_SA.UTF-8", 1025, 178}, {"zh_TW.UTF-8", 1028, 136},
      {"el_GR.UTF-8", 1032, 161}, {"he_IL.UTF-8", 1037, 177},
      {"ja_JP.UTF-8", 1041, 128}, {"ko_KR.UTF-8", 1042, 129},
      {"ru_RU.UTF-8", 1049, 204}, {"tr_TR.UTF-8", 1055, 162},
      {"vi_VN.UTF-8", 1066, 163}, {"zh_CN.UTF-8", 2052, 134},
      {"en_US.UTF-8", 1033, 1},   {"th_TH.UTF-8", 1054, 1},
      {"de_DE.UTF-8", 1031, 1},   {"C", 1033, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    // Lives for one pass, so the variable is back to its former state before the next locale is
    // set.
    EnvScope all("LC_ALL", c.locale);
    // Checked before the character set, so a failure shows whether the locale was misread or the
    // table gave the wrong answer.
    EXPECT_EQ(w32::GetUserDefaultLangID(), c.langId);
    EXPECT_EQ(CharsetForUserLanguage(), c.charset);
  }
}

TEST(ShellHelpersTest, DoubleByteSystemsAreJapaneseKoreanAndChinese) {
  for (const auto& [locale, dbcs] :
       std::vector<std::pair<const char*, bool>>{{"ja_JP.UTF-8", true},
                                                 {"ko_KR.UTF-8", true},
                                                 {"zh_CN.UTF-8", true},
                                                 {"zh_TW.UTF-8", true},
                                                 {"en_GB.UTF-8", false},
                                                 {"ru_RU.UTF-8", false}}) {
    SCOPED_TRACE(locale);
    EnvScope all("LC_ALL", locale);
    EXPECT_EQ(IsDBCSSystem(), dbcs);
  }
}

// ---- Windows --------------------------------------------------------------

class ShellWindowsTest : public ::testing::Test {
 protected:
  // The order matters: the host comes first because the layers above run on it, the classes must
  // be registered before a window names them, and the frame must exist before a test attaches a
  // window to it.
  void SetUp() override {
    // Install takes ownership; the test keeps a plain pointer to drive keys and clicks. The cast
    // relies on Install returning the host it was just given.
    host_ = static_cast<host::HeadlessHost*>(
        &host::Install(std::make_unique<host::HeadlessHost>(800, 600)));
    tb::ResetEvents();
    tb::InitWindows();
    tb::InitMenus();
    w32::WNDCLASSA wc{};
    wc.lpfnWndProc = &w32::DefWindowProcA;
    wc.lpszClassName = "ShellHelpersFrame";
    ASSERT_NE(w32::RegisterClassA(&wc), 0);
    // The same record is registered again under a second name, so both classes share the default
    // window procedure.
    wc.lpszClassName = "ShellHelpersPlain";
    ASSERT_NE(w32::RegisterClassA(&wc), 0);
    gFrameWindow = w32::CreateWindowExA(0, "ShellHelpersFrame", "Orbidraft", 0x06CF0000, 0, 0, 800,
                                        600, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(gFrameWindow, nullptr);
    // The frame has to be visible, since the palette helpers leave the palettes as they are while
    // it is hidden.
    w32::ShowWindow(gFrameWindow, w32::SW_SHOW);
    ResetShellHelpers();
  }
  // Runs even when an ASSERT in SetUp has failed, so it may meet a half-built platform. It goes
  // from the shell down to the host, and gFrameWindow is cleared before the window layer that
  // holds the frame is reset.
  void TearDown() override {
    ResetShellHelpers();
    gFrameWindow = nullptr;
    w32::ResetWindowsApi();
    w32::ResetPlatformLayer();
    tb::ShutDownMenus();
    tb::ShutDownWindows();
    tb::ResetEvents();
    host::Uninstall();
  }
  // A toolbox window of the given content size with a plain native window.
  w32::HWND NewNativeWindow(std::int16_t width, std::int16_t height) {
    // Toolbox rectangles go top, left, bottom, right, so a width of 200 and a height of 100 give
    // {40, 40, 140, 240}. The casts are needed because the sums are ints, which braces would
    // refuse to narrow.
    const tb::Rect r{40, 40, static_cast<std::int16_t>(40 + height),
                     static_cast<std::int16_t>(40 + width)};
    tb::WindowPtr w =
        tb::NewCWindow(nullptr, &r, "W", true, tb::noGrowDocProc, tb::kInFront, false, 0);
    return w32::AttachNativeWindow(w, "ShellHelpersPlain", gFrameWindow);
  }
  // Not owned, and valid from SetUp until TearDown uninstalls the host.
  host::HeadlessHost* host_ = nullptr;
};

TEST_F(ShellWindowsTest, KeepRectInsideMovesBottomThenTopThenRightThenLeft) {
  const w32::RECT bounds{0, 0, 800, 600};
  struct Case {
    w32::RECT in;
    w32::LONG left, top;
  };
  // The second case is 100 too far right and 50 too low, so it lands at 600, 500. In the last, the
  // bottom edge first pulls the top from -100 to -400 and the top edge then sets it to 0; left
  // goes through -300 to 0 the same way. Correcting top and left last is what keeps the corner of
  // an oversized rectangle in view.
  const Case cases[] = {
      {{100, 100, 300, 200}, 100, 100},  // inside: unchanged
      {{700, 550, 900, 650}, 600, 500},  // below and right: moved back
      {{-50, -20, 100, 80}, 0, 0},       // above and left: onto the edges
      {{-100, -100, 1000, 900}, 0, 0},   // larger than the bounds: top-left
  };
  for (const Case& c : cases) {
    w32::RECT r = c.in;
    KeepRectInside(&r, bounds);
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.top, c.top);
  }
}

TEST_F(ShellWindowsTest, CenterNativeWindowCentresAndPutsAWindowLargerThanTheDesktopTopLeft) {
  w32::RECT desk{};
  w32::GetDesktopRect(&desk);
  struct Case {
    std::int16_t width, height;
    bool h, v;
  };
  // The second case centres horizontally alone, so its top must stay where it was.
  for (const Case c :
       {Case{200, 100, true, true}, Case{200, 100, true, false}, Case{2000, 1500, true, true}}) {
    SCOPED_TRACE(c.width);
    w32::HWND hwnd = NewNativeWindow(c.width, c.height);
    ASSERT_NE(hwnd, nullptr);
    w32::RECT before{};
    w32::GetWindowRect(hwnd, &before);
    CenterNativeWindow(hwnd, c.h, c.v, false);
    w32::RECT after{};
    w32::GetWindowRect(hwnd, &after);
    // Measured from the native window, because the case's width and height are those of the
    // content.
    const int w = before.right - before.left, h = before.bottom - before.top;
    if (w > desk.right - desk.left) {
      // Only the top-left corner is used: the desktop's.
      EXPECT_EQ(after.left, desk.left);
      EXPECT_EQ(after.top, desk.top);
    } else {
      EXPECT_EQ(after.right - after.left, w);  // the size stays
      // The halves are taken separately, and that decides odd sizes: a width of 201 on a desktop
      // 800 wide starts at 400 - 100 = 300, while (800 - 201) / 2 would give 299.
      EXPECT_EQ(after.left, desk.left + (desk.right - desk.left) / 2 - w / 2);
      EXPECT_EQ(after.top, c.v ? desk.top + (desk.bottom - desk.top) / 2 - h / 2 : before.top);
    }
    w32::DestroyWindow(hwnd);
  }
}

TEST_F(ShellWindowsTest, ModalSuppressionHidesPalettesUntilTheOutermostEnd) {
  // A floating palette owned by the frame.
  const tb::Rect r{100, 500, 250, 700};
  tb::WindowPtr palette =
      tb::NewCWindow(nullptr, &r, "Palette", true, tb::floatGrowProc, tb::kInFront, true, 0);
  w32::HWND hwnd = w32::AttachNativeWindow(palette, "ShellHelpersPlain", gFrameWindow);
  ASSERT_NE(hwnd, nullptr);
  // An operation and the state expected right after it. The list opens with an unmatched end: if
  // that took the counter to -1, the following begin would bring it to 0 and the palettes would
  // stay up.
  struct Step {
    char op;  // 'b' begin, 'e' end
    int counter;
    bool shown;
  };
  // Nested begins show the palettes only when the outermost ends; an
  // unmatched end does nothing.
  const Step steps[] = {{'e', 0, true},  {'b', 1, false}, {'b', 2, false},
                        {'e', 1, false}, {'e', 0, true},  {'e', 0, true}};
  for (const Step& s : steps) {
    if (s.op == 'b')
      BeginModalSuppression();
    else
      EndModalSuppression();
    EXPECT_EQ(ModalSuppressionCounter, s.counter);
    EXPECT_EQ(ModalSuppressionActive(), s.counter != 0);
    EXPECT_EQ(w32::IsWindowVisible(hwnd) != 0, s.shown);
  }
  // The platform's modal dialogs run between the two once installed.
  InstallModalSuppression();
  {
    // The scope reaches the shell's counter through the installed hooks: its constructor begins
    // the suppression and its destructor ends it, which the checks after the block rely on.
    tb::ModalSuppressionScope scope;
    EXPECT_EQ(ModalSuppressionCounter, 1);
    EXPECT_FALSE(w32::IsWindowVisible(hwnd));
  }
  EXPECT_EQ(ModalSuppressionCounter, 0);
  EXPECT_TRUE(w32::IsWindowVisible(hwnd));
  // The hooks are process-wide, so they are taken out before another test opens a dialog.
  tb::SetModalSuppressionHooks(nullptr, nullptr);
}

TEST_F(ShellWindowsTest, PalettesHideInTheBackgroundButNeverShowDuringAModalDialog) {
  const tb::Rect r{100, 500, 250, 700};
  tb::WindowPtr palette =
      tb::NewCWindow(nullptr, &r, "Palette", true, tb::floatGrowProc, tb::kInFront, true, 0);
  w32::HWND hwnd = w32::AttachNativeWindow(palette, "ShellHelpersPlain", gFrameWindow);
  ASSERT_NE(hwnd, nullptr);
  auto shown = [&] { return w32::IsWindowVisible(hwnd) != 0; };
  HideOwnedPopupWindows();
  EXPECT_FALSE(shown());
  ShowOwnedPopupWindows();
  EXPECT_TRUE(shown());
  // While a modal dialog is up the application's return does not bring them
  // back; the end of the dialog does.
  BeginModalSuppression();
  ShowOwnedPopupWindows();
  EXPECT_FALSE(shown());
  HideOwnedPopupWindows();
  EXPECT_FALSE(shown());
  // Ending the suppression shows the palettes even though a hide was asked for while it was
  // active.
  EndModalSuppression();
  EXPECT_TRUE(shown());
  // A hidden frame leaves them as they are.
  w32::ShowWindow(gFrameWindow, w32::SW_HIDE);
  // Makes sure that hiding the frame did not itself hide the palette; otherwise the next check
  // would say nothing about HideOwnedPopupWindows.
  ASSERT_TRUE(shown());
  HideOwnedPopupWindows();
  EXPECT_TRUE(shown());
  w32::ShowWindow(gFrameWindow, w32::SW_SHOW);
}

TEST_F(ShellWindowsTest, EachWindowStyleFillsTheRecordAndOnlyThreeUseItForTheNextWindow) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*use)();
    std::uint32_t style, exStyle, nonModal, resizable;
    bool forNext;
  };
  const Case cases[] = {
      {"tool bar", &w32::UseToolBarWindowStyle, 0x40000100, 0x8, 1, 0, true},
      {"floating", [] { w32::UseFloatingWindowStyle(false, false); }, 0x80C00000, 0x188, 1, 0,
       true},
      {"floating, close box", [] { w32::UseFloatingWindowStyle(true, false); }, 0x80C80000, 0x188,
       1, 0, true},
      {"floating, resizable", [] { w32::UseFloatingWindowStyle(true, true); }, 0x80CC0100, 0x188, 1,
       1, true},
      {"modal", &w32::UseModalWindowStyle, 0x80C00000, 0x8, 0, 0, true},
      {"pop-up border", &w32::UsePopupBorderStyle, 0x80800000, 0x8, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, or the 1 left by the modal style would still be there when the pop-up
    // border is expected to leave 0.
    w32::SetPlatformOption(53, 0);
    c.use();
    const w32::NextWindowStyleRecord* r = w32::GetNextWindowStyle();
    ASSERT_NE(r, nullptr);
    // The record is packed: its fields are read by value.
    const std::uint32_t style = r->style, exStyle = r->exStyle, nonModal = r->nonModal,
                        resizable = r->resizable;
    EXPECT_EQ(style, c.style);
    EXPECT_EQ(exStyle, c.exStyle);
    EXPECT_EQ(nonModal, c.nonModal);
    EXPECT_EQ(resizable, c.resizable);
    EXPECT_EQ(w32::GetPlatformOption(86), 1);
    EXPECT_EQ(w32::GetPlatformOption(53), c.forNext ? 1 : 0);
  }
}

TEST_F(ShellWindowsTest, TheNextWindowTakesTheStyleOnceAndTheOneAfterItDoesNot) {
  const tb::Rect r{60, 60, 160, 260};
  w32::UseFloatingWindowStyle(true, true);
  tb::WindowPtr first =
      tb::NewCWindow(nullptr, &r, "First", true, tb::noGrowDocProc, tb::kInFront, true, 0);
  // The layer and the grow box come from the recorded style, not from noGrowDocProc: the second
  // window is made with the same arguments and lands in the document layer.
  EXPECT_EQ(first->layer, tb::WindowLayer::kFloating);
  EXPECT_TRUE(first->hasGrow);
  // Making the window used up the request, which is why the second one is unaffected.
  EXPECT_EQ(w32::GetPlatformOption(53), 0);
  tb::WindowPtr second =
      tb::NewCWindow(nullptr, &r, "Second", true, tb::noGrowDocProc, tb::kInFront, true, 0);
  EXPECT_EQ(second->layer, tb::WindowLayer::kDocument);
  w32::UseModalWindowStyle();
  tb::WindowPtr modal =
      tb::NewCWindow(nullptr, &r, "Modal", true, tb::noGrowDocProc, tb::kInFront, true, 0);
  EXPECT_EQ(modal->layer, tb::WindowLayer::kModal);
  w32::UsePopupBorderStyle();  // recorded, not used by the next window
  tb::WindowPtr plain =
      tb::NewCWindow(nullptr, &r, "Plain", true, tb::documentProc, tb::kInFront, true, 0);
  EXPECT_EQ(plain->procID, tb::documentProc);
  for (tb::WindowPtr w : {first, second, modal, plain}) tb::DisposeWindow(w);
}

TEST_F(ShellWindowsTest, TheTooltipItemOfTheMenuBarFollowsItsCommand) {
  tb::MenuHandle menu = tb::NewMenu(129, "Window");
  tb::AppendMenuItemText(menu, "Show Tooltips");
  tb::InsertMenu(menu, 0);
  tb::BindCommandToItem(29999, 129, 1);
  CheckFrameMenuItem(29999, true);
  EXPECT_EQ(tb::GetItemMark(menu, 1), tb::checkMark);
  CheckFrameMenuItem(29999, false);
  EXPECT_EQ(tb::GetItemMark(menu, 1), tb::noMark);
  CheckFrameMenuItem(12345, true);  // a command no item carries: nothing
  // The binding names menu 129, so it goes before the menu does.
  tb::ClearCommandBindings();
  tb::DeleteMenu(129);
}

TEST_F(ShellWindowsTest, TheInterfaceFontIsTahomaAtTwelvePointsTimesTheScale) {
  MakeUIFontNumber(1.5f);
  EXPECT_EQ(TahomaFontNumber, tb::FontNumberOf("Tahoma"));
  // 12 times 1.5 is 18, and 12 times 1.25 below is 15.
  EXPECT_EQ(TahomaFontSize, 18);
  MakeUIFontNumber(1.25f);
  EXPECT_EQ(TahomaFontSize, 15);
  // Tahoma is drawn by DejaVu Sans: a regular and a bold face.
  EXPECT_EQ(TahomaWeights(), 2u | 4u);
  // Without a frame window nothing is made.
  ResetShellHelpers();
  // A marker value: if it is still there after the call, no font number was looked up.
  TahomaFontNumber = -1;
  gFrameWindow = nullptr;
  MakeUIFontNumber(2.0f);
  EXPECT_EQ(TahomaFontNumber, -1);
  EXPECT_EQ(TahomaWeights(), 0u);
  // A global that this test has changed, put back to the unscaled size for the tests that follow.
  TahomaFontSize = 12;
}

TEST_F(ShellWindowsTest, TahomasTextBoxGrowsDownwardByTheViewScaleFactor) {
  tb::GWorldPtr world = nullptr;
  const tb::Rect r{0, 0, 10, 10};
  ASSERT_EQ(tb::NewGWorld(&world, 32, &r, tb::kNoHandle, nullptr, 0), 0);
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&port, &device);
  // Font and size are set on the current port, so an offscreen one is made current and the
  // previous port and device are kept for the end.
  tb::SetGWorld(world, nullptr);
  const float screenScale = fw::GetScreenScale();
  // The face that draws Tahoma, under its own name, keeps its box.
  for (const char* face : {"Tahoma", "DejaVu Sans"}) {
    for (const float factor : {1.0f, 1.25f, 1.5f, 2.0f}) {
      SCOPED_TRACE(std::string(face) + " " + std::to_string(factor));
      fw::SetScreenScale(factor);
      ASSERT_FLOAT_EQ(fw::ViewScaleFactor(), factor);
      tb::TextFont(tb::FontNumberOf(face));
      tb::TextSize(12);
      // The unadjusted metrics at the same font, size and scale, the baseline for both faces.
      tb::FontInfo plain{};
      tb::GetFontInfo(&plain);
      tb::FontInfo info{};
      const std::int16_t height = ShellAdjustTextBoxForTahoma(&info);
      const bool tahoma = std::string(face) == "Tahoma";
      // The cast drops the fraction after the sum. With an ascent of 12, a descent of 3 and a
      // factor of 1.25, 10.75 becomes 10 and 4.25 becomes 4, so the box loses a unit of height; a
      // factor of 2 gives 10 and 5 and keeps it.
      EXPECT_EQ(info.ascent,
                tahoma ? static_cast<std::int16_t>(plain.ascent - factor) : plain.ascent);
      EXPECT_EQ(info.descent,
                tahoma ? static_cast<std::int16_t>(plain.descent + factor) : plain.descent);
      EXPECT_EQ(info.leading, plain.leading);
      EXPECT_EQ(height, info.ascent + info.descent + info.leading);
    }
  }
  fw::SetScreenScale(screenScale);
  // The old port becomes current again before the offscreen one is disposed of, so the current
  // port never points at freed memory.
  tb::SetGWorld(port, device);
  tb::DisposeGWorld(world);
}

TEST_F(ShellWindowsTest, TheColourChooserKeepsItsCustomColoursForTheRun) {
  // Each run of the chooser does `act` with the dialog's content rectangle,
  // once it is up; a loop left waiting is cancelled.
  int idles = 0;
  std::function<void(const tb::Rect&)> act;
  // RunColorDialog does not return until the dialog closes, so the input has to come from inside
  // its loop, through this hook. The idle count runs on over all three dialogs.
  tb::SetModalIdleHook([&] {
    if (++idles == 2000) {
      ADD_FAILURE() << "the colour chooser waited for input";
      host_->Key(host::kVK_Escape);
    }
    tb::WindowPtr d = tb::FrontWindow();
    if (!act || !d || !tb::IsDialog(d)) return;
    const tb::Rect c = tb::GetWindowContentRect(d);
    // Taken out and cleared before it is called, so one run's input is sent once even if the hook
    // is entered again. The explicit null is needed because a moved-from std::function has no
    // specified state.
    auto now = std::move(act);
    act = nullptr;
    now(c);
  });
  const tb::RGBColor start{65535, 0, 0};
  // Components are 16 bits wide: 200 becomes 51200.
  const tb::RGBColor chosen{10 * 256, 200 * 256, 40 * 256};
  // Typed 10, 200, 40, added to the first custom well, then OK: each 8-bit
  // component comes back times 256.
  tb::RGBColor colour = start;
  // Relies on the first field having the focus when the dialog opens, and on typing replacing what
  // a field holds; the start colour would otherwise mix with the typed digits.
  act = [&](const tb::Rect& c) {
    host_->TypeText("10");
    host_->Key(host::kVK_Tab);
    host_->TypeText("200");
    host_->Key(host::kVK_Tab);
    host_->TypeText("40");
    // Offsets from the content's top-left corner, tied to the dialog's layout; they must change
    // with it, as must those of the well clicked below.
    host_->Click(c.left + 343, c.top + 196);  // "Add to custom"
    host_->Key(host::kVK_Return);
  };
  EXPECT_TRUE(RunColorDialog(&colour));
  EXPECT_EQ(colour, chosen);
  EXPECT_FALSE(ModalSuppressionActive());
  // Cancelled: the colour stays.
  colour = start;
  act = [&](const tb::Rect&) { host_->Key(host::kVK_Escape); };
  EXPECT_FALSE(RunColorDialog(&colour));
  EXPECT_EQ(colour, start);
  EXPECT_FALSE(ModalSuppressionActive());
  // A later run still offers the custom colour: its first well, then OK.
  act = [&](const tb::Rect& c) {
    // The colour passed in is still the start colour, so getting the chosen one back shows that
    // the well outlived both the first dialog and the cancelled one.
    host_->Click(c.left + 26, c.top + 186);
    host_->Key(host::kVK_Return);
  };
  EXPECT_TRUE(RunColorDialog(&colour));
  EXPECT_EQ(colour, chosen);
  // The hook refers to this test's local variables and must be gone before they are.
  tb::SetModalIdleHook(nullptr);
  tb::ShutDownDialogs();
}

// ---- Rotated text --------------------------------------------------------

TEST(ShellHelpersBitmapTest, RotatedFontFieldsFollowSizeStyleAndAngle) {
  EnvScope all("LC_ALL", "ru_RU.UTF-8");
  tb::GWorldPtr world = nullptr;
  const tb::Rect r{0, 0, 10, 10};
  ASSERT_EQ(tb::NewGWorld(&world, 32, &r, tb::kNoHandle, nullptr, 0), 0);
  w32::HDC dc = w32::PortDC(world);
  // An origin other than zero, so that the checks can tell whether font creation depends on it or
  // disturbs it.
  w32::SetWindowOrgEx(dc, 5, 7, nullptr);
  struct Case {
    std::uint32_t style;
    double degrees;
    w32::LONG weight, escapement;
    int italic, underline, strike;
  };
  // Angles become tenths of a degree with the rest cut off: 45.26 gives 452, not 453, and -90
  // gives -900. Style 1 asks for weight 700; 2, 4 and 8 are set together and turn on italic,
  // underline and strike-out.
  for (const Case c : {Case{0, 0.0, 0, 0, 0, 0, 0}, Case{1, 45.26, 700, 452, 0, 0, 0},
                       Case{2 | 4 | 8, -90.0, 0, -900, 1, 1, 1}}) {
    w32::HFONT font = CreateRotatedFont(dc, "Tahoma", 14, c.style, c.degrees);
    ASSERT_NE(font, nullptr);
    w32::LOGFONTA f{};
    ASSERT_EQ(w32::GetObjectA(font, sizeof f, &f), static_cast<int>(sizeof f));
    // In Win32 a negative height asks for the character height rather than the cell height.
    EXPECT_EQ(f.lfHeight, -14);  // from the origin-free state, whatever the DC's origin
    EXPECT_EQ(f.lfWeight, c.weight);
    EXPECT_EQ(f.lfEscapement, c.escapement);
    EXPECT_EQ(f.lfOrientation, c.escapement);
    EXPECT_EQ(f.lfItalic, c.italic);
    EXPECT_EQ(f.lfUnderline, c.underline);
    EXPECT_EQ(f.lfStrikeOut, c.strike);
    EXPECT_EQ(f.lfCharSet, 204);  // the user's character set
    EXPECT_STREQ(f.lfFaceName, "Tahoma");
    w32::DeleteObject(font);
  }
  // The DC's own state came back.
  w32::POINT p{0, 0};
  w32::LPtoDP(dc, &p, 1);
  // A device point is the logical point less the window origin, so 0, 0 maps to -5, -7 while the
  // origin set above is still in force.
  EXPECT_EQ(p.x, -5);
  EXPECT_EQ(p.y, -7);
  w32::SetWindowOrgEx(dc, 0, 0, nullptr);
  tb::DisposeGWorld(world);
}

}  // namespace
