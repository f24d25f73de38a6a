// The picture element: record, extra data, raster copy, drawing and the
// size panel.
#include "tools2d/picture_element.h"

#include <cmath>
#include <cstring>

#include "context/drawing_context.h"
#include "core/byte_flips.h"
#include "core/layout.h"
#include "core/real_rects.h"
#include "core/view_helpers.h"
#include "document/element_index.h"
#include "document/stream_fields.h"
#include "platform/framework/control.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/view_server.h"
#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_strings.h"
#include "tools/tool_flags.h"
#include "ui/dialogs/entry_fields.h"

namespace sf = stream_fields;

namespace {

// Stores, copies, draws and resizes a picture held between two corner points of an element's
// relocatable block. The corners set the element's bounds, and drawing, picking and the centre
// work from those bounds, so a change to the corners is followed by ComputeElementBounds. The
// block holds two owned handle words, the picture and its optional raster copy; the storage and
// duplication code clears words it does not own before anything can free them. Raw record pointers
// are fetched again after calls that may allocate, because the block can move. The extra data has
// one fixed order that writing, reading and skipping share.
constexpr fw::IDType kUnitPopup = fw::MakeID("RUni");
constexpr fw::IDType kWidthField = fw::MakeID("MvZH");
constexpr fw::IDType kHeightField = fw::MakeID("MvZV");
constexpr fw::IDType kUnitLabel1 = fw::MakeID("Uni1");
constexpr fw::IDType kUnitLabel2 = fw::MakeID("Uni2");

// An independent copy of a block, or none for none.
tb::Handle CopyOf(tb::Handle h) {
  if (!h) return tb::kNoHandle;
  // HandToHand replaces the handle it is given with a new one, so it works on a local and the
  // caller's handle stays as it was.
  tb::Handle copy = h;
  tb::FailOSErr(tb::HandToHand(&copy));
  return copy;
}

// Writes the length first, then the bytes. The length is written even when it is 0, because
// ReadBlock expects one in front of every block.
void WriteBlock(std::int16_t file, tb::Handle block) {
  const std::int32_t n = block ? tb::GetHandleSize(block) : 0;
  sf::Write<std::int32_t>(file, n);
  if (n == 0) return;
  // In a file a picture is in the file's picture byte order; the block is
  // put back at once, also when writing fails.
  tb::PictureToFileOrder(block);
  // The order is changed inside the element's live block, not in a copy, so without this the
  // picture in memory would be unreadable after saving.
  tb::ScopeExit back([&] { tb::PictureToHostOrder(block); });
  sf::WriteRaw(file, tb::Deref(block), n);
}

tb::Handle ReadBlock(std::int16_t file, const char* what) {
  const std::int32_t n = sf::Read<std::int32_t>(file);
  if (n == 0) return tb::kNoHandle;
  const std::int64_t left = sf::BytesLeft();
  // The length comes from the file and is checked before anything is allocated. A negative count
  // of bytes left switches off the comparison with the file's end, but a negative length is
  // refused either way.
  if (n < 0 || (left >= 0 && n > left))
    sf::Damaged(std::string(what) + " length " + std::to_string(n));
  // Owned until release, so that a failing read or byte order change frees the block.
  tb::OwnedHandle block(tb::NewHandle(n));
  tb::FailNIL(block.get());
  sf::ReadRaw(file, tb::Deref(block.get()), n);
  tb::PictureToHostOrder(block.get());
  return block.release();
}

// The picture's frame from its header (top, left, bottom, right); an empty
// rectangle for data too short to hold one.
tb::Rect FrameOf(tb::Handle picture) {
  // A header takes 10 bytes: a 2-byte size word and four 2-byte frame edges.
  if (!picture || tb::GetHandleSize(picture) < 10) return {};
  return tb::GetPictureFrame(picture);
}

// Changes the frame in the picture's header and nothing else; the recorded drawing operations stay
// as they are. Data too short for a header is left alone.
void SetFrame(tb::Handle picture, const tb::Rect& frame) {
  if (!picture || tb::GetHandleSize(picture) < 10) return;
  std::int16_t words[4] = {frame.top, frame.left, frame.bottom, frame.right};
  // The offset of 2 steps over the size word. The edges go in as native words, since a picture in
  // memory is kept in native order.
  std::memcpy(tb::Deref(picture) + 2, words, sizeof words);
}

// The factors of the units menu: the numbers after the separator of its
// items.
const double* UnitFactors() {
  // Fallback factors, used item by item where the menu gives no number. A parsed 0 counts as no
  // number, so it can never become a divisor in the size panel.
  static double factors[10] = {0.001,  0.01,   0.1,    1,        1000,
                               0.0254, 0.3048, 0.9144, 1609.344, 0.000352777778};
  static bool read = false;
  if (!read) {
    // Set before parsing, so the menu is read once per run, even when it yields nothing.
    read = true;
    double parsed[10] = {};
    ParseMenuItemNumbers(kUnitsMenu, 10, parsed);
    bool any = false;
    for (double f : parsed) any = any || f != 0;
    if (any) {
      for (int i = 0; i < 10; ++i)
        if (parsed[i] != 0) factors[i] = parsed[i];
    }
  }
  return factors;
}
// Turns a 1-based menu item into an index and holds it in range: item 4 gives index 3, which is 1
// in the fallback table; 0 gives index 0 and 12 gives index 9.
double Factor(std::int16_t unit) { return UnitFactors()[std::clamp<int>(unit, 1, 10) - 1]; }

template <class T>
T* Find(fw::TView* view, fw::IDType id) {
  // Null when the view is missing, the id is not found or the subview is of another class; the
  // callers test each result.
  return dynamic_cast<T*>(view ? view->FindSubviewById(id) : nullptr);
}

}  // namespace

