/*
 * Runs the modal dialog that edits a fill pattern, whose handle comes and goes in the first four
 * bytes of the caller's buffer. While the dialog is up the pattern view owns the pattern; a
 * picture pasted from the clipboard or imported with the button becomes a new one through
 * TakePicture. On acceptance TakePattern moves ownership back to the buffer, and on cancel the
 * view disposes of the pattern and the buffer is set to 0.
 */
#include "attributes/pixpat_editor.h"

#include <cstring>

#include "attributes/entry_dialogs.h"
#include "attributes/pixpats_handler.h"
#include "core/picture_helpers.h"
#include "platform/failures/failures.h"
#include "platform/framework/command.h"
#include "platform/framework/control.h"
#include "platform/framework/dialog.h"
#include "platform/framework/menu_command_state.h"
#include "platform/framework/window.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"
#include "platform/scrap/scrap.h"

ORB_FW_DEFINE_CLASS(TPixPatView, TView)
ORB_FW_DEFINE_CLASS(TEditPixPat3DWindow, T3DWindow)

namespace {

// A local static is built on first use, so SetImportImageAsPicture may be called even during
// static initialization.
ImportImageProc& ImportProc() {
  static ImportImageProc proc;
  return proc;
}

// The events dialog views pass over (activation and the like).
bool PassedOver(fw::EventNumber n) { return n >= 24 && n <= 27; }

// The clipboard's picture in a new block, or none.
tb::PicHandle ScrapPicture() {
  // Starts empty because GetScrap resizes the block to fit the data. The caller owns the result
  // and must dispose of it.
  tb::Handle block = tb::NewHandle(0);
  if (!block) return {};
  std::int32_t offset = 0;
  if (tb::GetScrap(block, tb::kScrapPicture, &offset) <= 0) {
    tb::DisposeHandle(block);
    return {};
  }
  return tb::PicHandle(block);
}

bool ScrapHoldsPicture() {
  std::int32_t offset = 0;
  // Without a destination handle GetScrap only reports the size, so nothing is copied.
  return tb::GetScrap(tb::Handle(), tb::kScrapPicture, &offset) > 0;
}

}  // namespace

TPixPatView::~TPixPatView() {
  if (pattern_) tb::DisposePixPat(pattern_);
}

void TPixPatView::ReplacePattern(tb::PixPatHandle pattern) {
  // Passing the handle already held must not free it, as it stays in use.
  if (pattern_ && pattern_ != pattern) tb::DisposePixPat(pattern_);
  pattern_ = pattern;
  ForceRedraw();
}

tb::PixPatHandle TPixPatView::TakePattern() {
  const tb::PixPatHandle p = pattern_;
  // Forgetting the handle keeps the destructor from disposing of a pattern the caller now owns.
  pattern_ = {};
  return p;
}

bool TPixPatView::TakePicture(tb::PicHandle picture) {
  if (!picture) return false;
  // The picture stays the caller's to free, and a failed conversion leaves the current pattern in
  // place.
  const tb::PixPatHandle made = PictureToPixPat(picture, true);
  if (!made) return false;
  ReplacePattern(made);
  return true;
}

void TPixPatView::DrawFrame(bool black) {
  // This draws outside the normal Draw pass, so focus and pen state are put back afterwards. The
  // pen state does not include the colour, which is why black is set again separately.
  fw::FocusSaver saver;
  if (!Focus()) return;
  tb::PenState saved;
  tb::GetPenState(&saved);
  tb::PenNormal();
  tb::PenSize(3, 3);
  tb::ForeColor(black ? tb::blackColor : tb::whiteColor);
  const tb::Rect r = ViewToQDRect(GetExtent());
  tb::FrameRect(&r);
  tb::ForeColor(tb::blackColor);
  tb::SetPenState(&saved);
}

void TPixPatView::BecameTarget() {
  fw::TView::BecameTarget();
  DrawFrame(true);
}

void TPixPatView::ResignedTarget() {
  fw::TView::ResignedTarget();
  DrawFrame(false);
}

