/*
 * Implements edition frames as element tools: a publisher frame outlines a published area, and a
 * subscriber frame also passes drawing, picking, selection and transforms on to a content element
 * through that element's own tool. A frame and its document section point at each other: the
 * section's record names the frame, while the frame holds the section's identifier and record
 * handle. Reading depends on two flags in the tool: ClearStoredHandles sets them from the stored
 * record, then ReadExtraHandle and AfterReadElement use them up, in that order and for one frame
 * at a time. Calls that may replace the content's handle are followed by storing it back in the
 * frame.
 */
#include "tools/edition_tools.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "context/drawing_context.h"
#include "context/output_state.h"
#include "core/layout.h"
#include "core/reading_flags.h"
#include "core/real_rects.h"
#include "core/stream_stack.h"
#include "document/edition_sections.h"
#include "document/element_edits.h"
#include "document/element_index.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/pick_record.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/sound.h"
#include "platform/text/byte_order.h"

ORB_FW_DEFINE_CLASS(TPublisherTool, TNotExtudeTool)
ORB_FW_DEFINE_CLASS(TSubcriberTool, TPublisherTool)

namespace {

// The shared colour of edition frames.
constexpr tb::RGBColor kEditionFrameColour{0x8000, 0x8000, 0x8000};
// How far a scaling transform may move a row of the linear part from unit
// length before a subscriber refuses it.
constexpr double kScaleTolerance = 1e-10;
// The most bytes a stored edition record or its path may take.
constexpr std::int32_t kMaxEditionBlock = 1 << 16;

// An absent block is written as a length of 0 and nothing more, so ReadBlock finds a length in
// either case. A 10-byte handle takes 14 bytes in the stream. The length goes out in the machine's
// own byte order.
void WriteBlock(std::int16_t file, tb::Handle block) {
  const std::int32_t m = block ? static_cast<std::int32_t>(tb::GetHandleSize(block)) : 0;
  std::int32_t n = 4;
  StreamWriteBytes(file, n, &m);
  if (m > 0) {
    n = m;
    StreamWriteBytes(file, n, tb::Bytes(block).data());
  }
}

// Reads an i32 length and that many bytes (none for a length of 0 or
// less); the length is checked against what the stream holds.
tb::Handle ReadBlock(std::int16_t file) {
  std::int32_t m = 0;
  std::int32_t n = 4;
  StreamReadBytes(file, n, &m);
  if (n != 4) tb::Failure(1, 0, "edition frame cut short");
  // The length is turned before it is tested: 16 from a file of the other byte order arrives as
  // 0x10000000, which the limit below would refuse.
  if (ForeignByteOrderFlag) m = tb::ReverseFourBytes(m);
  if (m <= 0) return tb::kNoHandle;
  // An edition record and its path are small: a larger length is damage.
  if (m > kMaxEditionBlock) tb::Failure(1, 0, "edition record length " + std::to_string(m));
  // The block stays owned until release, so a short read that fails below does not leave it
  // behind.
  tb::OwnedHandle block(tb::NewHandle(m));
  tb::FailNIL(block.get());
  n = m;
  StreamReadBytes(file, n, tb::Bytes(block.get()).data());
  if (n != m) tb::Failure(1, 0, "edition record cut short");
  return block.release();
}

// The section whose record names the frame.
fw::TSection* SectionOfFrame(TMainDocument* document, tb::Handle frame) {
  if (!document || !frame) return nullptr;
  fw::TEditionSections::Iterator it;
  document->Sections().SectionIteratorInit(it);
  while (fw::TSection* s = document->Sections().SectionIteratorNext(it)) {
    const DrawingSectionRecord* r = SectionRecordOf(s);
    if (r && r->element == frame) return s;
  }
  return nullptr;
}

// Compares only the lengths of the two rows, not the angle between them. A rotation by 30 degrees
// has rows of length hypot(0.866, 0.5) = 1 and passes, as does a mirroring; a scaling by 2 gives
// length 2 and fails.
bool RowsKeepLength(const TransformRecord& r) {
  const double a = std::hypot(r.m1, r.m2), b = std::hypot(r.m3, r.m4);
  return std::abs(a - 1) <= kScaleTolerance && std::abs(b - 1) <= kScaleTolerance;
}

}  // namespace

// ---- Publisher frames ------------------------------------------------------------------------