PictureElement* PictureRecord(tb::Handle element) {
  // A larger block passes here; the exact size is demanded by IsValidElement and StoredSizeFits.
  // The pointer returned goes stale when the block moves or is freed.
  if (!element || tb::GetHandleSize(element) < kPictureElementSize) return nullptr;
  return reinterpret_cast<PictureElement*>(tb::Deref(element));
}

ORB_FW_DEFINE_CLASS(TPictureTool, TTool)

void TPictureTool::InitDefaults() {
  TTool::InitDefaults();
  capacity = 1024;
  // The two corners, which is also the least BuildResult accepts.
  minimumPoints = 2;
  completionCode = 3;
}

// ---- Functions for the other parts of the program ----------------------------------

void MakeRasterCopyOfLargePicture(tb::PicHandle picture, std::uint32_t* raster, bool forced) {
  if (!picture || !raster || *raster != 0) return;
  // A picture of exactly the threshold size gets no copy.
  if (!forced && tb::GetHandleSize(picture) <= kRasterCopyThreshold) return;
  const tb::Rect frame = FrameOf(picture);
  // The frame moved to the origin: top 50, left 20, bottom 250, right 320 becomes 0, 0, 200, 300.
  // A side of 40000 does not fit 16 bits, wraps to -25536 and is turned away by the next test.
  const tb::Rect r{0, 0, std::int16_t(frame.bottom - frame.top),
                   std::int16_t(frame.right - frame.left)};
  if (r.bottom <= 0 || r.right <= 0) return;
  // The picture is played once into an offscreen image of its frame's
  // size, and that image is kept as a picture of one image copy.
  tb::GWorldPtr world = nullptr;
  // Without an offscreen image *raster simply stays 0, and DrawElement then falls back on the
  // picture itself.
  if (tb::NewGWorld(&world, 32, &r, tb::kNoHandle, nullptr, 0) != 0 || !world) return;
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  tb::SetGWorld(world, nullptr);
  tb::ClipRect(&r);
  tb::EraseRect(&r);
  // Played before recording is opened; otherwise every drawing operation would be recorded too and
  // the copy would be no cheaper to draw than the picture.
  tb::DrawPicture(picture, &r);
  tb::PicHandle copy = tb::OpenPicture(&r);
  if (copy) {
    // Copies the image onto itself. The pixels do not change, but the open recording takes in the
    // call as one image.
    tb::CopyBits(tb::GetPortBitMapForCopyBits(world), tb::GetPortBitMapForCopyBits(world), &r, &r,
                 tb::srcCopy, tb::kNoHandle);
    tb::ClosePicture();
  }
  // The earlier port is put back before the offscreen image is disposed of, so that the current
  // port never refers to a freed one.
  tb::SetGWorld(savedPort, savedDevice);
  tb::DisposeGWorld(world);
  if (copy) *raster = copy.id;
}

