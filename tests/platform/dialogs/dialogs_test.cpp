/*
 * Drives dialogs from start to finish on the headless host. The form tests queue keys and clicks
 * on host_ and then call ModalDialog, which takes them in order and answers the item they hit; the
 * results are read back through item handles. Input must be queued before the call, because a loop
 * that finds none idles until the fixture fails the test and sends Escape. The last test loads a
 * dialog from the built program resources instead and checks the drawing of a custom item.
 */
#include "platform/dialogs/dialogs.h"

#include <gtest/gtest.h>

#include "platform/failures/last_errors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/scrap/scrap.h"
#include "tests/platform/dialogs/dialog_test_support.h"

namespace tb {
namespace {
using namespace tb::testing;

// The text is taken by value and moved, so literals and temporaries both serve; template fields
// not set here keep their defaults.
DialogItemTemplate Item(std::int16_t type, Rect box, std::string text = {}) {
  DialogItemTemplate t;
  t.type = type;
  t.box = box;
  t.text = std::move(text);
  return t;
}

// OK, Cancel, a name field, a count field and a check box.
std::vector<DialogItemTemplate> FormItems() {
  // Item numbers are positions in this list counted from 1: OK is 1, Cancel 2, the name 3, the
  // count 4, the check box 5. The tests use these numbers directly, so a new item belongs at the
  // end. Each Rect is top, left, bottom, right.
  return {Item(ctrlItem + btnCtrl, Rect{120, 200, 142, 270}, "OK"),
          Item(ctrlItem + btnCtrl, Rect{120, 120, 142, 190}, "Cancel"),
          Item(editText, Rect{20, 100, 36, 270}, "Layer"),
          Item(editText, Rect{50, 100, 66, 160}, "1"),
          Item(ctrlItem + chkCtrl, Rect{80, 100, 98, 270}, "&Visible")};
}

class DialogManagerTest : public DialogTest {
 protected:
  DialogPtr MakeForm() {
    const Rect bounds{100, 100, 260, 390};
    DialogPtr d = NewDialogFromItems(&bounds, "Layer", true, movableDBoxProc, kInFront, false, 0,
                                     FormItems());
    // Makes Escape answer item 2, which the tests use to end their loops.
    SetDialogCancelItem(d, 2);
    DrawDialog(d);
    return d;
  }
  // Fetches the item's handle first and reads the text through that; type and box are filled only
  // because the call asks for them.
  static std::string Text(DialogPtr d, std::int16_t item) {
    std::int16_t type = 0;
    Handle h;
    Rect box;
    GetDialogItem(d, item, &type, &h, &box);
    Str255 s;
    GetDialogItemText(h, s);
    return s.Str();
  }
};

TEST_F(DialogManagerTest, TypingTabbingAndClickingAnswerItems) {
  DialogPtr d = MakeForm();
  EXPECT_EQ(GetDialogKeyboardFocusItem(d), 3);  // the first edit text
  std::int16_t hit = 0;
  host_->TypeText("Walls");  // replaces the selected "Layer"
  ModalDialog(nullptr, &hit);
  EXPECT_EQ(hit, 3);  // a key answers the edit text it went to
  // ModalDialog returns after each typed letter, so the five letters of "Walls" take the call
  // above and these four.
  for (int i = 0; i < 4; ++i) ModalDialog(nullptr, &hit);
  EXPECT_EQ(Text(d, 3), "Walls");
  // Tab moves the focus without answering an item, so a single call covers both it and the "7".
  host_->Key(kVK_Tab);
  host_->TypeText("7");
  ModalDialog(nullptr, &hit);
  EXPECT_EQ(GetDialogKeyboardFocusItem(d), 4);
  EXPECT_EQ(Text(d, 4), "7");

  const Point box = ItemCentre(d, 5);
  host_->Click(box.h, box.v);
  ModalDialog(nullptr, &hit);
  EXPECT_EQ(hit, 5);
  std::int16_t type = 0;
  Handle control;
  Rect r;
  GetDialogItem(d, 5, &type, &control, &r);
  // The value is set through the control handle and read back through the item number, so both
  // must reach the same control.
  SetControlValue(control, 1);
  EXPECT_EQ(GetDialogItemValue(d, 5), 1);

  // A dimmed OK takes neither clicks nor Return; Escape still cancels.
  Handle ok;
  GetDialogItem(d, 1, &type, &ok, &r);
  // 255 is the Control Manager's highlight value for an inactive control.
  HiliteControl(ok, 255);
  const Point okAt = ItemCentre(d, 1);
  host_->Click(okAt.h, okAt.v);
  host_->Key(kVK_Return);
  host_->Key(kVK_Escape);
  // All three inputs wait in the queue for this one call. Had the click or Return been taken, it
  // would have ended with 1 rather than 2.
  ModalDialog(nullptr, &hit);
  EXPECT_EQ(hit, 2);
  DisposeDialog(d);
  EXPECT_FALSE(IsDialog(d));
}

// The editing keys of a text field: select all, line start and end, cut,
// copy and paste through the scrap. Each case starts from the field holding
// "Layer" with the caret after its "La".
TEST_F(DialogManagerTest, TextFieldsTakeTheEditingKeys) {
  using host::kModCommand;
  using host::kModControl;
  constexpr std::uint16_t kCtrl = kModCommand | kModControl;  // what the Ctrl key gives
  struct Key {
    std::uint16_t code;
    std::uint16_t modifiers;
  };
  // cut and typeX share a key code; the modifiers alone decide between a command and a letter.
  const Key selectAll{host::kVK_A, kCtrl}, cut{host::kVK_X, kCtrl}, copy{host::kVK_C, kCtrl},
      paste{host::kVK_V, kCtrl}, home{host::kVK_Home, 0}, end{host::kVK_End, 0},
      typeX{host::kVK_X, 0}, save{host::kVK_S, kCtrl};
  struct Case {
    const char* name;
    std::vector<Key> keys;
    const char* text;
    const char* scrap;  // the scrap's text afterwards; null: not looked at
    const char* otherProgram = nullptr;  // put on the system clipboard first
    const char* systemAfter = nullptr;   // the system clipboard afterwards
  };
  // In the paste-twice case the field goes from "Layer" to empty, then "Layer", then "LayerLayer",
  // since the caret ends up behind the pasted text.
  const Case cases[] = {
      {"select all, then type", {selectAll, typeX}, "x", nullptr},
      {"end", {end, typeX}, "Layerx", nullptr},
      {"home", {home, typeX}, "xLayer", nullptr},
      {"cut all, paste twice", {selectAll, cut, paste, paste}, "LayerLayer", "Layer"},
      {"copy all, paste at the end",
       {selectAll, copy, end, paste},
       "LayerLayer",
       "Layer",
       nullptr,
       "Layer"},
      {"cut all", {selectAll, cut}, "", "Layer", nullptr, "Layer"},
      {"paste what another program copied", {selectAll, paste}, "Walls", nullptr, "Walls"},
      {"another Command key types nothing", {save, end}, "Layer", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogPtr d = MakeForm();
    SelectDialogItemText(d, 3, 2, 2);
    // The scrap outlasts a dialog, so it is emptied for each case. This comes before
    // SetClipboardText, or it could wipe the other program's text.
    ZeroScrap();
    UnloadScrap();
    if (c.otherProgram) host_->SetClipboardText(c.otherProgram);
    for (const Key& k : c.keys) host_->Key(k.code, k.modifiers);
    // Queued last, so the loop below answers 2 only after the case's keys have been handled.
    host_->Key(kVK_Escape);
    std::int16_t hit = 0;
    while (hit != 2) ModalDialog(nullptr, &hit);
    EXPECT_EQ(Text(d, 3), c.text);
    if (c.scrap) {
      OwnedHandle text(NewHandle(0));
      // The length comes from GetScrap and bounds the string below, as scrap text has no closing
      // zero to rely on.
      const std::int32_t length = GetScrap(text.get(), kScrapText, nullptr);
      ASSERT_GT(length, 0);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(Deref(text.get())),
                            static_cast<std::size_t>(length)),
                c.scrap);
    }
    if (c.systemAfter) {
      EXPECT_EQ(host_->ClipboardText(), c.systemAfter);
    }
    DisposeDialog(d);
  }
}

TEST_F(DialogManagerTest, FilterSeesEventsFirstAndMayAnswerAnItem) {
  DialogPtr d = MakeForm();
  host_->TypeText("x");
  std::int16_t hit = 0;
  int seen = 0;
  ModalDialog(
      [&](DialogPtr dialog, EventRecord* ev, std::int16_t* item) {
        EXPECT_EQ(dialog, d);
        // Answering false hands the event on to the dialog's own handling.
        if (ev->what != keyDown) return false;
        ++seen;
        *item = 1;  // the filter takes the key as OK
        return true;
      },
      &hit);
  EXPECT_EQ(hit, 1);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(Text(d, 3), "Layer");  // the key never reached the field
  DisposeDialog(d);
}

TEST_F(DialogManagerTest, SplashDialogFromTheProgramResourcesDrawsItsVersionLine) {
  // Kept in resRef_ so that TearDown closes the file.
  resRef_ = OpenResFile(std::string(ORB_BUILD_DIR) + "/resources/Orbidraft.rsrc");
  ASSERT_NE(resRef_, kNoResFile);
  DialogPtr d = GetNewDialog(4002, nullptr, kInFront);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(CountDITL(d), 5);
  std::int16_t drawnItem = 0;
  SetDialogItemProc(d, 5, [&](DialogPtr dialog, std::int16_t item) {
    drawnItem = item;
    // MoveTo and DrawText work in the current port, so it must be the dialog's for the item's
    // local box to fit.
    EXPECT_EQ(GetQDPort(), GetWindowPort(dialog));
    Rect box;
    std::int16_t type = 0;
    Handle h;
    GetDialogItem(dialog, item, &type, &h, &box);
    TextSize(11);
    const std::string line = "Version 2.0.2";
    // Centres the 13 characters: a box from 20 to 340 and a width of 80 start the text at (360 -
    // 80) / 2 = 140.
    MoveTo(static_cast<std::int16_t>((box.left + box.right - TextWidth(line.data(), 0, 13)) / 2),
           static_cast<std::int16_t>(box.bottom - 5));
    DrawText(line.data(), 0, 13);
  });
  const Rect screen = GetScreenPort()->portRect;
  // Centres a 360 by 150 window: on the 640 by 480 screen its left is 140 and its top 165.
  MoveWindow(d, static_cast<std::int16_t>((screen.right - 360) / 2),
             static_cast<std::int16_t>((screen.bottom - 150) / 2), true);
  ShowWindow(d);
  DrawDialog(d);
  PresentScreen();
  EXPECT_EQ(drawnItem, 5);
  Snapshot("dialogs_splash");
  DisposeDialog(d);

  EXPECT_EQ(GetNewDialog(4999, nullptr, kInFront), nullptr);
  // -192 is the Resource Manager's resNotFound.
  EXPECT_EQ(ResError(), -192);
}

}  // namespace
}  // namespace tb
