#include "shell/clipboard_bridge.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/picture_helpers.h"
#include "platform/failures/error_codes.h"
#include "platform/failures/failures.h"
#include "platform/images/image_picture.h"
#include "platform/images/image_reader.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/scrap/clipboard_images.h"
#include "platform/scrap/scrap_text_script.h"
#include "platform/text/script_text.h"
#include "platform/win32/gdi.h"
#include "platform/win32/platform_layer.h"
#include "shell/window_utilities.h"

namespace {

using namespace w32;

constexpr tb::ResType kObDr = tb::MakeResType("ObDr");
// Platform option 6 is 0 while a clipboard session runs and 64 outside it;
// option 23 is 1 while the clipboard's picture is drawn into a metafile.
constexpr int kClipboardSessionOption = 6;
constexpr std::int32_t kOutsideSession = 64;
constexpr int kMetafileDrawingOption = 23;

tb::ScrapStuff* gScrapRecord = nullptr;

tb::ScrapStuff& ScrapRecord() { return gScrapRecord ? *gScrapRecord : *tb::InfoScrap(); }

void PostSize(std::int32_t size) {
  tb::ScrapStuff& r = ScrapRecord();
  r.scrapSize = size;
  r.scrapState = 1;
  ++r.scrapCount;
}

// A new global block holding the bytes, set as the format; false when the
// block cannot be had or the clipboard takes nothing.
bool SetBlock(UINT format, const void* bytes, std::size_t n) {
  HGLOBAL block = GlobalAlloc(GHND, n);
  if (!block) return false;
  if (n) {
    void* p = GlobalLock(block);
    std::memcpy(p, bytes, n);
    GlobalUnlock(block);
  }
  if (!SetClipboardData(format, block)) {
    GlobalFree(block);
    return false;
  }
  return true;
}

// The scrap's text as the clipboard holds it: UTF-8, CR LF, zero-ended.
std::string ClipboardTextOf(const std::uint8_t* text, std::int32_t length) {
  std::string out;
  // In the character set of the script the scrap's text is in.
  const std::string utf8 =
      tb::ScriptToUtf8({reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)},
                       tb::ScrapTextScript());
  out.reserve(utf8.size() + 16);
  for (char c : utf8) {
    out.push_back(c);
    if (c == '\r') out.push_back('\n');
  }
  return out;
}

std::int32_t PutText(const void* data, std::int32_t length) {
  const auto* text = static_cast<const std::uint8_t*>(data);
  const std::string out = ClipboardTextOf(text, length);
  // The block is sized from the converted text itself (UTF-8 with CR LF
  // grows by a varying amount), plus its zero byte.
  return SetBlock(CF_TEXT, out.c_str(), out.size() + 1) ? 1 : 0;
}

// The clipboard document drawn into a memory metafile, set as
// CF_METAFILEPICT (it stays within the program; other programs get the
// picture itself as a Windows metafile). The answer is 1 in every case, as
// the step is only an extra form.
std::int32_t PutMetafileOfClipboard() {
  const std::int32_t oldOption = GetPlatformOption(kMetafileDrawingOption);
  SetPlatformOption(kMetafileDrawingOption, 1);
  struct Restore {
    std::int32_t old;
    ~Restore() { SetPlatformOption(kMetafileDrawingOption, old); }
  } restore{oldOption};
  const tb::Rect r = ClipboardViewRect();
  const int width = r.right - r.left, height = r.bottom - r.top;
  HDC dc = CreateMetaFileA(nullptr);
  if (!dc) return 1;
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowOrgEx(dc, r.left, r.top, nullptr);
  SetWindowExtEx(dc, width, height, nullptr);
  // An empty rectangle leaves the metafile empty.
  if (width > 0 && height > 0 && BeginMetaFileDrawing(dc)) {
    try {
      RenderClipboardPicture();
    } catch (const tb::FailureError&) {
      // What was drawn until then stays in the metafile.
    }
    EndMetaFileDrawing(dc);
  }
  HMETAFILE metafile = CloseMetaFile(dc);
  const METAFILEPICT pict{MM_ANISOTROPIC, width * 2540 / 72, height * 2540 / 72,
                          MetaFileValue(metafile)};
  if (!SetBlock(CF_METAFILEPICT, &pict, sizeof pict)) DeleteMetaFile(metafile);
  return 1;
}