void TPublisherTool::InitDefaults() {
  // The base defaults come first so that the values below replace them. Two clicks complete a
  // frame; the third vertex is worked out in BuildResult.
  TTool::InitDefaults();
  capacity = 2;
  minimumPoints = 2;
  completionCode = 3;
}

TMainDocument* TPublisherTool::Document() const {
  return toolHandler ? toolHandler->document : nullptr;
}

std::int32_t TPublisherTool::ElementHandleSize(std::int32_t, std::int32_t, std::int32_t) const {
  return kEditionFrameSize;
}

// The element is still in its stored form here, so its point count goes through StoredPointCount
// before the comparison. Two points are accepted as well as the three that BuildResult writes.
bool TPublisherTool::StoredSizeFits(tb::Handle element, bool foreign) const {
  const ElementRecord* e = ElementHeader(element);
  if (!e || tb::GetHandleSize(element) != kEditionFrameSize) return false;
  const std::int16_t n = StoredPointCount(e->pointCount, foreign);
  return n == 2 || n == 3;
}

bool TPublisherTool::IsValidElement(tb::Handle element) const {
  if (!IsFrameRecord(element)) return false;
  // A frame just published has its section and no content; a subscriber
  // frame has its content. Both are kept as they are.
  return FrameSectionRecord(element) || FrameContent(element);
}

// Visits the frame first and then its content with the content's members. The callback gets the
// address of the handle and may replace or empty it, which is why *element is tested again after
// the call and before the content is stored back.
void TPublisherTool::ForEachMember(tb::Handle* element, ElementProc proc, void* userData) {
  if (!element || !*element) return;
  if (proc) proc(element, userData);
  if (!*element) return;
  tb::Handle content = FrameContent(*element);
  if (!content) return;
  if (TTool* tool = ToolOfElement(content)) {
    tool->ForEachMember(&content, proc, userData);
    if (*element) SetFrameContent(*element, content);
  }
}

// Writes the section record and then its alias, the order in which ReadExtraHandle takes them. A
// frame without a record adds no blocks at all, not even zero lengths; the reader learns this from
// the handle word stored in the frame.
void TPublisherTool::WriteExtraHandle(tb::Handle element, std::int16_t file) {
  TTool::WriteExtraHandle(element, file);
  const tb::Handle record = FrameSectionRecord(element);
  if (!record) return;
  WriteBlock(file, record);
  WriteBlock(file, EditionRecordAlias(record));
}

void TPublisherTool::ClearStoredHandles(tb::Handle element) {
  TTool::ClearStoredHandles(element);
  // What the file holds in the handle words only says whether a record and
  // a content follow.
  storedHadRecord_ = FrameSectionRecord(element).id != 0;
  storedHadContent_ = FrameContent(element).id != 0;
  // Both flags have to be taken before this point. The stored words are not handles of the running
  // program, so they are emptied before anything can follow or dispose them.
  SetFrameSectionRecord(element, tb::kNoHandle);
  SetFrameContent(element, tb::kNoHandle);
}

void TPublisherTool::SkipStoredExtraData(std::int16_t file) {
  TTool::SkipStoredExtraData(file);
  // A refused frame's record words were never looked at: its section
  // blocks are read past as any stored frame has them.
  tb::Handle record = ReadBlock(file);
  tb::Handle alias = ReadBlock(file);
  if (record) tb::DisposeHandle(record);
  if (alias) tb::DisposeHandle(alias);
}

