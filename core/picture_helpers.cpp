#include "core/picture_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/alerts.h"
#include "core/app_globals.h"
#include "core/file_kinds.h"
#include "core/scratch_buffer.h"
#include "core/view_helpers.h"
#include "platform/failures/error_codes.h"
#include "platform/files/file_io.h"
#include "platform/files/file_ops.h"
#include "platform/framework/application.h"
#include "platform/framework/file.h"
#include "platform/media/media_library.h"
#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/resources/resource_manager.h"

#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/textedit/textedit.h"

namespace {

std::int32_t gSizesLowered = 0;
std::int32_t gSizesRaised = 0;

constexpr tb::RGBColor kPresetColours[22] = {
    {0, 0, 0},  // never used: remainder 0 leaves the colour
    {6000, 6000, 6000},
    {65535, 6000, 6000},
    {6000, 65535, 6000},
    {6000, 6000, 65535},
    {65535, 65535, 6000},
    {35000, 35000, 35000},
    {35000, 6000, 6000},
    {6000, 35000, 6000},
    {35000, 35000, 6000},
    {65535, 35000, 6000},
    {6000, 6000, 35000},
    {35000, 6000, 35000},
    {65535, 6000, 35000},
    {6000, 35000, 35000},
    {65535, 35000, 35000},
    {35000, 6000, 65535},
    {65535, 6000, 65535},
    {6000, 35000, 65535},
    {35000, 35000, 65535},
    {65535, 35000, 65535},
    {6000, 65535, 65535},
};

std::int16_t ScaledCoordinate(std::int16_t v, double factor, bool lowEdge) {
  const double r = std::round(v * factor);
  return static_cast<std::int16_t>(lowEdge ? std::clamp(r, -30000.0, 32767.0)
                                           : std::clamp(r, -32768.0, 30000.0));
}

void ScaleRect(tb::Rect& r, double factor) {
  r.top = ScaledCoordinate(r.top, factor, true);
  r.left = ScaledCoordinate(r.left, factor, true);
  r.bottom = ScaledCoordinate(r.bottom, factor, false);
  r.right = ScaledCoordinate(r.right, factor, false);
}

std::int16_t Widened(std::int16_t edge, std::int32_t by) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(edge + by, -32768, 32767));
}

// The style table of a styled record with its entry count, or null.
tb::STElement* StyleTable(tb::TEHandle text, std::int32_t* count) {
  *count = 0;
  tb::TERec* te = tb::TERecOf(text);
  if (!te || !te->hStyle || !tb::IsValidHandle(te->hStyle)) return nullptr;
  const auto* styles = tb::DerefAs<tb::TEStyleRec>(te->hStyle);
  if (!tb::IsValidHandle(styles->styleTab)) return nullptr;
  const std::int32_t fits =
      static_cast<std::int32_t>(tb::GetHandleSize(styles->styleTab) / sizeof(tb::STElement));
  *count = std::clamp<std::int32_t>(styles->nStyles, 0, fits);
  return tb::DerefAs<tb::STElement>(styles->styleTab);
}

}  // namespace

std::int32_t ComponentToPercent(std::int32_t component) {
  return static_cast<std::int32_t>(static_cast<std::uint16_t>(component) * 100 / 65535);
}

std::int32_t PercentToComponent(std::int32_t percent) {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(percent) * 65535 / 100);
}

void PresetColourByIndex(std::int32_t index, tb::RGBColor& colour) {
  const std::int32_t n = index % 22;
  if (n <= 0) return;
  colour = kPresetColours[n];
}

std::int16_t ClampScaleFactor(double size) {
  if (std::isnan(size) || size < 1.5) {
    ++gSizesRaised;
    return 2;
  }
  if (size > 3000) {
    ++gSizesLowered;
    return 3000;
  }
  return static_cast<std::int16_t>(std::lround(size));
}

void ResetFontCounters() { gSizesLowered = gSizesRaised = 0; }

