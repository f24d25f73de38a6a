/*
 * Keeps a styled TextEdit record in step with a view. Text, style, wrap and alignment live in
 * fields until the view has a window; GetHTE then builds the record from them. Drawing, editing
 * and hit-testing go through PrepareTE first, which focuses the view and rewrites the record's
 * rectangles for the current drawing offset. Edits from keys and commands then call TextChanged,
 * which refits the frame, and ForceRedraw. The record is owned through te_ until ReleaseTE gives
 * it away.
 */
#include "platform/framework/text_view.h"

#include <algorithm>

#include "platform/framework/menu_command_state.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/window.h"
#include "platform/host/keys.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/cursors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/sound.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/textedit/te_system_scrap.h"
#include "platform/textedit/textedit.h"
#include "platform/windows/window_record.h"

namespace fw {

ORB_FW_DEFINE_CLASS(TTEView, TView)

namespace {

// Room right of the widest line for the caret.
constexpr VCoordinate kCaretRoom = 2;

// RespondToKeyDown handles these before it tests editable_, so the caret can also be moved through
// read-only text.
bool IsMovingKey(std::uint8_t ch) {
  return ch == host::kLeftArrowChar || ch == host::kRightArrowChar || ch == host::kUpArrowChar ||
         ch == host::kDownArrowChar || ch == host::kHomeChar || ch == host::kEndChar;
}

// Keys that move the caret toward the start of the text.
bool MovesBack(std::uint8_t ch) {
  return ch == host::kLeftArrowChar || ch == host::kUpArrowChar || ch == host::kHomeChar;
}

// These keys are exempt from the maximum length test, so a full text can still be shortened.
bool IsDeletingKey(std::uint8_t ch) {
  return ch == host::kBackspaceChar || ch == host::kDeleteChar;
}

// The parts of `ns` named by `mode` applied to `st`, as the text record
// applies them to a range that has the style `st` throughout.
tb::TextStyle MergeStyle(tb::TextStyle st, std::int16_t mode, const tb::TextStyle& ns) {
  if (mode & tb::doFont) st.tsFont = ns.tsFont;
  if (mode & tb::doFace) {
    if (mode & tb::doReplaceFace) {
      st.tsFace = ns.tsFace;
    } else if (mode & tb::doToggle) {
      // A toggle clears the named faces only when all of them are set, and otherwise adds the
      // missing ones. Face 1 toggled with 3 gives 3; toggling with 3 again gives 0.
      const bool all = (st.tsFace & ns.tsFace) == ns.tsFace;
      st.tsFace = all ? static_cast<tb::Style>(st.tsFace & ~ns.tsFace)
                      : static_cast<tb::Style>(st.tsFace | ns.tsFace);
    } else {
      // A zero face means plain and clears everything; any other value is added, so 2 onto 1 gives
      // 3.
      st.tsFace = ns.tsFace == 0 ? tb::Style{0} : static_cast<tb::Style>(st.tsFace | ns.tsFace);
    }
  }
  // addSize takes tsSize as a signed difference and wins when doSize is also set. The sum is held
  // in 1..32767: 12 with -20 gives 1.
  if (mode & tb::addSize) {
    st.tsSize =
        static_cast<std::int16_t>(std::clamp<std::int32_t>(st.tsSize + ns.tsSize, 1, 32767));
  } else if (mode & tb::doSize) {
    st.tsSize = ns.tsSize;
  }
  if (mode & tb::doColor) st.tsColor = ns.tsColor;
  return st;
}

std::int16_t RecordAlignment(std::int16_t just) {
  return just == 1 ? tb::teCenter : just == -1 ? tb::teFlushRight : tb::teFlushLeft;
}

}  // namespace

TTEView::TTEView() {
  SetIdleFreq(30);
  style_.tsFont = 1;
  style_.tsSize = 12;
}

TTEView::~TTEView() {
  // ReleaseTE nulls te_, so a record handed to a caller outlives the view.
  if (te_) tb::TEDispose(te_);
}

void TTEView::ITEView(TView* superView, const VPoint& location, const VPoint& size,
                      SizeDeterminer hRule, SizeDeterminer vRule) {
  IView(superView, location, size, hRule, vRule);
}

void TTEView::SetPortStyle(const tb::TextStyle& style) const {
  tb::TextFont(style.tsFont);
  tb::TextFace(style.tsFace);
  tb::TextSize(style.tsSize);
  tb::RGBForeColor(&style.tsColor);
}

tb::Rect TTEView::DestRect() const {
  tb::Rect r = ViewToQDRect(GetExtent());
  // Without word wrap the text is laid out as wide as a record goes, so that
  // only Return breaks lines.
  if (!wordWrap_) r.right = 32000;
  return r;
}

// Builds the record on first need. Without a window port it answers null and leaves pending_
// alone, so callers must test the result.
tb::TEHandle TTEView::GetHTE() {
  if (te_) return te_;
  TWindow* window = GetWindow();
  if (!window || !window->GetWMgrWindow()) return te_;
  Focus();
  // TEStyleNew takes its first style from the port's text settings, so those are set beforehand.
  // Only the foreground colour is saved and put back.
  tb::RGBColor fore;
  tb::GetForeColor(&fore);
  SetPortStyle(style_);
  const tb::Rect dest = DestRect();
  const tb::Rect view = ViewToQDRect(GetExtent());
  te_ = tb::TEStyleNew(&dest, &view);
  tb::RGBForeColor(&fore);
  // A negative crOnly breaks lines at Return only; zero lets them wrap at the edge of destRect.
  tb::TERecOf(te_)->crOnly = wordWrap_ ? 0 : -1;
  tb::TESetAlignment(RecordAlignment(just_), te_);
  tb::TESetText(pending_.data(), static_cast<std::int32_t>(pending_.size()), te_);
  pending_.clear();
  const std::int32_t length = tb::TERecOf(te_)->teLength;
  // TESetStyle works on the selection, so the whole text is selected for it and the caret then
  // goes to the end. SetText does the same.
  tb::TESetSelect(0, length, te_);
  tb::TESetStyle(tb::doAll, &style_, false, te_);
  tb::TESetSelect(length, length, te_);
  return te_;
}

tb::TEHandle TTEView::ReleaseTE() {
  const tb::TEHandle te = te_;
  // Cleared without TEDispose, as the caller now owns the record. style_, just_ and wordWrap_ stay
  // in the view and shape the next record GetHTE makes.
  te_ = tb::kNoHandle;
  return te;
}

void TTEView::AdoptTE(tb::TEHandle te) {
  // Adopting the record already held must stop here, or the next step would free the very record
  // being kept.
  if (te == te_) return;
  if (te_) tb::TEDispose(te_);
  te_ = te;
  if (!te_) return;
  tb::TERec* rec = tb::TERecOf(te_);
  // The record draws and measures in the window's port from now on, also
  // before the view is first focused.
  if (TWindow* window = GetWindow(); window && window->GetWMgrWindow())
    rec->inPort = tb::GetWindowPort(window->GetWMgrWindow());
  rec->crOnly = wordWrap_ ? 0 : -1;
  tb::TESetAlignment(RecordAlignment(just_), te_);
}

// The order matters: GetHTE makes the record, Focus sets the drawing offset, and only then can
// ViewToQDRect give rectangles that match it. New rectangles do not move the line breaks; callers
// that need that follow with TECalText.
bool TTEView::PrepareTE() {
  if (!GetHTE() || !Focus()) return false;
  tb::TERec* rec = tb::TERecOf(te_);
  rec->destRect = DestRect();
  rec->viewRect = ViewToQDRect(GetExtent());
  return true;
}

void TTEView::FrameChanged() {
  // te_ is tested first so that a resize does not create the record early. Wrapped lines depend on
  // the width, so they are broken again.
  if (te_ && PrepareTE()) tb::TECalText(te_);
}

// ---- Text ----------------------------------------------------------------------------------

std::string TTEView::GetText() const {
  if (!te_) return pending_;
  const tb::TERec* rec = tb::TERecOf(te_);
  const auto* p = reinterpret_cast<const char*>(tb::Deref(tb::TEGetText(te_)));
  return std::string(p, p + rec->teLength);
}

std::int32_t TTEView::GetTextLength() const {
  return te_ ? tb::TERecOf(te_)->teLength : static_cast<std::int32_t>(pending_.size());
}

void TTEView::SetText(std::string_view text, bool redraw) {
  // Cut before the two paths part, so pending_ keeps to the maximum as well.
  if (static_cast<std::int32_t>(text.size()) > maxLength_) text = text.substr(0, maxLength_);
  if (!GetHTE()) {
    pending_ = std::string(text);
    return;
  }
  PrepareTE();
  tb::TESetText(text.data(), static_cast<std::int32_t>(text.size()), te_);
  const std::int32_t length = tb::TERecOf(te_)->teLength;
  tb::TESetSelect(0, length, te_);
  tb::TESetStyle(tb::doAll, &style_, false, te_);
  tb::TESetSelect(length, length, te_);
  // With fixed size rules AdjustFrame measures nothing, so the lines have to be laid out here.
  tb::TECalText(te_);
  AdjustFrame(redraw);
  if (redraw) ForceRedraw();
}

void TTEView::SetMaxLength(std::int32_t length) {
  maxLength_ = std::clamp<std::int32_t>(length, 1, tb::kTEMaxLength);
  // SetText does the cutting, so a text that is too long also loses its style runs and has its
  // caret moved to the end. A limit of 4 turns "abcdef" into "abcd"; a text that fits is left
  // alone.
  if (GetTextLength() > maxLength_) SetText(GetText(), false);
}

// ---- Selection ------------------------------------------------------------------------------

std::int32_t TTEView::GetSelStart() const {
  // Without a record both ends answer the text's length: a caret after the pending text, where
  // GetHTE will also put it.
  return te_ ? tb::TERecOf(te_)->selStart : GetTextLength();
}

std::int32_t TTEView::GetSelEnd() const { return te_ ? tb::TERecOf(te_)->selEnd : GetTextLength(); }

void TTEView::SetSelection(std::int32_t start, std::int32_t end, bool redraw) {
  // With no record to be had the selection is not remembered for later.
  if (!PrepareTE()) return;
  tb::TESetSelect(start, end, te_);
  if (redraw) ForceRedraw();
}

std::int32_t TTEView::OffsetAt(const VPoint& where) {
  // A result of 0 can mean the first character or that the record could not be prepared.
  if (!PrepareTE()) return 0;
  return tb::TEGetOffset(ViewToQDPt(where), te_);
}

// ---- Style and alignment --------------------------------------------------------------------

void TTEView::SetTextStyle(const tb::TextStyle& style, bool redraw) {
  // Assigned before RedrawText merges the same style into style_, so faces set earlier do not
  // linger in it.
  style_ = style;
  RedrawText(0, tb::kTEMaxLength, tb::doAll, style, redraw);
}

tb::TextStyle TTEView::GetStyleAt(std::int32_t offset) {
  if (!te_) return style_;
  tb::TextStyle st;
  tb::TEGetStyle(static_cast<std::int16_t>(std::clamp<std::int32_t>(offset, 0, 32767)), &st,
                 nullptr, nullptr, te_);
  return st;
}

void TTEView::RedrawText(std::int32_t start, std::int32_t end, std::int16_t mode,
                         const tb::TextStyle& style, bool redraw) {
  const std::int32_t length = GetTextLength();
  // The end is pinned from the new start upwards, so a reversed range becomes empty: 8..3 in ten
  // characters gives 8..8.
  start = std::clamp<std::int32_t>(start, 0, length);
  end = std::clamp<std::int32_t>(end, start, length);
  const bool whole = start == 0 && end == length;
  // Done before PrepareTE can fail, so that a view in no window keeps the change for its later
  // record.
  if (whole) style_ = MergeStyle(style_, mode, style);
  if (!PrepareTE()) return;
  tb::TERec* rec = tb::TERecOf(te_);
  // Applying the style borrows the selection, so the user's own is copied out here and put back
  // afterwards.
  const std::int32_t selStart = rec->selStart, selEnd = rec->selEnd;
  tb::TESetSelect(start, end, te_);
  // On an empty text the style is the one of what is typed next.
  tb::TESetStyle(mode, &style, false, te_);
  tb::TESetSelect(selStart, selEnd, te_);
  tb::TECalText(te_);
  AdjustFrame(redraw);
  if (redraw) ForceRedraw();
}

void TTEView::ApplyAlignment() {
  if (te_) tb::TESetAlignment(RecordAlignment(just_), te_);
}

void TTEView::SetJustification(std::int16_t just, bool redraw) {
  just_ = std::clamp<std::int16_t>(just, -1, 1);
  ApplyAlignment();
  if (redraw) ForceRedraw();
}

void TTEView::SetWordWrap(bool wrap, bool redraw) {
  wordWrap_ = wrap;
  if (te_) {
    tb::TERecOf(te_)->crOnly = wrap ? 0 : -1;
    // PrepareTE has to run after wordWrap_ changes, because DestRect chooses the right edge by it
    // and TECalText breaks lines by that edge and crOnly together.
    if (PrepareTE()) tb::TECalText(te_);
    AdjustFrame(redraw);
  }
  if (redraw) ForceRedraw();
}

// ---- Layout ----------------------------------------------------------------------------------

VPoint TTEView::TextExtent() {
  // Answering the present size makes a fit change nothing when there is no record to measure.
  if (!PrepareTE()) return GetSize();
  tb::TECalText(te_);
  const tb::TERec* rec = tb::TERecOf(te_);
  VCoordinate height = 0;
  if (rec->teLength == 0) {
    std::int16_t lineHeight = 0;
    tb::TEGetStyle(0, nullptr, &lineHeight, nullptr, te_);
    height = lineHeight;
  } else {
    height = tb::TEGetHeight(rec->nLines, 1, te_);
    // A Return at the end opens one more, empty, line.
    const auto* text = static_cast<const std::uint8_t*>(tb::Deref(tb::TEGetText(te_)));
    if (text[rec->teLength - 1] == host::kReturnChar) {
      std::int16_t lineHeight = 0;
      tb::TEGetStyle(static_cast<std::int16_t>(rec->teLength), nullptr, &lineHeight, nullptr, te_);
      // The line table may already list the empty last line, which must not count twice. For "ab"
      // and a Return, teLength is 3: if the last line starts at 0 a line height is added, if it
      // starts at 3 it is not.
      if (rec->nLines == 0 || rec->lineStarts[rec->nLines - 1] != rec->teLength)
        height += lineHeight;
    }
  }
  return VPoint{height, static_cast<VCoordinate>(tb::TEWidestLine(te_)) + kCaretRoom};
}

VRect TTEView::CalcMinFrame() const {
  VRect frame = GetFrame();
  const bool fitH = GetSizeDeterminer(hSel) == SizeDeterminer::kSizeVariable && !wordWrap_;
  const bool fitV = GetSizeDeterminer(vSel) == SizeDeterminer::kSizeVariable;
  // Leaving here spares fixed views the layout, and keeps this query from creating their record.
  if (!fitH && !fitV) return frame;
  // TextExtent may create the record, moves the focus and lays out the text, so this const method
  // has side effects.
  const VPoint need = const_cast<TTEView*>(this)->TextExtent();
  VPoint size = frame.Size();
  if (fitH) size.h = need.h;
  if (fitV) size.v = need.v;
  return VRect::FromPointSize(frame.TopLeft(), size);
}

void TTEView::AdjustFrame(bool invalidate) {
  const VRect fitted = CalcMinFrame();
  if (fitted != GetFrame()) SetFrame(fitted, invalidate);
}

// ---- Editing ---------------------------------------------------------------------------------

void TTEView::TextChanged() { AdjustFrame(true); }

void TTEView::DoCut() {
  if (!editable_ || !PrepareTE() || GetSelStart() == GetSelEnd()) return;
  tb::TECut(te_);
  // TECut fills only TextEdit's private scrap; this passes it on to the system clipboard.
  tb::TEScrapToSystem();
  TextChanged();
  ForceRedraw();
}

void TTEView::DoCopy() {
  // editable_ is not asked, so read-only text can be copied.
  if (!PrepareTE() || GetSelStart() == GetSelEnd()) return;
  tb::TECopy(te_);
  tb::TEScrapToSystem();
}

void TTEView::DoPaste() {
  if (!editable_ || !PrepareTE() || tb::TEScrapFromSystem() != tb::kNoErr) return;
  const tb::TERec* rec = tb::TERecOf(te_);
  // The selection counts as free because the paste replaces it. With a maximum of 10, 9 characters
  // and 3 of them selected, room is 10 - (9 - 3) = 4.
  const std::int32_t room = maxLength_ - (rec->teLength - (rec->selEnd - rec->selStart));
  if (room <= 0) {
    tb::SysBeep(1);
    return;
  }
  if (tb::TEGetScrapLength() > room) tb::TESetScrapLength(room);
  tb::TEPaste(te_);
  TextChanged();
  ForceRedraw();
}

void TTEView::DoClear() {
  if (!editable_ || !PrepareTE() || GetSelStart() == GetSelEnd()) return;
  // Unlike TECut, TEDelete leaves the scrap as it was.
  tb::TEDelete(te_);
  TextChanged();
  ForceRedraw();
}

// ---- Target, keys, mouse, menus ------------------------------------------------------------

void TTEView::RespondToKeyDown(const tb::EventRecord& event) {
  const auto ch = static_cast<std::uint8_t>(event.message & tb::charCodeMask);
  if ((event.modifiers & tb::cmdKey) || ch == host::kEnterChar || ch == host::kEscapeChar ||
      !PrepareTE()) {
    TView::RespondToKeyDown(event);
    return;
  }
  if (IsMovingKey(ch)) {
    if (!(event.modifiers & tb::shiftKey)) {
      tb::TEKey(ch, te_);
      return;
    }
    // With Shift the selection grows from its other end to where the
    // caret would go from the end that moves.
    const tb::TERec* r = tb::TERecOf(te_);
    // With 4..9 selected, Shift-Left keeps 9 and moves 4 to 3, giving 3..9. Shift-Right then keeps
    // 3 and moves 9 to 10, so these arrows only widen a selection.
    const std::int32_t anchor = MovesBack(ch) ? r->selEnd : r->selStart;
    const std::int32_t moving = MovesBack(ch) ? r->selStart : r->selEnd;
    tb::TESetSelect(moving, moving, te_);
    tb::TEKey(ch, te_);
    const std::int32_t to = tb::TERecOf(te_)->selStart;
    tb::TESetSelect(std::min(anchor, to), std::max(anchor, to), te_);
    return;
  }
  const tb::TERec* rec = tb::TERecOf(te_);
  // A typed character replaces the selection, so that part is taken off the length: at a maximum
  // of 5, a full text with one character selected still accepts a key.
  const std::int32_t selected = rec->selEnd - rec->selStart;
  const bool deleting = IsDeletingKey(ch);
  // What would go past the maximum is refused, so that the record holds
  // only what the caller will take.
  if (!editable_ || (!deleting && rec->teLength - selected >= maxLength_) ||
      (!deleting && ch < 32 && ch != host::kReturnChar && ch != host::kTabChar)) {
    tb::SysBeep(1);
    return;
  }
  tb::TEKey(ch, te_);
  TextChanged();
  ForceRedraw();
}

bool TTEView::DoMouseCommand(const VPoint& where, const tb::EventRecord& event) {
  // The view must hold the target role before the click reaches the text. If the role is refused
  // the press is still reported as handled, and the selection stays.
  if (TWindow* window = GetWindow(); window && window->GetTargetView() != this) {
    if (!window->SetTarget(this)) return true;
  } else if (!window && !IsCurrentTarget() && !TakeTargetRole()) {
    return true;
  }
  if (!PrepareTE()) return true;
  tb::TEClick(ViewToQDPt(where), (event.modifiers & tb::shiftKey) != 0, te_);
  return true;
}

bool TTEView::DoSetCursor(const VPoint&) {
  tb::CursHandle ibeam = tb::GetCursor(tb::iBeamCursor);
  tb::SetCursor(ibeam ? tb::DerefAs<tb::Cursor>(ibeam) : &tb::GetArrowCursor());
  return true;
}

bool TTEView::DoIdle(IdlePhase) {
  // Testing te_ first keeps idling from creating a record; only the shown target blinks its caret.
  if (te_ && IsCurrentTarget() && IsShownOnScreen() && PrepareTE()) tb::TEIdle(te_);
  return false;
}

void TTEView::BecameTarget() {
  if (!PrepareTE()) return;
  tb::TEActivate(te_);
  ForceRedraw();
}

void TTEView::ResignedTarget() {
  // No record is made merely to be deactivated.
  if (!te_) return;
  if (PrepareTE()) tb::TEDeactivate(te_);
  ForceRedraw();
}

void TTEView::PrepareMenus() {
  TView::PrepareMenus();
  // Without a record the two ends are equal, so the commands that need a selection stay off.
  const bool selection = GetSelStart() != GetSelEnd();
  Enable(cCopy, selection);
  Enable(cSelectAll, GetTextLength() > 0);
  Enable(cCut, selection && editable_);
  Enable(cClear, selection && editable_);
  // Another program's text can be pasted while typing.
  Enable(cPaste, editable_ && tb::SystemScrapHasText());
}

void TTEView::RunMenuCommand(CommandNumber command) {
  switch (command) {
    case cCut:
      DoCut();
      break;
    case cCopy:
      DoCopy();
      break;
    case cPaste:
      DoPaste();
      break;
    case cClear:
      DoClear();
      break;
    case cSelectAll:
      SelectAll(true);
      break;
    default:
      TView::RunMenuCommand(command);
  }
}

std::int16_t TTEView::ValidateBeforeLeaving() { return 0; }

void TTEView::Draw(const VRect&) {
  const tb::Rect r = ViewToQDRect(GetExtent());
  // Erased before PrepareTE, so the background is cleared even when there is no record to draw.
  tb::EraseRect(&r);
  if (!PrepareTE()) return;
  tb::TEUpdate(&r, te_);
}

void TTEView::ReadFields(TemplateReader& reader) {
  // The base's fields come first in the template. Only fields are set here; wrap and alignment
  // reach a record through GetHTE or AdoptTE.
  TView::ReadFields(reader);
  just_ = reader.I16In(-1, 1);
  wordWrap_ = reader.Bool();
  editable_ = reader.Bool();
}

}  // namespace fw