// Reads the section record and the alias, finds or makes the section they describe, and ties
// section and frame together in both directions.
void TPublisherTool::ReadExtraHandle(tb::Handle element, std::int16_t file) {
  const bool hadRecord = storedHadRecord_;
  // Cleared before the first read, so that a failure further down cannot leave the flag standing
  // for the next frame.
  storedHadRecord_ = false;
  TTool::ReadExtraHandle(element, file);
  if (!hadRecord) return;
  tb::OwnedHandle record(ReadBlock(file));
  tb::OwnedHandle alias(ReadBlock(file));
  if (!record.get()) {
    // An empty record block also cancels the content: AfterReadElement will then read no further
    // element for this frame.
    storedHadContent_ = false;
    return;
  }
  if (tb::GetHandleSize(record.get()) < kEditionRecordSize)
    tb::Failure(1, 0, "edition record size");
  if (ForeignByteOrderFlag) {
    std::uint8_t* p = tb::Bytes(record.get()).data();
    // Turns the two four-byte words at offsets 0 and 8, bytes 01 02 03 04 becoming 04 03 02 01.
    // This has to come before the identifier and the kind are taken from the record. The copies
    // through memcpy make no demand on alignment.
    for (int offset : {0, 8}) {
      std::int32_t v;
      std::memcpy(&v, p + offset, 4);
      v = tb::ReverseFourBytes(v);
      std::memcpy(p + offset, &v, 4);
    }
  }
  const std::int32_t id = EditionRecordId(record.get());
  const fw::SectionKind kind = EditionRecordKind(record.get());
  std::string path;
  if (alias.get()) {
    const auto bytes = tb::Bytes(alias.get());
    path.assign(bytes.begin(), bytes.end());
  }
  TMainDocument* document = Document();
  if (!document) return;
  // The drawing's sections come back with it: an open section of the
  // identifier takes the frame, else the section is made again.
  fw::TSection* section = document->Sections().FindSection(kind, id);
  if (!section) section = &document->AdoptSection(kind, path, id);
  DrawingSectionRecord* s = SectionRecordOf(section);
  if (!s) return;
  // SectionOfFrame searches by this field, so duplicating and disposing of the frame depend on it.
  s->element = element;
  s->handler = layerHandler ? layerHandler : s->handler;
  // A designator of this type is pointed at the frame whatever the section's kind. Where there is
  // none, only a publisher gets a new one; a subscriber section is left as it is.
  if (auto* d = dynamic_cast<TVRELDesignator*>(section->designator.get())) {
    d->frame = element;
    d->store = s->handler;
  } else if (kind == fw::SectionKind::kPublisher) {
    auto d2 = std::make_unique<TVRELDesignator>();
    d2->Configure(s->handler, element);
    section->designator = std::move(d2);
  }
  SetFrameSectionId(element, section->identifier);
  // The frame takes the record that belongs to the section, not the block just read, which is
  // still owned by this method and goes when it returns.
  SetFrameSectionRecord(element, s->editionRecord);
}

void TPublisherTool::AfterReadElement(tb::Handle element, std::int16_t file) {
  // Copied and cleared first, so that the flag does not outlast this frame even if reading the
  // content fails.
  const bool hadContent = storedHadContent_;
  storedHadContent_ = false;
  if (!hadContent || !toolHandler) return;
  tb::Handle content;
  toolHandler->ReadElement(file, &content);
  SetFrameContent(element, content);
  // Comes after the content is in place, because a subscriber frame takes its bounds from the
  // content.
  ComputeElementBounds(element);
}

// The base turns the header and vertices; the identifier and the two zooms are turned here. The
// handle words need no turning for ClearStoredHandles, which only asks whether they are zero, and
// reversing bytes does not change that.
void TPublisherTool::SwapElementByteOrder(tb::Handle element) {
  TTool::SwapElementByteOrder(element);  // header and the three vertices
  if (tb::GetHandleSize(element) < kEditionFrameSize) return;
  SetFrameSectionId(element, tb::ReverseFourBytes(FrameSectionId(element)));
  std::uint8_t* p = tb::Bytes(element).data();
  tb::ReverseEightBytesAt(reinterpret_cast<double*>(p + kFrameZoomMadeOffset));
  tb::ReverseEightBytesAt(reinterpret_cast<double*>(p + kFrameZoomScaledOffset));
}