std::int32_t PutPicture(const void* data, std::int32_t length) {
  if (!SetBlock(MacPictFormat(), data, static_cast<std::size_t>(length))) return 0;
  if (PutMetafileOfClipboard() == 0) return 0;
  tb::Handle picture = tb::NewHandle(length);
  if (!picture) return 0;
  std::memcpy(tb::Bytes(picture).data(), data, static_cast<std::size_t>(length));
  HGLOBAL dib = RenderPictureToGlobalBitmap(picture);
  tb::DisposeHandle(picture);
  if (!dib) return 0;
  if (!SetClipboardData(CF_DIB, dib)) {
    GlobalFree(dib);
    return 0;
  }
  return 1;
}

// Copies a clipboard block into the handle (or only measures it).
std::int32_t CopyBlock(HGLOBAL block, tb::Handle handle, std::int32_t* length) {
  const std::size_t size = block ? GlobalSize(block) : 0;
  const void* p = block ? GlobalLock(block) : nullptr;
  if (!p) {
    *length = tb::kNoTypeErr;
    return -1;
  }
  if (size > kMaxClipboardFormatBytes) {
    GlobalUnlock(block);
    *length = tb::kMemFullErr;
    return -1;
  }
  if (handle) {
    tb::SetHandleSize(handle, static_cast<tb::Size>(size));
    if (tb::GetHandleSize(handle) != static_cast<tb::Size>(size)) {
      GlobalUnlock(block);
      *length = tb::kMemFullErr;
      return -1;
    }
    std::memcpy(tb::Bytes(handle).data(), p, size);
  }
  GlobalUnlock(block);
  *length = static_cast<std::int32_t>(size);
  return 0;
}

std::int32_t GetPrivateScrap(UINT format, tb::Handle handle, tb::ResType type,
                             std::int32_t* length) {
  if (format != NativeElementsFormat()) {
    *length = tb::kNoTypeErr;
    return 0;
  }
  if (CopyBlock(GetClipboardData(format), handle, length) != 0) return 0;
  return type == kObDr ? 1 : 0;
}

std::int32_t GetText(UINT format, tb::Handle handle, tb::ResType type, std::int32_t* length) {
  HGLOBAL block = GetClipboardData(format);
  const auto* p = block ? static_cast<const std::uint8_t*>(GlobalLock(block)) : nullptr;
  if (!p) {
    *length = tb::kNoTypeErr;
    return 0;
  }
  const std::size_t size = GlobalSize(block);
  if (size > kMaxClipboardFormatBytes) {
    GlobalUnlock(block);
    *length = tb::kMemFullErr;
    return 0;
  }
  // The text ends at its zero byte, and never beyond the block.
  std::size_t n = size;
  if (format != CF_DSPTEXT && size <= 0x7FFF) {
    const void* zero = std::memchr(p, 0, size);
    if (zero) n = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - p);
  }
  if (!handle) {
    GlobalUnlock(block);
    *length = static_cast<std::int32_t>(n);
    return type == tb::kScrapText ? 1 : 0;
  }
  // Every LF right behind a CR is dropped; a lone LF is kept as it is.
  std::string cr;
  cr.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    cr.push_back(static_cast<char>(p[i]));
    if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n') ++i;
  }
  GlobalUnlock(block);
  // Read in the script the keyboard types in: the script of the text that
  // is being edited, where it is pasted.
  const std::string text = tb::Utf8ToScript(cr, tb::KeyboardScript());
  tb::SetHandleSize(handle, static_cast<tb::Size>(text.size()));
  if (tb::GetHandleSize(handle) != static_cast<tb::Size>(text.size())) {
    *length = tb::kMemFullErr;
    return 0;
  }
  if (!text.empty()) std::memcpy(tb::Bytes(handle).data(), text.data(), text.size());
  *length = static_cast<std::int32_t>(text.size());
  return type == tb::kScrapText ? 1 : 0;
}

// The width and height of the clipboard's bitmap (another program's picture
// arrives as a packed bitmap); false without one or when its header is
// damaged.
bool BitmapSize(std::int32_t& width, std::int32_t& height) {
  HGLOBAL block = GetClipboardData(CF_DIB);
  const auto* p = block ? static_cast<const std::uint8_t*>(GlobalLock(block)) : nullptr;
  if (!p) return false;
  const bool whole = GlobalSize(block) >= 40;
  if (whole) {
    std::memcpy(&width, p + 4, 4);
    std::memcpy(&height, p + 8, 4);
    if (height < 0 && height != INT32_MIN) height = -height;
  }
  GlobalUnlock(block);
  return whole && width > 0 && height > 0;
}