void SetPictureElementFrame(TPictureTool& tool, tb::Handle element, bool atOrigin) {
  PictureElement* p = PictureRecord(element);
  if (!p) return;
  const tb::Handle picture(p->picture);
  const tb::Rect frame = FrameOf(picture);
  RealRect world{};
  if (tool.layout) {
    world = tool.layout->LayOutScreenRectToWorld(frame);
  } else {
    world = {double(frame.top), double(frame.left), double(frame.bottom), double(frame.right)};
  }
  p = PictureRecord(element);
  if (atOrigin) {
    p->corner1.first = 0;
    p->corner1.second = 0;
    // The absolute difference keeps the size positive whichever way round the conversion leaves
    // the edges: 5 and 2 give 3.
    p->corner2.first = std::abs(world.maxFirst - world.minFirst);
    p->corner2.second = std::abs(world.maxSecond - world.minSecond);
  } else {
    p->corner1.first = world.minFirst;
    p->corner1.second = world.minSecond;
    p->corner2.first = world.maxFirst;
    p->corner2.second = world.maxSecond;
  }
  tool.ComputeElementBounds(element);
  p = PictureRecord(element);
  if (p->raster == 0) {
    // The result goes through a local because making the copy allocates; a pointer into the record
    // could be stale by the time it is written.
    std::uint32_t raster = 0;
    MakeRasterCopyOfLargePicture(picture, &raster, false);
    PictureRecord(element)->raster = raster;
  }
}

bool ReplacePictureOfElement(tb::Handle element, tb::PicHandle picture) {
  if (!picture || !PictureRecord(element)) return false;
  // Copied before the old picture is freed, so a failed copy leaves the element whole, and the
  // element's own picture may be passed in.
  const tb::Handle copy = CopyOf(picture);
  if (!copy) return false;
  PictureElement* p = PictureRecord(element);
  tb::KillPicture(tb::Handle(p->picture));
  tb::KillPicture(tb::Handle(p->raster));
  p = PictureRecord(element);
  p->picture = copy.id;
  // Cleared before the new raster copy is attempted, so that a failure there does not leave the
  // freed handle in the record.
  p->raster = 0;
  std::uint32_t raster = 0;
  MakeRasterCopyOfLargePicture(copy, &raster, false);
  PictureRecord(element)->raster = raster;
  return true;
}

tb::Handle NewPictureElement(TPictureTool& tool, tb::PicHandle picture, bool atOrigin) {
  tb::OwnedHandle element(tb::NewHandleClear(kPictureElementSize));
  if (!element.get()) tb::Failure(tb::kMemFullErr);
  tool.InitElementStyle(element.get());
  // IsValidElement rejects any other count.
  ElementHeader(element.get())->pointCount = 2;
  if (picture) PictureRecord(element.get())->picture = CopyOf(picture).id;
  SetPictureElementFrame(tool, element.get(), atOrigin);
  return element.release();
}