void GetFontCounters(std::int32_t* lowered, std::int32_t* raised) {
  if (lowered) *lowered = gSizesLowered;
  if (raised) *raised = gSizesRaised;
}

void ScaleStyledText(tb::TEHandle text, double factor, bool keepLines) {
  if (factor == 1.0 || !std::isfinite(factor) || factor <= 0) return;
  std::int32_t count = 0;
  tb::STElement* styles = StyleTable(text, &count);
  if (!styles) return;
  if (keepLines) {
    tb::TERec* te = tb::TERecOf(text);
    ScaleRect(te->destRect, factor);
    ScaleRect(te->viewRect, factor);
    ScaleRect(te->selRect, factor);
  }
  for (std::int32_t i = 0; i < count; ++i) {
    tb::STElement& st = styles[i];
    const double height = std::round(factor * st.stHeight);
    st.stHeight = height > 2 ? static_cast<std::int16_t>(std::min(height, 32767.0)) : 3;
    const double ascent = std::round(factor * st.stAscent);
    st.stAscent = ascent > 1 ? static_cast<std::int16_t>(std::min(ascent, 32767.0)) : 2;
    st.stSize = ClampScaleFactor(factor * st.stSize);
  }
  const std::int32_t lines = tb::TERecOf(text)->nLines;
  tb::TECalText(text);
  if (!keepLines) return;
  std::int32_t difference = tb::TERecOf(text)->nLines - lines;
  for (int step = 0; difference != 0 && step < 100; ++step) {
    tb::TERec* te = tb::TERecOf(text);
    te->destRect.right = Widened(te->destRect.right, difference);
    te->viewRect.right = Widened(te->viewRect.right, difference);
    tb::TECalText(text);
    difference = tb::TERecOf(text)->nLines - lines;
  }
}

void MeasureStyledTextLines(tb::TEHandle text, std::int16_t* width, std::int16_t* height) {
  *width = 0;
  *height = 0;
  std::int32_t count = 0;
  const tb::STElement* styles = StyleTable(text, &count);
  if (!styles) return;
  const tb::TERec* te = tb::TERecOf(text);
  const auto* record = tb::DerefAs<tb::TEStyleRec>(te->hStyle);
  const std::int32_t runSlots = static_cast<std::int32_t>(
      (tb::GetHandleSize(te->hStyle) - tb::kTEStyleRecHeader) / sizeof(tb::StyleRun));
  const std::int32_t runs = std::clamp<std::int32_t>(record->nRuns, 0, runSlots);

  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  if (!port) return;
  const std::int16_t font = port->txFont, size = port->txSize;
  const tb::Style face = port->txFace;
  std::int32_t w = 0, h = 0;
  for (std::int32_t i = 0; i < runs; ++i) {
    const std::int32_t index = record->runs[i].styleIndex;
    if (index < 0 || index >= count) continue;
    const tb::STElement& st = styles[index];
    tb::TextFont(st.stFont);
    tb::TextSize(st.stSize);
    tb::TextFace(st.stFace);
    tb::FontInfo info{};
    tb::GetFontInfo(&info);
    h = std::max<std::int32_t>(h, info.ascent + info.descent + info.leading);
    w = std::max<std::int32_t>(w, static_cast<std::int32_t>(tb::CharWidth('M') * 1.5));
  }
  tb::TextFont(font);
  tb::TextSize(size);
  tb::TextFace(face);

  // The columns are counted only for a real height: with a height of 0 no
  // column count could bring the text under the limit.
  if (w != 0 && h != 0) {
    const std::int32_t characters = te->teLength;
    std::int32_t j = 1;
    while ((characters / j) * h > 20000) ++j;
    w = std::min<std::int32_t>(w * j, 30000);
  }
  *width = static_cast<std::int16_t>(std::min<std::int32_t>(w, 32767));
  *height = static_cast<std::int16_t>(std::min<std::int32_t>(h, 32767));
}

