// The fill-pattern editor (view 2871): the user makes a pattern from a
// picture, pasted from the program's clipboard (Paste, when the scrap holds
// a 'PICT') or imported from an image file ('Impo'). TPixPatView ('PatV')
// shows the pattern being made, framed 3 pixels wide in black while it is
// the keyboard target; TEditPixPat3DWindow is the dialog's window. Each new
// picture gives a new pattern, a power of two from 8 to 128 pixels each way
// and not larger than the picture; the view owns its pattern until the
// dialog hands it over.
#pragma once

#include <functional>
#include <string>

#include "platform/framework/view.h"
#include "platform/quickdraw/qd_types.h"
#include "ui/look/windows.h"

inline constexpr std::int16_t kFillPatternDialogView = 2871;

class TPixPatView : public fw::TView {
  ORB_FW_DECLARE_CLASS(TPixPatView)
 public:
  TPixPatView() = default;
  TPixPatView(const TPixPatView&) = delete;
  ~TPixPatView() override;

  // Replaces the pattern (the old one is freed) and redraws.
  void ReplacePattern(tb::PixPatHandle pattern);
  // Hands the pattern over: the view no longer owns it.
  tb::PixPatHandle TakePattern();
  tb::PixPatHandle Pattern() const { return pattern_; }
  // A pattern made from the picture with resizing replaces the current
  // one; false (nothing changed) when none could be made.
  bool TakePicture(tb::PicHandle picture);

  bool WantsToBeTarget() const override { return true; }
  void BecameTarget() override;
  void ResignedTarget() override;
  void Draw(const fw::VRect& area) override;
  bool DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) override;
  void PrepareMenus() override;
  void RunMenuCommand(fw::CommandNumber command) override;

 private:
  void DrawFrame(bool black);
  tb::PixPatHandle pattern_;
};

class TEditPixPat3DWindow : public T3DWindow {
  ORB_FW_DECLARE_CLASS(TEditPixPat3DWindow)
 public:
  void DoPostCreate() override;
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
  TPixPatView* PatternView() const { return patternView_; }

 private:
  TPixPatView* patternView_ = nullptr;
};

// Asks the user for an image file through the program's picture import and
// answers it as a picture (null when cancelled or unreadable; the caller
// frees it). Tests install their own answer (null restores the import).
using ImportImageProc = std::function<tb::PicHandle()>;
void SetImportImageAsPicture(ImportImageProc proc);
tb::PicHandle ImportImageAsPicture();

// The dialog on a buffer holding a pattern reference (4 bytes): once the
// window is made, `prepare` replaces the reference by an independent copy,
// which the view edits. True with the view's pattern in the buffer on OK;
// otherwise the copy is freed and the buffer holds none.
bool RunFillPatternDialog(void* buffer, const std::function<void(void*)>& prepare);

void InitPixPatEditorClasses();