// Builds the copy from the inside out: the content, the frame, then a section of its own. The
// caller's handle is replaced only at the very end, so after a failure *element still names the
// original.
void TPublisherTool::DuplicateElement(tb::Handle* element) {
  if (!element || !*element) return;
  const tb::Handle original = *element;
  TMainDocument* document = Document();
  tb::Handle content = FrameContent(original);
  if (content) {
    TTool* tool = ToolOfElement(content);
    if (!tool) tb::Failure(tb::kMemFullErr);
    // The variable goes in holding the original's content and comes back holding the copy's; an
    // empty handle counts as a failure.
    tool->DuplicateElement(&content);
    if (!content) tb::Failure(tb::kMemFullErr);
  }
  // From here until Disarm a failure has to give back the copied content. The frame copy gets a
  // separate guard as soon as it exists.
  tb::OnFailure freeContent([&] {
    if (content) ToolOfElement(content)->DisposeElement(&content);
  });
  fw::TSection* section = SectionOfFrame(document, original);
  const bool hasRecord = FrameSectionRecord(original).id != 0;
  // A frame that has a section record but no section in the document is refused, since there would
  // be no kind, path or designator to give the copy's section.
  if (hasRecord && !section) tb::Failure(tb::kMemFullErr);
  tb::Handle copy = original;
  TTool::DuplicateElement(&copy);
  tb::OnFailure freeCopy([&] { tb::DisposeHandle(copy); });
  // Both handle fields are set anew, so that the two frames do not share one content, which
  // disposing of either would free, or one section record.
  SetFrameContent(copy, content);
  SetFrameSectionRecord(copy, tb::kNoHandle);
  if (section && document) {
    // The copy is a section of its own, with a new identifier.
    fw::TSection& added = document->AdoptSection(section->kind, section->editionPath,
                                                 document->Sections().NewSectionIdentifier());
    DrawingSectionRecord* s = SectionRecordOf(&added);
    if (!s) tb::Failure(tb::kMemFullErr);
    const DrawingSectionRecord* from = SectionRecordOf(section);
    s->element = copy;
    s->handler = from ? from->handler : layerHandler;
    s->scrapType = from ? from->scrapType : kNativeFormat;
    if (section->designator) {
      auto d = std::make_unique<TVRELDesignator>();
      d->CopyFrom(*section->designator);
      // Set after CopyFrom, so that the designator names the new frame whatever it took over from
      // the original's.
      d->frame = copy;
      added.designator = std::move(d);
    }
    SetFrameSectionId(copy, added.identifier);
    SetFrameSectionRecord(copy, s->editionRecord);
  }
  freeCopy.Disarm();
  freeContent.Disarm();
  *element = copy;
}

// Takes the frame apart in the order section, content, frame record. The section can only be found
// while the handle is still valid, because the search compares against it.
void TPublisherTool::DisposeElement(tb::Handle* element) {
  if (!element || !*element) return;
  TMainDocument* document = Document();
  if (fw::TSection* section = SectionOfFrame(document, *element)) {
    // The section lets go of the frame before it is closed, so that closing it does not lead back
    // to an element that is being disposed of.
    if (DrawingSectionRecord* s = SectionRecordOf(section)) s->element = tb::kNoHandle;
    document->Sections().CloseSection(*section);
  }
  tb::Handle content = FrameContent(*element);
  if (content) {
    if (TTool* tool = ToolOfElement(content)) {
      tool->DisposeElement(&content);
    } else {
      // A content whose tool cannot be found is freed as a plain handle; nothing it might refer to
      // is followed.
      tb::DisposeHandle(content);
    }
  }
  SetFrameContent(*element, tb::kNoHandle);
  TTool::DisposeElement(element);
}

std::int32_t TPublisherTool::GetPublisherValue(tb::Handle element) const {
  // The value is the content's handle id, so it is 0 for a frame without content.
  return static_cast<std::int32_t>(FrameContent(element).id);
}

// Makes the frame from two clicks and publishes it. The third vertex is the midpoint: clicks at
// (0, 0) and (10, 20) give (5, 10). The frame is owned locally until release, so each earlier way
// out, by return or by failure, disposes of it.
tb::Handle TPublisherTool::BuildResult() {
  const ToolPoint* p = Points();
  TMainDocument* document = Document();
  if (clickedCount < 2 || !p || !document) return tb::kNoHandle;
  tb::OwnedHandle frame(tb::NewHandleClear(kEditionFrameSize));
  if (!frame.get()) tb::Failure(tb::kMemFullErr);
  InitElementStyle(frame.get());
  ElementHeader(frame.get())->pointCount = 3;
  *ElementVertex(frame.get(), 1) = Point2DRecord{p[0].v, p[0].h, 0};
  *ElementVertex(frame.get(), 2) = Point2DRecord{p[1].v, p[1].h, 0};
  *ElementVertex(frame.get(), 3) =
      Point2DRecord{(p[0].v + p[1].v) / 2.0, (p[0].h + p[1].h) / 2.0, 0};
  const double zoom = layout ? layout->drawingScale : 1.0;
  // Both zooms start at the current scale, so their ratio is 1 until the content is scaled.
  SetFrameZooms(frame.get(), zoom, zoom);
  MarkPublishedLayers(*this, frame.get());
  ComputeElementBounds(frame.get());

  SetSectionDesignator(*document, frame.get(), layerHandler);
  const bool saved = document->newSection;
  // The document's newSection flag serves as the answer of PublishSelection: it is cleared here,
  // tested after the call, and put back to its old value on each way out, together with the
  // removal of the section designator.
  document->newSection = false;
  tb::ScopeExit restore([&] {
    ClearSectionDesignator(*document);
    document->newSection = saved;
  });
  document->PublishSelection();
  if (!document->newSection) return tb::kNoHandle;  // the frame goes with `frame`
  fw::TSection* section = nullptr;
  // The section just made is recognised by its designator, which names this frame. If the flag
  // reports a new section but none names the frame, that is a failure.
  for (fw::TSection* s : document->Sections().SectionsOfKind(fw::SectionKind::kPublisher)) {
    const auto* d = dynamic_cast<const TVRELDesignator*>(s->designator.get());
    if (d && d->frame == frame.get()) {
      section = s;
      break;
    }
  }
  if (!section) tb::Failure(tb::kMemFullErr);
  const DrawingSectionRecord* s = SectionRecordOf(section);
  SetFrameSectionRecord(frame.get(), s ? s->editionRecord : tb::kNoHandle);
  SetFrameSectionId(frame.get(), section->identifier);
  return frame.release();
}