// ---- Pictures ------------------------------------------------------------------------------

namespace {

// The port's pen, colours and text state, put back when the scope ends.
class SavedDrawingState {
 public:
  SavedDrawingState() {
    tb::GetGWorld(&port_, &device_);
    tb::GetPenState(&pen_);
    tb::GetForeColor(&fore_);
    tb::GetBackColor(&back_);
    if (port_) {
      font_ = port_->txFont;
      face_ = port_->txFace;
      mode_ = port_->txMode;
      size_ = port_->txSize;
    }
  }
  ~SavedDrawingState() {
    tb::SetGWorld(port_, device_);
    if (!port_) return;
    tb::SetPenState(&pen_);
    tb::RGBForeColor(&fore_);
    tb::RGBBackColor(&back_);
    tb::TextFont(font_);
    tb::TextFace(face_);
    tb::TextMode(mode_);
    tb::TextSize(size_);
  }
  SavedDrawingState(const SavedDrawingState&) = delete;
  SavedDrawingState& operator=(const SavedDrawingState&) = delete;
  tb::CGrafPtr Port() const { return port_; }
  tb::GDHandle Device() const { return device_; }

 private:
  tb::CGrafPtr port_ = nullptr;
  tb::GDHandle device_ = nullptr;
  tb::PenState pen_{};
  tb::RGBColor fore_, back_;
  std::int16_t font_ = 0;
  tb::Style face_ = tb::normal;
  std::int16_t mode_ = tb::srcOr;
  std::int16_t size_ = 0;
};

constexpr tb::Rect kSharedOffscreenBounds{0, 0, 260, 260};
constexpr tb::RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};

PictureButtonColours DefaultButtonColours() { return {}; }
PictureButtonColoursProc gButtonColours = &DefaultButtonColours;

std::int16_t Clamp16(std::int32_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767));
}

tb::Rect Moved(const tb::Rect& r, int dh, int dv) {
  return {Clamp16(r.top + dv), Clamp16(r.left + dh), Clamp16(r.bottom + dv), Clamp16(r.right + dh)};
}

}  // namespace

void DrawPictureWithMode(tb::PicHandle picture, const tb::Rect& destination,
                         const tb::RGBColor& foreground, const tb::RGBColor& background,
                         std::int16_t mode) {
  if (!picture || !tb::IsValidHandle(picture)) return;
  SavedDrawingState saved;
  const tb::Rect frame = tb::GetPictureFrame(picture);
  const std::int16_t w = Clamp16(frame.right - frame.left);
  const std::int16_t h = Clamp16(frame.bottom - frame.top);
  if (w <= 0 || h <= 0) return;

  if (!gSharedOffscreen.world) NewOffscreen(&gSharedOffscreen, 32, kSharedOffscreenBounds);
  const tb::Rect& shared = gSharedOffscreen.bounds;
  // A picture that does not fit the shared image gets one of its own size,
  // so that nothing of it is cut off.
  OffscreenRecord own;
  OffscreenRecord* image = &gSharedOffscreen;
  if (gSharedOffscreen.error != 0 || w > shared.right - shared.left ||
      h > shared.bottom - shared.top) {
    NewOffscreen(&own, 32, tb::Rect{0, 0, h, w});
    image = &own;
  }
  if (image->error == 0) {
    const tb::Rect at{image->bounds.top, image->bounds.left, Clamp16(image->bounds.top + h),
                      Clamp16(image->bounds.left + w)};
    tb::SetGWorld(image->world, nullptr);
    tb::PenNormal();
    tb::RGBBackColor(&kWhite);
    tb::ClipRect(&image->bounds);
    tb::EraseRect(&image->bounds);
    tb::DrawPicture(picture, &at);

    tb::SetGWorld(saved.Port(), saved.Device());
    if (saved.Port()) {
      tb::RGBForeColor(&foreground);
      tb::RGBBackColor(&background);
      tb::CopyBits(tb::GetPortBitMapForCopyBits(image->world),
                   tb::GetPortBitMapForCopyBits(saved.Port()), &at, &destination, mode,
                   tb::kNoHandle);
    }
  }
  if (image == &own) DisposeOffscreen(&own);
}