tb::Handle NewPictureElementTaking(TPictureTool& tool, tb::PicHandle picture, bool atOrigin,
                                   tb::PicHandle rasterCopy) {
  tb::OwnedHandle element(tb::NewHandleClear(kPictureElementSize));
  if (!element.get()) {
    // There is no record yet to own the handles, so they are freed here to keep the promise that
    // they belong to the element from the call on.
    if (picture) tb::KillPicture(picture);
    if (rasterCopy) tb::KillPicture(rasterCopy);
    tb::Failure(tb::kMemFullErr);
  }
  try {
    tool.InitElementStyle(element.get());
    ElementHeader(element.get())->pointCount = 2;
    PictureRecord(element.get())->picture = picture.id;
    // Stored before the frame is set: SetPictureElementFrame makes a raster copy only where this
    // word is 0, so a copy handed in saves playing the picture again.
    PictureRecord(element.get())->raster = rasterCopy.id;
    SetPictureElementFrame(tool, element.get(), atOrigin);
  } catch (...) {
    if (picture) tb::KillPicture(picture);
    if (rasterCopy) tb::KillPicture(rasterCopy);
    throw;
  }
  return element.release();
}

// The caller owns the copy and must free it; the element's own picture is not given out.
tb::PicHandle GetPictureElementPicture(TPictureTool&, tb::Handle element) {
  const PictureElement* p = PictureRecord(element);
  return p ? CopyOf(tb::Handle(p->picture)) : tb::kNoHandle;
}

// ---- Storage ------------------------------------------------------------------------

bool TPictureTool::StoredSizeFits(tb::Handle element, bool) const {
  return ElementHeader(element) && tb::GetHandleSize(element) == kPictureElementSize;
}

bool TPictureTool::IsValidElement(tb::Handle element) const {
  const ElementRecord* e = ElementHeader(element);
  return e && tb::GetHandleSize(element) == kPictureElementSize && e->pointCount == 2;
}

// Clears the raster word without freeing it and leaves the picture word alone. It therefore has to
// run before a raster copy is stored, as the building functions here do.
void TPictureTool::InitElementStyle(tb::Handle element) {
  TTool::InitElementStyle(element);
  PictureElement* p = PictureRecord(element);
  if (!p) return;
  p->cleared150 = 0;
  p->reserved154 = 0;
  p->reserved162 = 0;
  p->reserved170[0] = 0;
  p->reserved170[1] = 0;
  p->reserved194 = 0;
  p->reserved202 = 0;
  p->cleared210 = 0;
  p->raster = 0;
}

// Picture, raster copy, base data: ReadExtraHandle and SkipStoredExtraData depend on this order.
void TPictureTool::WriteExtraHandle(tb::Handle element, std::int16_t file) {
  const PictureElement* p = PictureRecord(element);
  WriteBlock(file, p ? tb::Handle(p->picture) : tb::kNoHandle);
  p = PictureRecord(element);
  WriteBlock(file, p ? tb::Handle(p->raster) : tb::kNoHandle);
  TTool::WriteExtraHandle(element, file);
}

void TPictureTool::ReadExtraHandle(tb::Handle element, std::int16_t file) {
  // Each block joins the record as soon as it is read, so that a failure
  // further on frees it with the record.
  PictureRecord(element)->picture = 0;
  // The words loaded with the record are handle values from another run. They are cleared before
  // the first read, so that a failure cannot lead to freeing them.
  PictureRecord(element)->raster = 0;
  const tb::Handle picture = ReadBlock(file, "picture");
  PictureRecord(element)->picture = picture.id;
  const tb::Handle raster = ReadBlock(file, "raster copy");
  PictureRecord(element)->raster = raster.id;
  TTool::ReadExtraHandle(element, file);
}

// Passes over the data by reading each block and dropping it, so the length checks of ReadBlock
// apply here as well.
void TPictureTool::SkipStoredExtraData(std::int16_t file) {
  tb::Handle picture = ReadBlock(file, "picture");
  tb::DisposeHandle(picture);
  tb::Handle raster = ReadBlock(file, "raster copy");
  tb::DisposeHandle(raster);
  TTool::SkipStoredExtraData(file);
}

// Forgets the handles without freeing them, for a record whose words it does not own;
// DisposeElement is the one that frees.
void TPictureTool::ClearStoredHandles(tb::Handle element) {
  TTool::ClearStoredHandles(element);
  if (PictureElement* p = PictureRecord(element)) {
    p->picture = 0;
    p->raster = 0;
  }
}