// The step with count 0 is left to the base, count 1 draws the rectangle spanned by the two
// points, and higher counts draw nothing.
void TPublisherTool::DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count,
                                         std::uint8_t& shown, std::uint8_t& drawn,
                                         std::int16_t mode) {
  if (count == 0) {
    TTool::DrawFeedbackSegment(from, to, count, shown, drawn, mode);
    return;
  }
  if (count != 1) return;
  drawn = 1;
  // Orders the corners, so that dragging up or to the left works too. The 1 is added because a
  // rectangle's bottom and right lie outside it: from (30, 50) to (10, 20) gives 10, 20, 31, 51.
  const tb::Rect r{std::min(from.v, to.v), std::min(from.h, to.h),
                   static_cast<std::int16_t>(std::max(from.v, to.v) + 1),
                   static_cast<std::int16_t>(std::max(from.h, to.h) + 1)};
  tb::FrameRect(&r);
}

// Draws only on the screen, not in output or printing. The outline is grey; the black disc marks
// vertex 1 of a subscriber frame and vertex 3, the centre, of a publisher frame.
void TPublisherTool::DrawEditionFrame(tb::Handle element) {
  if (OutputModeFlag || PrintingFlag || !layout) return;
  const ElementRecord* e = ElementHeader(element);
  if (!e || !IsFrameRecord(element)) return;
  tb::PenState saved;
  tb::GetPenState(&saved);
  tb::Rect r = layout->LayOutWorldToScreenRect(ElementBounds(*e));
  const tb::Rect box{std::min(r.top, r.bottom), std::min(r.left, r.right),
                     std::max(r.top, r.bottom), std::max(r.left, r.right)};
  // The rectangle grows by the pen's width. FrameRect draws inside its rectangle, so with a top of
  // 100 the band fills rows 97 to 99 and leaves the bounds themselves uncovered.
  r = tb::Rect{static_cast<std::int16_t>(box.top - 3), static_cast<std::int16_t>(box.left - 3),
               static_cast<std::int16_t>(box.bottom + 3), static_cast<std::int16_t>(box.right + 3)};
  tb::RGBForeColor(&kEditionFrameColour);
  tb::PenSize(3, 3);
  tb::PenPat(&tb::kGrayPat);
  tb::FrameRect(&r);
  const Point2DRecord* mark = ElementVertex(element, IsSubscriber() ? 1 : 3);
  const tb::Point at = layout->LayOutWorldToScreenPoint(RealPair{mark->first, mark->second});
  const tb::RGBColor black{0, 0, 0};
  tb::RGBForeColor(&black);
  tb::PenSize(1, 1);
  tb::PenPat(&tb::kBlackPat);
  // Nine pixels each way, four on either side of the mark, since the far edges are exclusive.
  const tb::Rect disc{static_cast<std::int16_t>(at.v - 4), static_cast<std::int16_t>(at.h - 4),
                      static_cast<std::int16_t>(at.v + 5), static_cast<std::int16_t>(at.h + 5)};
  tb::PaintOval(&disc);
  tb::SetPenState(&saved);
}

void TPublisherTool::DrawElement(tb::Handle element) {
  TTool::DrawElement(element);  // the drawn-elements log
  const TMainDocument* document = Document();
  if (!document || document->showEditionFrames) DrawEditionFrame(element);
}

void TPublisherTool::DrawHandles(tb::Handle element) {
  const TMainDocument* document = Document();
  const ElementRecord* e = ElementHeader(element);
  // A selected frame shows its outline even when frames are hidden. When they are shown,
  // DrawElement has already drawn it, and the test avoids a second drawing.
  if (e && e->selected && document && !document->showEditionFrames) DrawEditionFrame(element);
  TTool::DrawHandles(element);
}

