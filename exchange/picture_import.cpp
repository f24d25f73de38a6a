// Picture import (one picture element from a picture) and the re-recording
// of a picture through the program's own drawing procedures.
#include <cstring>
#include <optional>

#include "core/layout.h"
#include "core/progress.h"
#include "core/user_abort.h"
#include "document/element_kind.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/undo_file.h"
#include "document/update_area.h"
#include "exchange/pict_document.h"
#include "platform/failures/failures.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "tools2d/picture_element.h"

TExpImpPICT* gCurrentConverter = nullptr;
bool gPictureImportActive = false;

namespace {

// Message 11 of 'STR#' 230: the import's progress line.
constexpr std::int16_t kImportProgressMessage = 11;

std::int16_t StatusOf(const tb::FailureError& f) { return f.code() != 0 ? f.code() : -108; }

// Moves a picture element so that its frame's centre is the centre of
// `area`. The frame alone places a picture at its pixel rectangle taken as
// screen coordinates of the drawing view, that is at the corner of the
// whole drawing area, far from what its window shows.
void CentrePictureElementOn(TPictureTool& tool, tb::Handle element, const RealRect& area) {
  PictureElement* p = PictureRecord(element);
  if (!p) return;
  const double dv = (area.minFirst + area.maxFirst) / 2 - (p->corner1.first + p->corner2.first) / 2;
  const double dh =
      (area.minSecond + area.maxSecond) / 2 - (p->corner1.second + p->corner2.second) / 2;
  p->corner1.first += dv;
  p->corner2.first += dv;
  p->corner1.second += dh;
  p->corner2.second += dh;
  tool.ComputeElementBounds(element);
}

}  // namespace

std::int16_t ConvertPictureToElements(TExpImpPICT& exchange) {
  // The handle's header is in host order already (the file reader turned
  // it), so the picture needs no further conversion here.
  tb::PictInfo& info = exchange.pictureInfo;
  const std::int32_t keptRRects = info.rRectCount;
  info = tb::PictInfo{};
  info.rRectCount = keptRRects;
  info.hRes = 72 * tb::kFixed1;
  info.vRes = 72 * tb::kFixed1;
  info.depth = 0;
  if (exchange.picture) info.sourceRect = tb::GetPictureFrame(exchange.picture);
  info.lineCount = 2;

  TLayerHandler* store = exchange.layerHandler;
  TLayOut* layout = exchange.layout;
  auto* tool = dynamic_cast<TPictureTool*>(exchange.conversion.pictureTool);
  if (exchange.status == 0 && (!store || !layout || !tool)) exchange.status = tb::kMemFullErr;
  if (exchange.status != 0) {
    if (exchange.picture) tb::DisposeHandle(exchange.picture);
    exchange.picture = tb::PicHandle();
    return exchange.status;
  }

  // The part of the drawing its window shows, at the window's zoom: the
  // picture comes in there, where the user sees it.
  std::optional<RealRect> shown;
  if (layout->view && layout->view->IsShownOnScreen())
    shown = layout->LayOutScreenRectToWorld(layout->view->ViewBoundsInWindow());
  const double savedZoom = layout->LayOutSetZoomScale(layout->drawingScale, false);
  TUnDo* undo = store->undo;
  if (undo) undo->Begin(store);
  const bool savedRecording = undo ? undo->enabled : false;
  if (undo) undo->enabled = false;
  gPictureImportActive = true;
  // The deselection is not part of the undoable step; the added element is.
  store->DeselectAll(true);
  if (undo) undo->enabled = savedRecording;
  UpdateAreaReset(exchange.updateArea, store->ViewIndex());
  gCurrentConverter = &exchange;
  const std::int32_t total = info.textCount + info.lineCount + info.rectCount + info.ovalCount +
                             info.arcCount + info.polyCount + info.regionCount + info.bitMapCount +
                             info.pixMapCount;
  ProgressBegin(total, kImportProgressMessage, 0);
  ++exchange.elementCount;
  ProgressAdvance(1);

  tb::Handle element;
  auto guarded = [&](auto step) {
    try {
      step();
    } catch (const tb::FailureError& f) {
      exchange.status = StatusOf(f);
      exchange.statusCopy = exchange.status;
      ProgressShowCanceling();
      gCurrentConverter = nullptr;
    }
  };
  guarded([&] { element = NewPictureElement(*tool, exchange.picture, false); });
  if (exchange.picture) tb::DisposeHandle(exchange.picture);
  exchange.picture = tb::PicHandle();
  if (exchange.statusCopy == 0) {
    guarded([&] {
      SetPictureElementFrame(*tool, element, false);
      if (shown) CentrePictureElementOn(*tool, element, *shown);
      UpdateAreaAddElement(exchange.updateArea, element);
      exchange.conversion.lastElement = element;
      store->AddElement(element, true, false, false);
      element = tb::Handle();
      store->InvalidateArea(exchange.updateArea);
    });
  }
  // An element that was made but not stored is the import's to free.
  if (element) tool->DisposeElement(&element);
  gPictureImportActive = false;
  if (undo) undo->enabled = savedRecording;
  layout->LayOutSetZoomScale(savedZoom, false);
  ProgressEnd(true);
  // Playback is over: later exchanges report their own errors again.
  gCurrentConverter = nullptr;
  return exchange.status;
}