void TPictureTool::SwapElementByteOrder(tb::Handle element) {
  // The header and both corners.
  TTool::SwapElementByteOrder(element);
  // The two handle words are left unswapped because they carry no meaning in a file. Reversing
  // bytes is its own inverse, so the same code serves both directions.
  PictureElement* p = PictureRecord(element);
  if (!p) return;
  for (double* d :
       {&p->reserved154, &p->reserved162, &p->reserved170[0], &p->reserved170[1],
        &p->reserved170[2], &p->reserved194, &p->reserved202, &p->reserved216, &p->reserved224})
    tb::ReverseEightBytesAt(d);
}

void TPictureTool::DuplicateElement(tb::Handle* element) {
  if (!element || !*element) return;
  TTool::DuplicateElement(element);
  PictureElement* p = PictureRecord(*element);
  // After the base copy these words still name the original's blocks. They are kept as sources and
  // cleared in the copy before the failure guard is set, since disposing of the copy would
  // otherwise free the original's picture.
  const tb::Handle picture(p->picture), raster(p->raster);
  p->picture = 0;
  p->raster = 0;
  // The copy owns whatever it has taken, should a later copy fail.
  tb::OnFailure drop([&] { TPictureTool::DisposeElement(element); });
  const tb::Handle ownPicture = CopyOf(picture);
  PictureRecord(*element)->picture = ownPicture.id;
  const tb::Handle ownRaster = CopyOf(raster);
  PictureRecord(*element)->raster = ownRaster.id;
  drop.Disarm();
}

void TPictureTool::DuplicateElementForTransfer(tb::Handle* element) {
  if (!element || !*element) return;
  // The base version is called, not this class's own, so that the picture's data is not copied
  // only to be thrown away.
  TTool::DuplicateElement(element);
  PictureElement* p = PictureRecord(*element);
  // Dropped without freeing: both handles still belong to the original element.
  p->picture = 0;
  p->raster = 0;
  // A picture of its own: a 100 by 100 frame with the frame's outline.
  const tb::Rect frame{0, 0, 100, 100};
  tb::GWorldPtr world = nullptr;
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  if (tb::NewGWorld(&world, 32, &frame, tb::kNoHandle, nullptr, 0) != 0 || !world) {
    // Named with its class so that this exact version runs, not an override in a derived class.
    TPictureTool::DisposeElement(element);
    tb::Failure(tb::kMemFullErr);
  }
  tb::SetGWorld(world, nullptr);
  tb::PicHandle picture = tb::OpenPicture(&frame);
  if (picture) {
    // Recorded between opening and closing, so this outline is the picture's whole content.
    tb::FrameRect(&frame);
    tb::ClosePicture();
  }
  tb::SetGWorld(savedPort, savedDevice);
  tb::DisposeGWorld(world);
  PictureRecord(*element)->picture = picture.id;
}

void TPictureTool::DisposeElement(tb::Handle* element) {
  if (!element || !*element) return;
  if (PictureElement* p = PictureRecord(*element)) {
    tb::KillPicture(tb::Handle(p->picture));
    tb::KillPicture(tb::Handle(p->raster));
    p = PictureRecord(*element);
    // Cleared before the base class disposes of the record, so that no freed handle is left in it.
    p->picture = 0;
    p->raster = 0;
  }
  TTool::DisposeElement(element);
}

// ---- Geometry, drawing, picking -----------------------------------------------------

void TPictureTool::ComputeElementBounds(tb::Handle element) {
  const PictureElement* p = PictureRecord(element);
  if (!p) return;
  RealRect r;
  RealRectFromPoints(p->corner1, p->corner2, r);
  ElementRecord* e = ElementHeader(element);
  // The first coordinate is the vertical one and the second the horizontal one, as in BuildResult.
  e->minV = r.minFirst;
  e->minH = r.minSecond;
  e->maxV = r.maxFirst;
  e->maxH = r.maxSecond;
  NoteElementsChanged();
}

