// The text editor's scrap, and cut, copy and paste.
#include <cstring>
#include <vector>

#include "platform/fonts/script_fonts.h"
#include "platform/scrap/scrap.h"
#include "platform/scrap/scrap_text_script.h"
#include "platform/text/script_text.h"
#include "platform/textedit/te_internal.h"
#include "platform/textedit/te_system_scrap.h"
#include "platform/textedit/textedit.h"

namespace tb {

using te::Get;

namespace {

// Holds the editor's own scrap, one block of plain text shared by every edit record, and moves
// text between it, the selection and the system scrap. TECopy fills it from the selection and, for
// a styled record, also puts text and styles on the system scrap. TEPaste reads the editor's
// scrap, while TEStylePaste reads the system one. Scrap() makes the block when there is none, so
// TECopy and TEPaste call it before they use gTEScrap directly.
Handle gTEScrap;

Handle Scrap() {
  if (!IsValidHandle(gTEScrap)) {
    gTEScrap = NewHandle(0);
    FailNIL(gTEScrap);
  }
  return gTEScrap;
}

}  // namespace

Handle TEScrapHandle() { return Scrap(); }
std::int32_t TEGetScrapLength() { return GetHandleSize(Scrap()); }

void TESetScrapLength(std::int32_t length) {
  if (length < 0) return;
  SetHandleSize(Scrap(), length);
  FailMemError();
}

// Reads into a block of its own, so an error from GetScrap, returned as a negative length, leaves
// the editor's scrap as it was.
std::int16_t TEFromScrap() {
  OwnedHandle text(NewHandle(0));
  FailNIL(text.get());
  const std::int32_t len = GetScrap(text.get(), kScrapText, nullptr);
  if (len < 0) return static_cast<std::int16_t>(len);
  if (len > kTEMaxLength) SetHandleSize(text.get(), kTEMaxLength);  // the editor holds no more
  DisposeHandle(gTEScrap);
  gTEScrap = text.release();
  return kNoErr;
}

std::int16_t TEToScrap() {
  std::int32_t err = ZeroScrap();
  if (err == kNoErr) {
    // The editor's scrap came from the text being edited, in the script the
    // keyboard types in there.
    SetScrapTextScript(KeyboardScript());
    auto bytes = Bytes(Scrap());
    err = PutScrap(static_cast<std::int32_t>(bytes.size()), kScrapText, bytes.data());
  }
  return static_cast<std::int16_t>(err);
}

void TECopy(TEHandle hTE) {
  TERec* te = Get(hTE);
  if (!te || te->selStart == te->selEnd) return;
  const std::int32_t len = te->selEnd - te->selStart;
  SetHandleSize(Scrap(), len);
  FailMemError();
  // Resizing the scrap may have moved the record, so its pointer is fetched again.
  te = Get(hTE);
  std::memcpy(Deref(gTEScrap), Deref(te->hText) + te->selStart, static_cast<std::size_t>(len));
  if (IsValidHandle(te->hStyle)) {
    // Built before ZeroScrap, so running out of memory here leaves the system scrap's contents in
    // place.
    OwnedHandle styles(TEGetStyleScrapHandle(hTE));
    const int script = ScriptOfFont(te::LoadStyles(*Get(hTE)).StyleAt(Get(hTE)->selStart).stFont);
    ZeroScrap();
    SetScrapTextScript(script);
    FailOSErr(static_cast<OSErr>(PutScrap(len, kScrapText, Deref(gTEScrap))));
    FailOSErr(static_cast<OSErr>(
        PutScrap(GetHandleSize(styles.get()), kScrapStyle, Deref(styles.get()))));
  }
}

void TECut(TEHandle hTE) {
  TERec* te = Get(hTE);
  if (!te || te->selStart == te->selEnd) return;
  // The copy comes first, as TEDelete removes the selection it is taken from.
  TECopy(hTE);
  TEDelete(hTE);
}

// An empty scrap still deletes the selection, whereas TEStylePaste returns before deleting when it
// finds no text.
void TEPaste(TEHandle hTE) {
  if (!Get(hTE)) return;
  const std::int32_t len = GetHandleSize(Scrap());
  // Works from a copy, because a pointer into the scrap's block would be good only until that
  // block moves.
  std::vector<std::uint8_t> bytes(Deref(gTEScrap), Deref(gTEScrap) + len);
  TEDelete(hTE);
  TEStyleInsert(bytes.data(), len, kNoHandle, hTE);
  TESelView(hTE);
}

void TEStylePaste(TEHandle hTE) {
  if (!Get(hTE)) return;
  OwnedHandle text(NewHandle(0));
  FailNIL(text.get());
  const std::int32_t len = GetScrap(text.get(), kScrapText, nullptr);
  if (len <= 0) return;
  OwnedHandle styles(NewHandle(0));
  FailNIL(styles.get());
  const bool withStyles = GetScrap(styles.get(), kScrapStyle, nullptr) > 0;
  TEDelete(hTE);
  // A damaged style scrap is refused by TEStyleInsert: the text keeps the
  // style at the selection.
  TEStyleInsert(Deref(text.get()), len, withStyles ? styles.get() : kNoHandle, hTE);
  TESelView(hTE);
}

std::int16_t TEScrapToSystem() {
  const std::int16_t err = TEToScrap();
  // Unloads only after a successful transfer; otherwise the caller gets the error.
  if (err == kNoErr) UnloadScrap();
  return err;
}

bool SystemScrapHasText() {
  LoadScrap();
  // With no handle to fill, GetScrap just reports the length; an error is negative and so counts
  // as no text.
  return GetScrap(kNoHandle, kScrapText, nullptr) > 0;
}

std::int16_t TEScrapFromSystem() {
  LoadScrap();
  return TEFromScrap();
}

// The next call of Scrap() starts a new, empty block.
void TEResetScrap() {
  DisposeHandle(gTEScrap);
  gTEScrap = kNoHandle;
}

}  // namespace tb