// ---- Re-recording ------------------------------------------------------------

namespace {

tb::CGrafPtr gPlayingPort = nullptr;  // B while a re-recording plays

// One primitive in the recording port A: entered with B current, leaves B
// current again. False (nothing to draw) once the status is set.
class RecordingStep {
 public:
  RecordingStep() {
    exchange_ = gCurrentConverter;
    if (!exchange_ || exchange_->status != 0 || !exchange_->offscreens[0]) return;
    if (UserAbortRequested()) {
      exchange_->status = kPictUserAbort;
      return;
    }
    tb::CGrafPtr b = gPlayingPort;
    tb::CGrafPtr a = exchange_->offscreens[0];
    tb::SetGWorld(a, nullptr);
    // The pen: location only carries over.
    tb::PenState pen{b->pnLoc, b->pnSize, b->pnMode, b->pnPat};
    tb::SetPenState(&pen);
    tb::PenNormal();
    a->pnLoc = b->pnLoc;
    if (b->bkPixPat) tb::BackPixPat(b->bkPixPat);
    a->fgColor = b->fgColor;
    a->bkColor = b->bkColor;
    tb::RGBForeColor(&b->rgbFgColor);
    tb::RGBBackColor(&b->rgbBkColor);
    active_ = true;
  }
  ~RecordingStep() {
    if (!active_) return;
    tb::SetGWorld(gPlayingPort, nullptr);
    ++exchange_->conversion.counters[0];
  }
  RecordingStep(const RecordingStep&) = delete;
  RecordingStep& operator=(const RecordingStep&) = delete;
  explicit operator bool() const { return active_; }
  TExpImpPICT& Exchange() { return *exchange_; }

 private:
  TExpImpPICT* exchange_ = nullptr;
  bool active_ = false;
};

// The fill pattern of the playing port (black when it has none).
tb::PixPatHandle PlayingFill() { return gPlayingPort ? gPlayingPort->fillPixPat : tb::Handle(); }

void ReText(std::int16_t count, const void* text, tb::Point numer, tb::Point denom) {
  RecordingStep step;
  if (!step) return;
  tb::CGrafPtr b = gPlayingPort;
  tb::TextFont(b->txFont);
  tb::TextFace(b->txFace);
  tb::TextMode(b->txMode);
  tb::TextSize(b->txSize);
  tb::CharExtra(b->chExtra);
  tb::SpaceExtra(b->spExtra);
  tb::StdText(count, text, numer, denom);
}

void ReLine(tb::Point to) {
  RecordingStep step;
  if (step) tb::StdLine(to);
}

void ReRect(tb::GrafVerb verb, const tb::Rect* r) {
  RecordingStep step;
  if (!step) return;
  if (verb != tb::kFill) return tb::StdRect(verb, r);
  if (tb::PixPatHandle p = PlayingFill()) return tb::FillCRect(r, p);
  tb::FillRect(r, &tb::kBlackPat);
}

void ReRRect(tb::GrafVerb verb, const tb::Rect* r, std::int16_t w, std::int16_t h) {
  RecordingStep step;
  if (!step) return;
  if (verb != tb::kFill) return tb::StdRRect(verb, r, w, h);
  if (tb::PixPatHandle p = PlayingFill()) return tb::FillCRoundRect(r, w, h, p);
  tb::FillRoundRect(r, w, h, &tb::kBlackPat);
}

void ReOval(tb::GrafVerb verb, const tb::Rect* r) {
  RecordingStep step;
  if (!step) return;
  if (verb != tb::kFill) return tb::StdOval(verb, r);
  if (tb::PixPatHandle p = PlayingFill()) return tb::FillCOval(r, p);
  tb::FillOval(r, &tb::kBlackPat);
}

void ReArc(tb::GrafVerb verb, const tb::Rect* r, std::int16_t start, std::int16_t angle) {
  RecordingStep step;
  if (!step) return;
  if (verb != tb::kFill) return tb::StdArc(verb, r, start, angle);
  if (tb::PixPatHandle p = PlayingFill()) return tb::FillCArc(r, start, angle, p);
  tb::FillArc(r, start, angle, &tb::kBlackPat);
}

void RePoly(tb::GrafVerb verb, tb::PolyHandle poly) {
  RecordingStep step;
  if (!step) return;
  if (verb != tb::kFill) return tb::StdPoly(verb, poly);
  if (tb::PixPatHandle p = PlayingFill()) return tb::FillCPoly(poly, p);
  tb::FillPoly(poly, &tb::kBlackPat);
}

void ReRgn(tb::GrafVerb verb, tb::RgnHandle rgn) {
  RecordingStep step;
  if (!step) return;
  if (verb != tb::kFill) return tb::StdRgn(verb, rgn);
  if (tb::PixPatHandle p = PlayingFill()) return tb::FillCRgn(rgn, p);
  tb::FillRgn(rgn, &tb::kBlackPat);
}

void ReBits(tb::BitsRef bits, const tb::Rect* source, const tb::Rect* destination, std::int16_t,
            tb::RgnHandle mask) {
  RecordingStep step;
  if (step) tb::StdBits(bits, source, destination, step.Exchange().bitsMode, mask);
}

void ReComment(std::int16_t kind, std::int16_t size, tb::Handle data) {
  RecordingStep step;
  if (step) tb::StdComment(kind, size, data);
}

// A 1-bit offscreen of the frame, current, locked and erased; the status on
// failure.
std::int16_t MakeRecordingWorld(tb::GWorldPtr* world, const tb::Rect& frame) {
  const std::int16_t err = tb::NewGWorld(world, 1, &frame, tb::kNoHandle, nullptr, 0);
  if (err != 0) return err;
  tb::SetGWorld(*world, nullptr);
  if (!tb::LockPixels(tb::GetGWorldPixMap(*world))) return tb::kMemFullErr;
  tb::EraseRect(&(*world)->portRect);
  return 0;
}

}  // namespace