void TPictureTool::DrawElement(tb::Handle element) {
  const PictureElement* p = PictureRecord(element);
  if (!p) return;
  const tb::Handle raster(p->raster), picture(p->picture);
  const bool fullPicture = gRasterEPSOutput || gClipboardPictureOutput || gFullPictureOutput;
  // The raster copy is preferred for speed. When one of the output flags is set the picture is
  // used even if a raster copy exists, so its drawing operations reach the output.
  const tb::Handle shown = raster && !fullPicture ? raster : picture;
  if (!shown || !layout || !drawingContext) return;
  const RealRect screen = layout->LayOutWorldRectToScreenF(ElementBounds(*ElementHeader(element)));
  drawingContext->DrawPicture(screen, shown);
}

bool TPictureTool::HitTest(tb::Handle element, PickRecord& record) {
  const ElementRecord* e = ElementHeader(element);
  // The whole rectangle can be picked, including parts where the picture leaves nothing drawn.
  return e && RealPointInRect3(ElementBounds(*e), record.pickPoint);
}

bool TPictureTool::GetCentre(tb::Handle element, tb::Point, double centre[2]) const {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return false;
  // Vertical first, then horizontal; bounds from 10 to 30 give 20. The screen point does not
  // matter for a picture.
  centre[0] = (e->minV + e->maxV) * 0.5;
  centre[1] = (e->minH + e->maxH) * 0.5;
  return true;
}

bool TPictureTool::RemapAttributeIndex(tb::Handle element, std::int16_t table,
                                       std::int16_t oldIndex, std::int16_t newIndex,
                                       const tb::RGBColor* colour) {
  // A picture has no line weight, line type or heads.
  if (table == 3 || table == 4 || table == 5) return false;
  return TTool::RemapAttributeIndex(element, table, oldIndex, newIndex, colour);
}

// ---- Building -----------------------------------------------------------------------

tb::Handle TPictureTool::BuildResult() {
  const ToolPoint* p = Points();
  // Fewer than two points cannot give both corners, so nothing is built.
  if (!p || clickedCount < 2) return tb::kNoHandle;
  tb::OwnedHandle element(tb::NewHandleClear(kPictureElementSize));
  if (!element.get()) tb::Failure(tb::kMemFullErr);
  InitElementStyle(element.get());
  PictureElement* r = PictureRecord(element.get());
  r->header.pointCount = 2;
  r->corner1.first = p[0].v;
  r->corner1.second = p[0].h;
  r->corner2.first = p[1].v;
  r->corner2.second = p[1].h;
  // The picture handed with the points, in the first four bytes of the
  // third point; the element takes it over. Only a build from given points
  // hands one: a third point clicked by the user is a point, not a picture.
  std::uint32_t picture = 0;
  // The count alone is not enough: the buffer must really hold three points before the third one
  // is read.
  if (gNonInteractiveBuild && clickedCount >= 3 &&
      tb::GetHandleSize(pointBuffer) >= std::int32_t(3 * sizeof(ToolPoint)))
    std::memcpy(&picture, &p[2], sizeof picture);
  // The handle is stored without copying, so the giver must not free it. No raster copy is made
  // here; until one is, the element draws from the picture itself.
  PictureRecord(element.get())->picture = picture;
  ComputeElementBounds(element.get());
  return element.release();
}

// ---- The size panel -----------------------------------------------------------------

fw::TView* TPictureTool::CreateParamView() {
  return fw::CreateViewsFromTemplate(kPictureSizeView, nullptr);
}