void TPixPatView::Draw(const fw::VRect&) {
  tb::PenNormal();
  tb::Rect r = ViewToQDRect(GetExtent());
  if (IsCurrentTarget()) {
    tb::PenSize(3, 3);
    tb::ForeColor(tb::blackColor);
    tb::FrameRect(&r);
    tb::PenNormal();
  }
  // Leaves the 3-pixel band to the target frame, so DrawFrame can paint it black or white without
  // touching the pattern: a 64 by 64 view fills 58 by 58.
  tb::InsetRect(&r, 3, 3);
  if (pattern_) {
    tb::FillCRect(&r, pattern_);
  } else {
    tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    tb::RGBBackColor(&white);
    tb::EraseRect(&r);
  }
}

bool TPixPatView::DoMouseCommand(const fw::VPoint&, const tb::EventRecord&) {
  // Being the target is what brings Paste to this view, through PrepareMenus and RunMenuCommand.
  TakeTargetRole();
  return true;
}

void TPixPatView::PrepareMenus() {
  fw::TView::PrepareMenus();
  fw::Enable(fw::cPaste, ScrapHoldsPicture());
}

void TPixPatView::RunMenuCommand(fw::CommandNumber command) {
  if (command != fw::cPaste) {
    fw::TView::RunMenuCommand(command);
    return;
  }
  tb::PicHandle picture = ScrapPicture();
  if (!picture) return;
  TakePicture(picture);
  // TakePicture has made its own pattern or failed; the clipboard copy is freed either way.
  tb::DisposeHandle(tb::Handle(picture));
}

void TEditPixPat3DWindow::DoPostCreate() {
  T3DWindow::DoPostCreate();
  // Stays null when the window has no such view, so its users test it first.
  patternView_ = dynamic_cast<TPixPatView*>(FindSubviewById(fw::MakeID("PatV")));
}

void TEditPixPat3DWindow::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                         const tb::EventRecord* event) {
  T3DWindow::RespondToEvent(eventNumber, source, event);
  if (PassedOver(eventNumber) || eventNumber != fw::mButtonHit) return;
  auto* item = dynamic_cast<fw::TView*>(source);
  if (!item || item->GetIdentifier() != fw::MakeID("Impo") || !patternView_) return;
  tb::PicHandle picture = ImportImageAsPicture();
  if (!picture) return;
  patternView_->TakePicture(picture);
  tb::KillPicture(picture);
}

void SetImportImageAsPicture(ImportImageProc proc) { ImportProc() = std::move(proc); }

tb::PicHandle ImportImageAsPicture() {
  if (ImportProc()) return ImportProc()();
  // The program's picture import: its open dialog, picture files read
  // directly, other images through the graphics filters.
  tb::PicHandle picture;
  // The two-argument overload, not a recursive call; any result but 0 counts as no picture.
  if (::ImportImageAsPicture(&picture, nullptr) != 0) return {};
  return picture;
}

bool RunFillPatternDialog(void* buffer, const std::function<void(void*)>& prepare) {
  fw::TWindow* window = fw::MakeDialogWindow(kFillPatternDialogView);
  struct Closer {
    fw::TWindow* w;
    ~Closer() { w->CloseAndRelease(); }
  } closer{window};
  // Closer runs on every return, after the return value and the buffer are set, so an accepted
  // pattern has to leave the view before the window goes.
  auto* editor = dynamic_cast<TEditPixPat3DWindow*>(window);
  TPixPatView* view = editor ? editor->PatternView() : nullptr;
  if (!view) view = dynamic_cast<TPixPatView*>(window->FindSubviewById(fw::MakeID("PatV")));
  const std::uint32_t none = 0;
  if (!view) {
    std::memcpy(buffer, &none, 4);
    return false;
  }
  // Runs before the handle is read, so it can put a copy in the buffer. Whatever handle is there
  // afterwards belongs to the view and is disposed of on cancel or replacement.
  if (prepare) prepare(buffer);
  tb::PixPatHandle copy;
  std::memcpy(&copy.id, buffer, 4);
  view->ReplacePattern(copy);
  if (RunEntryDialogWindow(window)) {
    const tb::PixPatHandle made = view->TakePattern();
    std::memcpy(buffer, &made.id, 4);
    return true;
  }
  // Disposes of the working pattern now; the 0 then keeps the caller from using the dead handle.
  view->ReplacePattern({});
  std::memcpy(buffer, &none, 4);
  return false;
}

void InitPixPatEditorClasses() {
  (void)TPixPatView::ClassRecord();
  (void)TEditPixPat3DWindow::ClassRecord();
}