std::int16_t PlayPictureThroughBottlenecks(TExpImpPICT& exchange, tb::PicHandle source,
                                           tb::PicHandle* out, std::int16_t transferMode) {
  exchange.mode = 2;
  exchange.pictureInfo.theColorTable = tb::CTabHandle();
  if (exchange.status != 0 || exchange.pictureInfo.bitMapCount < 1) return exchange.status;
  exchange.bitsMode = transferMode;
  gCurrentConverter = &exchange;
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  const tb::Rect frame = tb::GetPictureFrame(source);
  tb::PicHandle recorded;
  tb::GWorldPtr& a = exchange.offscreens[0];
  tb::GWorldPtr& b = exchange.offscreens[1];
  exchange.status = MakeRecordingWorld(&a, frame);
  if (exchange.status == 0) exchange.status = MakeRecordingWorld(&b, frame);
  if (exchange.status == 0) {
    tb::SetStdCProcs(&exchange.procedures);
    exchange.procedures.textProc = ReText;
    exchange.procedures.lineProc = ReLine;
    exchange.procedures.rectProc = ReRect;
    exchange.procedures.rRectProc = ReRRect;
    exchange.procedures.ovalProc = ReOval;
    exchange.procedures.arcProc = ReArc;
    exchange.procedures.polyProc = RePoly;
    exchange.procedures.rgnProc = ReRgn;
    exchange.procedures.bitsProc = ReBits;
    exchange.procedures.commentProc = ReComment;
    b->grafProcs = &exchange.procedures;
    tb::SetGWorld(a, nullptr);
    tb::OpenCPicParams header{};
    header.srcRect = frame;
    header.hRes = exchange.pictureInfo.hRes ? exchange.pictureInfo.hRes : 72 * tb::kFixed1;
    header.vRes = exchange.pictureInfo.vRes ? exchange.pictureInfo.vRes : 72 * tb::kFixed1;
    header.version = -2;
    recorded = tb::OpenCPicture(&header);
    if (!recorded) {
      exchange.status = tb::kMemFullErr;
    } else {
      tb::ClipRect(&frame);
      tb::SetGWorld(b, nullptr);
      gPlayingPort = b;
      try {
        tb::DrawPicture(source, &frame);
      } catch (const tb::FailureError& f) {
        if (exchange.status == 0) exchange.status = StatusOf(f);
      }
      gPlayingPort = nullptr;
      tb::SetGWorld(a, nullptr);
      tb::ClosePicture();
      const std::int16_t closed = tb::QDError();
      if (exchange.status == 0) exchange.status = closed;
    }
  }
  if (b) {
    b->grafProcs = nullptr;
    tb::UnlockPixels(tb::GetGWorldPixMap(b));
    tb::DisposeGWorld(b);
    b = nullptr;
  }
  if (a) {
    tb::UnlockPixels(tb::GetGWorldPixMap(a));
    tb::DisposeGWorld(a);
    a = nullptr;
  }
  tb::SetGWorld(savedPort, savedDevice);
  // Playback is over: later exchanges report their own errors again.
  gCurrentConverter = nullptr;
  if (exchange.status == 0) {
    *out = recorded;
  } else if (recorded) {
    tb::DisposeHandle(recorded);
  }
  return exchange.status;
}

std::int16_t ImportPictureForClipboard(tb::PicHandle picture, tb::PicHandle* out,
                                       std::int16_t transferMode) {
  if (!picture || tb::GetHandleSize(picture) < tb::kPictHeaderSize) return -1;
  auto* exchange = new TExpImpPICT();
  tb::ScopeExit release([exchange] { exchange->Free(); });
  // The statistics come from the picture itself, so that a picture holding
  // bitmaps is re-recorded and keeps its resolution.
  const std::int16_t err = tb::GetPictInfo(picture, &exchange->pictureInfo);
  if (err != 0) return err;
  const std::int16_t status = PlayPictureThroughBottlenecks(*exchange, picture, out, transferMode);
  exchange->status = 0;
  return status;
}