void SetPictureButtonColoursProc(PictureButtonColoursProc proc) {
  gButtonColours = proc ? proc : &DefaultButtonColours;
}

void DrawPictureInRect(std::int16_t pictureId, const tb::Rect& rect, bool engraved, bool pressed,
                       bool centred, bool framed, bool filled) {
  SavedDrawingState saved;
  const PictureButtonColours colours = gButtonColours();
  tb::PicHandle picture;
  if (pictureId != 0) {
    picture = tb::GetPicture(pictureId);
    if (picture) tb::LoadResource(picture);
  }
  if (filled || framed) {
    tb::RGBForeColor(pressed && !framed ? &colours.pressedFace : &colours.face);
    tb::PenNormal();
    tb::PaintRect(&rect);
  }
  if (picture && tb::GetHandleSize(picture) >= tb::kPictHeaderSize) {
    tb::Rect to = rect;
    if (centred) {
      const tb::Rect frame = tb::GetPictureFrame(picture);
      const int w = frame.right - frame.left, h = frame.bottom - frame.top;
      const int left = (rect.left + rect.right) / 2 - w / 2;
      const int top = (rect.top + rect.bottom) / 2 - h / 2;
      to = tb::Rect{Clamp16(top), Clamp16(left), Clamp16(top + h), Clamp16(left + w)};
    }
    const std::int8_t state = tb::HGetState(picture);
    tb::HLock(picture);
    if (engraved) {
      DrawPictureWithMode(picture, Moved(to, 1, 1), colours.light, colours.face, tb::srcCopy);
      DrawPictureWithMode(picture, to, colours.shadow, colours.face, tb::srcOr);
    } else {
      const tb::Rect at = pressed ? Moved(to, 1, 1) : to;
      tb::DrawPicture(picture, &at);
    }
    tb::HSetState(picture, state);
  }
  DrawBevelFrame(rect, pressed, framed);
}

w32::HGLOBAL RenderPictureToGlobalBitmap(tb::PicHandle picture) {
  if (!picture || !tb::IsValidHandle(picture) || tb::GetHandleSize(picture) < tb::kPictHeaderSize)
    return nullptr;
  const tb::Rect frame = tb::GetPictureFrame(picture);
  OffscreenRecord image;
  NewOffscreen(&image, 0, frame);
  w32::HGLOBAL global = nullptr;
  if (image.error == 0) {
    FillOffscreen(&image, kWhite);
    BeginOffscreenDrawing(&image);
    tb::DrawPicture(picture, &frame);
    EndOffscreenDrawing(&image);
    tb::Handle dib = OffscreenAsBitmapInfo(&image);
    if (dib) {
      const auto size = static_cast<std::size_t>(tb::GetHandleSize(dib));
      global = w32::GlobalAlloc(w32::GMEM_MOVEABLE, size);
      if (global) {
        if (void* bytes = w32::GlobalLock(global)) {
          std::memcpy(bytes, tb::Deref(dib), size);
          w32::GlobalUnlock(global);
        } else {
          global = w32::GlobalFree(global);
        }
      }
      tb::DisposeHandle(dib);
    }
  }
  DisposeOffscreen(&image);
  return global;
}