// The clipboard's bitmap as a picture of its size.
tb::PicHandle BitmapPicture() {
  HGLOBAL block = GetClipboardData(CF_DIB);
  const auto* p = block ? static_cast<const std::uint8_t*>(GlobalLock(block)) : nullptr;
  if (!p) return tb::kNoHandle;
  const std::size_t size = GlobalSize(block);
  const std::vector<std::uint8_t> png = PackedDibToPng(p, size);
  GlobalUnlock(block);
  if (png.empty()) return tb::kNoHandle;
  try {
    return img::ImageToPicture(img::DecodeImage(png.data(), png.size()));
  } catch (const tb::FailureError&) {
    return tb::kNoHandle;
  }
}

// A bitmap becomes a picture: with a handle the picture's bytes go into it;
// without one only its length is answered (the picture is made to know it).
std::int32_t GetBitmap(tb::Handle handle, tb::ResType type, std::int32_t* length) {
  tb::PicHandle picture = BitmapPicture();
  if (!picture) {
    *length = tb::kNoTypeErr;
    return 0;
  }
  const tb::Size size = tb::GetHandleSize(picture);
  if (handle) {
    tb::SetHandleSize(handle, size);
    if (tb::GetHandleSize(handle) != size) {
      tb::KillPicture(picture);
      *length = tb::kMemFullErr;
      return 0;
    }
    std::memcpy(tb::Bytes(handle).data(), tb::Bytes(picture).data(),
                static_cast<std::size_t>(size));
  }
  tb::KillPicture(picture);
  *length = size;
  return type == tb::kScrapPicture ? 1 : 0;
}

std::int32_t GetNativeClipboardData(UINT format, tb::Handle handle, tb::ResType type,
                                    std::int32_t* length) {
  if (format == CF_TEXT || format == CF_OEMTEXT || format == CF_DSPTEXT)
    return GetText(format, handle, type, length);
  if (format == MacPictFormat()) {
    if (CopyBlock(GetClipboardData(format), handle, length) != 0) return 0;
    return type == tb::kScrapPicture ? 1 : 0;
  }
  if (format == CF_BITMAP || format == CF_DIB) return GetBitmap(handle, type, length);
  *length = tb::kNoTypeErr;
  return 0;
}

std::int32_t ClipboardFormatSize(UINT format) {
  if (format == CF_TEXT || format == CF_METAFILEPICT || format == CF_OEMTEXT ||
      format == CF_DSPTEXT) {
    HGLOBAL block = GetClipboardData(format);
    if (block) PostSize(static_cast<std::int32_t>(GlobalSize(block)));
    return 1;
  }
  if (format == CF_DIB) {
    HGLOBAL block = GetClipboardData(format);
    const auto* p = block ? static_cast<const std::uint8_t*>(GlobalLock(block)) : nullptr;
    if (p) {
      const std::size_t size = GlobalSize(block);
      if (size >= 44) {
        std::uint32_t header = 0, image = 0;
        std::memcpy(&header, p, 4);
        std::memcpy(&image, p + 20, 4);
        PostSize(static_cast<std::int32_t>(header + image + 10));
      }
      GlobalUnlock(block);
    }
    return 1;
  }
  if (format == CF_BITMAP) {
    std::int32_t width = 0, height = 0;
    if (BitmapSize(width, height)) PostSize(BitmapScrapSizeEstimate(width, height));
    return 1;
  }
  return 0;
}

}  // namespace

UINT NativeElementsFormat() {
  // Registration answers the same number for the name all through the run.
  return RegisterClipboardFormatA("ObDr");
}

UINT MacPictFormat() { return RegisterClipboardFormatA("Mac-PICT"); }

std::int32_t BitmapScrapSizeEstimate(std::int32_t width, std::int32_t height) {
  return ((width * 3 + 3) & ~3) * height + 50;
}

void SetClipboardScrapRecord(tb::ScrapStuff* record) { gScrapRecord = record; }

std::int32_t ClipboardCallback(std::int32_t operation, UINT format, std::int32_t, tb::Handle handle,
                               tb::ResType type, const void* data, std::int32_t* length) {
  std::int32_t ignored = 0;
  if (!length) length = &ignored;
  switch (operation) {
    case kClipboardGet: {
      const std::int32_t r = GetPrivateScrap(format, handle, type, length);
      if (r != 0 || format == NativeElementsFormat()) return r;
      return GetNativeClipboardData(format, handle, type, length);
    }
    case kClipboardPut:
      if (*length < 0 || (*length > 0 && !data)) return 0;
      if (type == kObDr) return SetBlock(NativeElementsFormat(), data, *length) ? 1 : 0;
      if (type == tb::kScrapText) return PutText(data, *length);
      if (type == tb::kScrapPicture) return PutPicture(data, *length);
      return 0;
    case kClipboardSize:
      return ClipboardFormatSize(format);
    case kClipboardBegin:
      w32::SetPlatformOption(kClipboardSessionOption, 0);
      return 0;
    case kClipboardEnd:
      w32::SetPlatformOption(kClipboardSessionOption, kOutsideSession);
      return 0;
    default:
      return 0;
  }
}