// Direction 2 first takes the typed size into the picture and the corners. Both that direction and
// the others then refill the fields and labels from the picture's frame, in the unit now chosen.
void TPictureTool::ExchangeParamView(std::int16_t direction, fw::TView* view, tb::Handle element) {
  PictureElement* p = PictureRecord(element);
  if (!view || !p) return;
  auto* popup = Find<fw::TPopup>(view, kUnitPopup);
  auto* width = Find<TFormatRealNumberText>(view, kWidthField);
  auto* height = Find<TFormatRealNumberText>(view, kHeightField);
  // Plain numbers with up to 4 decimals.
  if (width) width->SetFormat(1, 4);
  if (height) height->SetFormat(1, 4);
  const tb::Handle picture(p->picture);
  if (direction == 2 && width && height && picture) {
    // sizeUnit is still the unit in which the fields were last shown, so the typed numbers are
    // read with it before the popup's new choice is taken. With the fallback factors, 200 typed in
    // unit 4 and a change to unit 5 (factor 1000) keeps the size at 200 and shows 0.2.
    const double w = width->GetReal() * Factor(sizeUnit);
    const double h = height->GetReal() * Factor(sizeUnit);
    const tb::Rect old = FrameOf(picture);
    const std::int32_t cv = (old.top + old.bottom) / 2, ch = (old.left + old.right) / 2;
    // The frame grows evenly about its old centre, and halves are cut to whole numbers: a width of
    // 101 gives 50 on each side and so a frame 100 wide.
    const auto halfW = std::int32_t(w / 2), halfH = std::int32_t(h / 2);
    // Frame edges are 16-bit, so an edge beyond the range is held at the limit instead of wrapping
    // to the other side.
    auto clamp16 = [](std::int32_t v) { return std::int16_t(std::clamp(v, -32767, 32767)); };
    const tb::Rect frame{clamp16(cv - halfH), clamp16(ch - halfW), clamp16(cv + halfH),
                         clamp16(ch + halfW)};
    SetFrame(picture, frame);
    if (popup) sizeUnit = popup->GetCurrentItem();
    const ElementRecord* e = ElementHeader(element);
    // Taken from the bounds before the corners change, so that the element stays centred where it
    // was.
    const double centreV = (e->minV + e->maxV) * 0.5, centreH = (e->minH + e->maxH) * 0.5;
    RealRect world{double(frame.top), double(frame.left), double(frame.bottom),
                   double(frame.right)};
    if (layout) {
      // At the layout's reference scale.
      const double previous = layout->previousViewScale;
      // Converting at a fixed scale gives the same world size for the same typed size, however far
      // the view is zoomed. The value returned here is handed back below to restore the zoom, and
      // previousViewScale is restored separately.
      const double scale = layout->LayOutSetZoomScale(1.0, false);
      world = layout->LayOutScreenRectToWorld(frame);
      layout->LayOutSetZoomScale(scale, false);
      layout->previousViewScale = previous;
    }
    // Only the size of the converted frame is used, not its place. Edges at 40 and 10 with a
    // centre of 100 give a half of 15 and corners at 85 and 115.
    const double halfV = std::abs(world.maxFirst - world.minFirst) / 2;
    const double halfHW = std::abs(world.maxSecond - world.minSecond) / 2;
    p = PictureRecord(element);
    p->corner1.first = centreV - halfV;
    p->corner1.second = centreH - halfHW;
    p->corner2.first = centreV + halfV;
    p->corner2.second = centreH + halfHW;
    ComputeElementBounds(element);
  }
  // Runs in both directions and keeps the unit between 1 and 10, so that the factor and the label
  // belong to the same item; 0 becomes 1.
  if (popup) sizeUnit = std::int16_t(std::clamp<int>(popup->GetCurrentItem(), 1, 10));
  // Read back from the picture, so the fields show the size really stored after cutting and
  // limiting, not the one typed. Without a picture the frame is empty and both fields show 0.
  const tb::Rect frame = FrameOf(tb::Handle(PictureRecord(element)->picture));
  if (width) width->SetReal((frame.right - frame.left) / Factor(sizeUnit), true);
  if (height) height->SetReal((frame.bottom - frame.top) / Factor(sizeUnit), true);
  tb::Str255 label;
  // The same number picks the factor and the name, so the string list must keep the order of the
  // units menu.
  tb::GetIndString(label, kPictureUnitNames, sizeUnit);
  if (auto* l1 = Find<fw::TStaticText>(view, kUnitLabel1)) l1->SetText(label.Str(), true);
  if (auto* l2 = Find<fw::TStaticText>(view, kUnitLabel2)) l2->SetText(label.Str(), true);
}