namespace {

// Hit on the border: inside the bounds grown by d, not inside them shrunk
// by d.
bool OnBorder(const ElementRecord& e, double v, double h, double d) {
  // With bounds 0 to 10 by 0 to 20 and d = 1, the point (0.5, 8) hits and (5, 8) does not. If a
  // side is no longer than 2d, no point can be inside the shrunk bounds, and the whole area hits.
  const bool outer = v >= e.minV - d && v <= e.maxV + d && h >= e.minH - d && h <= e.maxH + d;
  const bool inner = v > e.minV + d && v < e.maxV - d && h > e.minH + d && h < e.maxH - d;
  return outer && !inner;
}

}  // namespace

bool TPublisherTool::HitTest(tb::Handle element, PickRecord& record) {
  const ElementRecord* e = ElementHeader(element);
  return e && OnBorder(*e, record.pickPoint[0], record.pickPoint[1], record.pickDistance);
}

// The corners and centre of the bounds, the mark point (vertex 3), then
// the points of a subscriber frame's content.
void TPublisherTool::AddDivisionPoints(tb::Handle element, TTool& tool) {
  AddFrameSnapPoints(element, tool);
  const tb::Handle content = IsFrameRecord(element) ? FrameContent(element) : tb::kNoHandle;
  if (TTool* own = content ? ToolOfElement(content) : nullptr)
    own->AddDivisionPoints(content, tool);
}

// Offers the four corners only, not points along the edges. The tolerance is both limit and
// result: with 5 on entry and corners at distances 4 and 3 it ends at 3. If no corner is strictly
// nearer than the tolerance, best is left untouched.
bool TPublisherTool::ProjectPointOnElement(tb::Handle element, const double point[2],
                                           double* tolerance, double best[2]) const {
  if (!IsFrameRecord(element) || !tolerance) return false;
  const RealRect r = FrameRect(element);
  const double corners[4][2] = {{r.minFirst, r.minSecond},
                                {r.minFirst, r.maxSecond},
                                {r.maxFirst, r.maxSecond},
                                {r.maxFirst, r.minSecond}};
  bool taken = false;
  for (const auto& c : corners) {
    const double d = std::hypot(c[0] - point[0], c[1] - point[1]);
    if (d < *tolerance) {
      *tolerance = d;
      best[0] = c[0];
      best[1] = c[1];
      taken = true;
    }
  }
  return taken;
}

bool TPublisherTool::ApplyTransform(tb::Handle* element, TransformRecord& record,
                                    BeforeChangeProc before, void* userData) {
  // The code is judged without its sign, but the record is passed on with the sign it came with.
  const std::int16_t code = static_cast<std::int16_t>(std::abs(record.code));
  if (code < 1 || code > 5) return false;
  return TNotExtudeTool::ApplyTransform(element, record, before, userData);
}

void TPublisherTool::ComputeElementBounds(tb::Handle element) {
  ElementRecord* e = ElementHeader(element);
  if (!e || !IsFrameRecord(element)) {
    TTool::ComputeElementBounds(element);
    return;
  }
  const RealRect r = FrameRect(element);
  e->minV = r.minFirst;
  e->minH = r.minSecond;
  e->maxV = r.maxFirst;
  e->maxH = r.maxSecond;
  NoteElementsChanged();
}

// ---- Subscriber frames -----------------------------------------------------------------------

void TSubcriberTool::InitDefaults() { TPublisherTool::InitDefaults(); }

namespace {

// While it lives, the tool handler's dimension value factor turns the
// lengths of the frame's content back to those it was made with: the made
// scale over the scale the content was last scaled to.
class DimensionValueScope {
 public:
  // Example: content made at 50 and last scaled to 100 has doubled, so a length of 4 now measures
  // 8; the factor 50 / 100 = 0.5 turns it back to 4. If either zoom is not positive, the factor
  // stays as it was.
  DimensionValueScope(TToolHandler* handler, tb::Handle frame) : handler_(handler) {
    if (!handler_) return;
    saved_ = handler_->dimensionValueFactor;
    const double made = FrameZoomMade(frame), scaled = FrameZoomScaled(frame);
    if (made > 0 && scaled > 0 && std::isfinite(made / scaled))
      handler_->dimensionValueFactor = made / scaled;
  }
  ~DimensionValueScope() {
    if (handler_) handler_->dimensionValueFactor = saved_;
  }
  DimensionValueScope(const DimensionValueScope&) = delete;
  DimensionValueScope& operator=(const DimensionValueScope&) = delete;