// ---- The scrap bridge ---------------------------------------------------------------------------

namespace {

constexpr tb::ResType kBridgedTypes[] = {kObDr, tb::kScrapPicture, tb::kScrapText};

// The window the program's clipboard calls are made for; any window other
// than none tells the program's own contents from another program's.
HWND BridgeOwner() { return reinterpret_cast<HWND>(&gScrapRecord); }

class ClipboardBridge final : public tb::ScrapBridge {
 public:
  std::int32_t Export() override {
    if (!OpenClipboard(BridgeOwner())) return tb::kNoTypeErr;
    ClipboardCallback(kClipboardBegin, 0, 0, tb::kNoHandle, 0, nullptr, nullptr);
    EmptyClipboard();
    tb::Handle data = tb::NewHandle(0);
    std::int32_t result = data ? 0 : tb::kMemFullErr;
    for (tb::ResType type : kBridgedTypes) {
      if (!data) break;
      std::int32_t length = tb::GetScrap(data, type, nullptr);
      if (length < 0) continue;
      ClipboardCallback(kClipboardPut, 0, 0, tb::kNoHandle, type, tb::Bytes(data).data(), &length);
    }
    tb::DisposeHandle(data);
    ClipboardCallback(kClipboardEnd, 0, 0, tb::kNoHandle, 0, nullptr, nullptr);
    CloseClipboard();
    sequence_ = GetClipboardSequenceNumber();
    known_ = true;
    return result;
  }

  std::int32_t Import() override {
    // Opening takes in what another program put on the system clipboard.
    if (!OpenClipboard(BridgeOwner())) return 0;
    const DWORD now = GetClipboardSequenceNumber();
    // Only another program's contents are news; an empty clipboard brings
    // nothing and leaves the scrap alone.
    const bool foreign =
        GetClipboardOwner() == nullptr &&
        (IsClipboardFormatAvailable(NativeElementsFormat()) || IsClipboardFormatAvailable(CF_DIB) ||
         IsClipboardFormatAvailable(MacPictFormat()) || IsClipboardFormatAvailable(CF_TEXT));
    const bool fresh = !(known_ && now == sequence_) && foreign;
    std::int32_t result = LastClipboardImportError();
    if (fresh && result == 0) result = TakeIn();
    CloseClipboard();
    sequence_ = now;
    known_ = true;
    return result;
  }

  void Reset() { known_ = false; }

 private:
  // The scrap is replaced by what the clipboard offers, through the
  // callback: elements, then a picture, then text.
  std::int32_t TakeIn() {
    struct Wanted {
      tb::ResType type;
      UINT formats[3];
    };
    const Wanted wanted[] = {
        {kObDr, {NativeElementsFormat(), 0, 0}},
        {tb::kScrapPicture, {MacPictFormat(), CF_BITMAP, 0}},
        {tb::kScrapText, {CF_TEXT, 0, 0}},
    };
    tb::OwnedHandle data(tb::NewHandle(0));
    if (!data) return tb::kMemFullErr;
    tb::ZeroScrap();
    ClipboardCallback(kClipboardBegin, 0, 0, tb::kNoHandle, 0, nullptr, nullptr);
    std::int32_t result = 0;
    for (const Wanted& w : wanted) {
      for (UINT format : w.formats) {
        if (format == 0 || !IsClipboardFormatAvailable(format == CF_BITMAP ? CF_DIB : format))
          continue;
        std::int32_t length = 0;
        if (ClipboardCallback(kClipboardGet, format, 0, data.get(), w.type, nullptr, &length) != 1)
          continue;
        const std::int32_t err = tb::PutScrap(length, w.type, tb::Bytes(data.get()).data());
        if (err != 0) result = err;
        break;
      }
    }
    ClipboardCallback(kClipboardEnd, 0, 0, tb::kNoHandle, 0, nullptr, nullptr);
    return result;
  }

  DWORD sequence_ = 0;
  bool known_ = false;
};

ClipboardBridge gBridge;

}  // namespace

tb::ScrapBridge& ClipboardScrapBridge() { return gBridge; }
void ResetClipboardScrapBridge() { gBridge.Reset(); }