std::int16_t ReadPictureFile(const FileSpecRecord& file, tb::PicHandle* picture, bool deleteFile) {
  *picture = tb::kNoHandle;
  const tb::FSSpec spec = tb::ToFSSpec(file);
  std::int16_t ref = -1;
  tb::OSErr err = tb::FSpOpenDF(spec, tb::fsRdPerm, &ref);
  if (err == 0) {
    std::int32_t length = 0;
    err = tb::GetEOF(ref, &length);
    length -= tb::kPictFileHeaderSize;
    // Shorter than the header and a picture's size word and frame: no
    // picture, and nothing to allocate.
    if (err == 0 && length < tb::kPictHeaderSize) err = tb::kEofErr;
    if (err == 0) err = tb::SetFPos(ref, tb::fsFromStart, tb::kPictFileHeaderSize);
    tb::Handle block;
    if (err == 0) {
      block = tb::NewHandle(length);
      if (!block) err = tb::kMemFullErr;
    }
    if (err == 0) {
      std::int32_t count = length;
      err = tb::FSRead(ref, &count, tb::Deref(block));
    }
    if (err == 0) {
      tb::PictureToHostOrder(block);
      *picture = block;
    } else if (block) {
      tb::DisposeHandle(block);
    }
    tb::FSClose(ref);
  }
  if (deleteFile) tb::FSpDelete(spec);
  return err;
}

namespace {

ImageToPictureProc gImageToPicture = nullptr;

constexpr fw::CommandNumber kImportImageCommand = 779;

}  // namespace

ImageToPictureProc SetImageToPictureProc(ImageToPictureProc proc) {
  const ImageToPictureProc previous = gImageToPicture;
  gImageToPicture = proc;
  return previous;
}

std::int16_t ImportImageAsPicture(tb::PicHandle* picture, tb::Str63* name) {
  *picture = tb::kNoHandle;
  fw::TApplication* app = fw::GetApplication();
  std::vector<std::filesystem::path> files;
  if (!app || !app->ChooseDocuments(kImportImageCommand, &files) || files.empty()) return 0;
  tb::FSSpec spec;
  tb::OSErr err = tb::PathToFSSpec(files.front(), &spec);
  if (err != 0) return err;
  if (name) name->Assign(spec.name.View().substr(0, 63));
  const tb::OSType type = tb::FileTypeForName(spec.name.View());
  std::int16_t result = -1;
  if (type == tb::FourCC("PICT")) {
    result = ReadPictureFile(tb::ToFileSpecRecord(spec), picture, false);
    // A damaged or cut-short file is refused with the reason.
    if (result != 0) ReportErrorIfAny(result, tb::Str255(spec.name.View()));
  } else {
    fw::TFile file;
    file.Specify(files.front());
    file.SetFileType(type);
    const std::int16_t kind = ImportKindIndex(file, true);
    if (kind >= 0) {
      tb::PicHandle converted;
      if (gImageToPicture && gImageToPicture(files.front(), kind, &converted) == 0 && converted) {
        tb::PictureToHostOrder(converted);
        *picture = converted;
        result = 0;
      }
    }
  }
  return result;
}

// ---- Media checks --------------------------------------------------------------------------

namespace {
constexpr std::int16_t kSelectorUndefined = -5551;
bool gThreeDExchangeRegistered = false;
}  // namespace

std::int16_t QuickTimeVersionHigh(std::int16_t* version) {
  const bool available = media::MovieWriterAvailable();
  if (version) *version = available ? 0x0300 : 0;
  return available ? 0 : kSelectorUndefined;
}

std::int16_t RequireQuickTime3() {
  std::int16_t version = 0;
  if (QuickTimeVersionHigh(&version) != 0) return -1;
  return version >= 0x0300 ? 0 : -1;
}

bool QuickDraw3DAvailable() { return gThreeDExchangeRegistered; }

void SetQuickDraw3DExchangeRegistered(bool registered) { gThreeDExchangeRegistered = registered; }

// ---- Unit start-up -------------------------------------------------------------------------

void InitPictureHelpersUnit() {
  SetAlertParams(tb::Str255(), tb::Str255(), tb::Str255());
  InitScratchBuffer(&GlobalScratchBuffer());
  InitOffscreen(&gSharedOffscreen);
}