 private:
  TToolHandler* handler_;
  double saved_ = 1.0;
};

}  // namespace

void TSubcriberTool::DrawElement(tb::Handle element) {
  const tb::Handle content = FrameContent(element);
  if (content) {
    DimensionValueScope values(toolHandler, element);
    if (TTool* tool = ToolOfElement(content)) tool->DrawElement(content);
  }
  // The outline goes on top of the content, and the dimension factor has already been put back by
  // then.
  TPublisherTool::DrawElement(element);
}

// More than a computation: if the drawing's scale differs from the one the content was last scaled
// to, the content is scaled here. Afterwards the frame takes over the content's bounds, and only
// without a content record does it fall back on its own.
void TSubcriberTool::ComputeElementBounds(tb::Handle element) {
  ElementRecord* e = ElementHeader(element);
  if (!e || !IsFrameRecord(element)) {
    TTool::ComputeElementBounds(element);
    return;
  }
  tb::Handle content = FrameContent(element);
  const double current = layout ? layout->drawingScale : 1.0;
  const double last = FrameZoomScaled(element);
  if (content && last > 0 && current > 0 && current != last) {
    // The drawing's scale changed since the content was last scaled: it is
    // scaled once about vertex 1 by the ratio.
    const double factor = current / last;
    // The new scale is noted before anything is transformed, so that a further bounds computation
    // for this frame finds current equal to last and does not scale the content twice.
    SetFrameZooms(element, FrameZoomMade(element), current);
    // The qualified call selects the frame alone and returns its earlier state; the content is
    // selected separately below. The closing SetSelected is this class's own and brings frame and
    // content back to that state together.
    const std::uint8_t wasSelected = TPublisherTool::SetSelected(element, 1);
    TTool* tool = ToolOfElement(content);
    if (tool) tool->SetSelected(content, 1);
    TransformRecord map;
    TransformRecordInit(map);
    map.code = 3;
    map.v = ElementVertex(element, 1)->first;
    map.h = ElementVertex(element, 1)->second;
    // The linear part is factor x identity: (dv, dh) -> (m3 dv, m2 dh).
    map.m1 = 0;
    // From scale 50 to 100 the factor is 2: with vertex 1 at (2, 3), a content point at (4, 6)
    // moves to (2 + 2 * 2, 3 + 2 * 3) = (6, 9).
    map.m2 = factor;
    map.m3 = factor;
    map.m4 = 0;
    if (tool) {
      tool->ApplyTransform(&content, map, nullptr, nullptr);
      SetFrameContent(element, content);
    }
    SetSelected(element, wasSelected);
  }
  content = FrameContent(element);
  if (content) {
    TTool* tool = ToolOfElement(content);
    if (tool) {
      DimensionValueScope values(toolHandler, element);
      tool->ComputeElementBounds(content);
    }
    if (const ElementRecord* c = ElementHeader(content)) {
      e->minV = c->minV;
      e->minH = c->minH;
      e->maxV = c->maxV;
      e->maxH = c->maxH;
      NoteElementsChanged();
      return;
    }
  }
  TPublisherTool::ComputeElementBounds(element);
}

// Applies a transform to the content and to the frame's own points, then takes the bounds anew.
// The caller's callback runs once, for the frame, before anything changes; the inner calls get
// none.
bool TSubcriberTool::ApplyTransform(tb::Handle* element, TransformRecord& record,
                                    BeforeChangeProc before, void* userData) {
  if (!element || !*element) return false;
  const std::int16_t original = record.code;
  const std::int16_t code = static_cast<std::int16_t>(std::abs(original));
  // Code 5 removes the frame. The callback comes first, while the frame and its content are still
  // whole.
  if (code == 5) {
    if (before) before(*element, userData);
    DisposeElement(element);
    *element = tb::kNoHandle;
    return true;
  }
  if (code < 1 || code > 4) return false;
  // A subscriber frame is never copied by a transform: a copy moves it.
  const std::int16_t asKind = code == 2 ? 1 : code == 4 ? 3 : code;
  // Refused before the callback and before any change, so the frame and its content are left as
  // they were.
  if (asKind == 3 && !RowsKeepLength(record)) {
    tb::SysBeep(1);
    return false;
  }
  // The sign is kept, so -4 becomes -3. The record belongs to the caller, and its own code is put
  // back on leaving, which lets it be used again for the next element.
  record.code = static_cast<std::int16_t>(original < 0 ? -asKind : asKind);
  tb::ScopeExit putBack([&] { record.code = original; });
  if (before) before(*element, userData);
  tb::Handle content = FrameContent(*element);
  if (content) {
    if (TTool* tool = ToolOfElement(content)) {
      tool->SetSelected(content, 1);
      tool->ApplyTransform(&content, record, nullptr, nullptr);
      SetFrameContent(*element, content);
    }
  }
  const bool changed = TPublisherTool::ApplyTransform(element, record, nullptr, nullptr);
  if (*element) ComputeElementBounds(*element);
  // A frame with content counts as changed even if the base reports no change of the frame's own
  // points.
  return changed || content;
}

void TSubcriberTool::GetFrameVectors(tb::Handle element, RealPair& origin, RealPair& firstAxis,
                                     RealPair& secondAxis) const {
  TPublisherTool::GetFrameVectors(element, origin, firstAxis, secondAxis);
  // The content is read relative to the section's corner, and the frame's
  // first vertex starts there and moves with the content: a new edition
  // placed by it keeps every element where the publisher has it in the
  // section. (The content's bounds would follow the elements instead, so
  // that a change of the publisher would not show.)
  if (IsFrameRecord(element)) {
    const Point2DRecord corner = *ElementVertex(element, 1);
    origin = {corner.first, corner.second};
  }
}

// Tries the border first, but only while frames are shown, then the content. A hit in the content
// is reported under the frame's handle, so that the subscriber frame is picked as a whole and not
// one of its inner elements.
bool TSubcriberTool::PickElement(tb::Handle* element, PickRecord& record) {
  if (!element || !*element) return false;
  const TMainDocument* document = Document();
  const bool framesShown = !document || document->showEditionFrames;
  if (framesShown && TPublisherTool::PickElement(element, record)) return true;
  tb::Handle content = FrameContent(*element);
  TTool* tool = content ? ToolOfElement(content) : nullptr;
  if (!tool) return false;
  const bool hit = tool->PickElement(&content, record);
  if (hit) record.element = element->id;
  return hit;
}

// The value returned is the frame's earlier state; whatever the content's tool returns is dropped.
std::uint8_t TSubcriberTool::SetSelected(tb::Handle element, std::uint8_t value) {
  const std::uint8_t previous = TPublisherTool::SetSelected(element, value);
  const tb::Handle content = FrameContent(element);
  if (content) {
    if (TTool* tool = ToolOfElement(content)) tool->SetSelected(content, value);
  }
  return previous;
}

// Only the content is remapped. The result is that of the content's tool, and false when there is
// no content or no tool for it.
bool TSubcriberTool::RemapAttributeIndex(tb::Handle element, std::int16_t table,
                                         std::int16_t oldIndex, std::int16_t newIndex,
                                         const tb::RGBColor* colour) {
  const tb::Handle content = FrameContent(element);
  TTool* tool = content ? ToolOfElement(content) : nullptr;
  return tool && tool->RemapAttributeIndex(content, table, oldIndex, newIndex, colour);
}

void TSubcriberTool::ShiftAttributeIndexes(tb::Handle element, std::int16_t table,
                                           std::int16_t removedIndex, std::int16_t count,
                                           std::int16_t upTo) {
  const tb::Handle content = FrameContent(element);
  if (TTool* tool = content ? ToolOfElement(content) : nullptr)
    tool->ShiftAttributeIndexes(content, table, removedIndex, count, upTo);
}

// Unlike a publisher frame, this one offers points of its content and not its corners. Without
// content there is no hit, and tolerance and best stay unchanged.
bool TSubcriberTool::ProjectPointOnElement(tb::Handle element, const double point[2],
                                           double* tolerance, double best[2]) const {
  const tb::Handle content = FrameContent(element);
  TTool* tool = content ? ToolOfElement(content) : nullptr;
  return tool && tool->ProjectPointOnElement(content, point, tolerance, best);
}

// ---- Shared ----------------------------------------------------------------------------------

void MarkPublishedLayers(TTool& frameTool, tb::Handle frame) {
  // A tool without a layer handler leaves the frame unmarked and reports nothing.
  if (frameTool.layerHandler) MarkPublishedLayers(*frameTool.layerHandler, frame);
}

void RegisterEditionDesignators() { RegisterVRELDesignator(); }
