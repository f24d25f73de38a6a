/*
 * Carries drawing elements between documents through one clipboard view, and between that view and
 * the system scrap. Copying collects the selection into at most one 2D and one 3D element, adds
 * the source's attribute tables and rebinds the elements to the tools of the clipboard document,
 * which doubles as the scratch drawing for attribute hand-over. Pasting duplicates that content,
 * fits the copy to the target's tools, attributes and axes, and gives it to the target's current
 * space, so the clipboard keeps its own elements. Towards the scrap the same content is written as
 * a tagged block, a picture and text, and a block read back is checked whole before the view
 * accepts it. The clipboard document must exist before elements can be written to the scrap.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/alerts.h"
#include "core/app_globals.h"
#include "core/layout.h"
#include "core/reading_flags.h"
#include "core/stream_stack.h"
#include "document/attribute_handover.h"
#include "document/clipboard_document.h"
#include "document/document_blocks.h"
#include "document/edition_data.h"
#include "document/element_edits.h"
#include "document/element_kind.h"
#include "document/element_placement.h"
#include "document/element_record.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/symbol_entries.h"
#include "document/undo_file.h"
#include "document/update_area.h"
#include "platform/failures/failures.h"
#include "platform/fonts/script_fonts.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/sound.h"
#include "platform/resources/resource_strings.h"
#include "platform/scrap/scrap.h"
#include "platform/scrap/scrap_text_script.h"
#include "platform/text/pstring.h"
#include "platform/text/script_text.h"

ORB_FW_DEFINE_CLASS(TClipboardDocument, TMainDocument)
ORB_FW_DEFINE_CLASS(TMyClipBoardView, TClipboardView)

TClipboardDocument* gClipboardDocument = nullptr;
// Set by each successful paste of one content. When a 3D and a 2D content are pasted together the
// 2D one goes last, so its bounds are the ones left here.
RealRect gLastPastedBounds;

namespace {

// Starts out empty until services are set, so each use tests its entry before calling it.
ClipboardServices gServices;

// The bytes of the block's fixed fields beyond the three contents.
constexpr std::int64_t kElementsBlockFixed = 16;

// Clears the caller's handle, so a second call on the same variable does nothing. An element whose
// tool cannot be found is freed as a plain block.
void DisposeElement(tb::Handle& element) {
  if (!element) return;
  if (TTool* tool = ToolOfElement(element)) {
    tool->DisposeElement(&element);
  } else {
    tb::DisposeHandle(element);
  }
  element = tb::kNoHandle;
}

// The caller must have checked that at + 4 lies within the span. The bytes are copied rather than
// read through a pointer because element streams of any length can leave the field unaligned, and
// they are taken in the machine's own byte order.
std::uint32_t GetU32(std::span<const std::uint8_t> b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Reads one element stream of `size` bytes; none (and nothing kept) when
// the stream is damaged or does not end at its size.
tb::Handle ReadElementStream(TToolHandler& tools, const std::uint8_t* bytes, std::int32_t size) {
  // The stream gets a private copy, so the caller's bytes stay untouched and only need to last for
  // this call.
  tb::Handle copy = tb::NewHandle(size);
  if (!copy) return tb::kNoHandle;
  std::memcpy(tb::Bytes(copy).data(), bytes, static_cast<std::size_t>(size));
  tb::Handle element = tb::kNoHandle;
  try {
    StreamScope scope(1, size, kStreamRead, false);
    // The context made its own buffer for the length; the copy replaces it.
    tb::DisposeHandle(StreamAttachHandle(copy));
    tools.ReadElement(1, &element);
    // A stream that stops short or runs on is treated like a read failure: the catch below
    // disposes of whatever element was built.
    if (StreamGetPosition(1) != size)
      tb::Failure(1, 0, "the element stream does not end at its size");
  } catch (const tb::FailureError&) {
    DisposeElement(element);
    return tb::kNoHandle;
  }
  return element;
}

// Elements refer to their tool by object id, which belongs to one document. The walk looks up the
// tool of the same kind in the given handler and stores its id; a kind the handler lacks keeps its
// old reference.
void RebindTo(tb::Handle element, TToolHandler& tools) {
  if (!element) return;
  TTool* own = ToolOfElement(element);
  if (!own) return;
  struct Walk {
    static void Rebind(tb::Handle* h, void* data) {
      auto& handler = *static_cast<TToolHandler*>(data);
      TTool* was = h && *h ? ToolOfElement(*h) : nullptr;
      if (!was) return;
      if (TTool* now = handler.ToolOfKind(was->kind)) ElementHeader(*h)->tool = now->GetObjectId();
    }
  };
  own->ForEachMember(&element, &Walk::Rebind, &tools);
}

// The members a pasted container hands to the store, in order.
std::vector<tb::Handle> ContainerMembers(tb::Handle container) {
  // Empty member slots are skipped, so the result can be shorter than the member count. The
  // handles still belong to the container until its slots are cleared.
  std::vector<tb::Handle> out;
  const std::int32_t n = GroupMemberCount(container);
  for (std::int32_t i = 1; i <= n; ++i)
    if (tb::Handle m = GroupMember(container, i)) out.push_back(m);
  return out;
}

// Two alert beeps: a content that could not be taken.
void BeepTwice() {
  tb::SysBeep(1);
  tb::SysBeep(1);
}

// Whether the tables block reads whole into the scratch drawing (which is
// emptied of user entries again). Without attribute tables there is nothing
// to check against.
bool AttributeTablesBlockIsReadable(tb::Handle tables) {
  TMainDocument* scratch = ScratchDrawingDocument();
  if (!scratch || !AttributeHandOverTablesInstalled()) return true;
  bool whole = false;
  try {
    // Reading works on a duplicate, so the caller's handle remains intact for the view to keep if
    // the check passes.
    tb::Handle copy = tables;
    if (tb::HandToHand(&copy) != tb::kNoErr) return false;
    StreamScope scope(0, 0, kStreamRead, false);
    StreamAttachHandle(copy);
    whole = ReadAttributeTables(*scratch, 0, false);
  } catch (const tb::FailureError&) {
    whole = false;
  }
  // Runs after a failed read too, because a read that broke off may already have put user entries
  // into the scratch drawing.
  ClearUserAttributeEntries(*scratch);
  return whole;
}

void ShowListMessage(std::int16_t item) {
  tb::Str255 message;
  tb::GetIndString(message, kMessageListId, item);
  AlertOk(message);
}

}  // namespace

// ---- The clipboard document -------------------------------------------------------------------

TClipboardDocument::~TClipboardDocument() {
  // Both globals may point here; clearing them keeps later lookups from reaching a freed document.
  // A global that names another document is left alone.
  if (gClipboardDocument == this) gClipboardDocument = nullptr;
  if (gScratchDocument == this) gScratchDocument = nullptr;
}

// Repeated calls return the same document. The globals are set only once initialisation has
// succeeded, so a failure frees the new document and leaves neither pointing at it.
TClipboardDocument* MakeClipboardDocument() {
  if (gClipboardDocument) return gClipboardDocument;
  auto* d = new TClipboardDocument();
  tb::OnFailure freeIt([d] { d->Free(); });
  d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  freeIt.Disarm();
  gClipboardDocument = d;
  // The clipboard document is the scratch drawing the attribute hand-over
  // reads clipped tables into.
  gScratchDocument = d;
  return d;
}

void SetClipboardServices(const ClipboardServices& services) { gServices = services; }
const ClipboardServices& CurrentClipboardServices() { return gServices; }

void RebindToClipboardTools(tb::Handle element) {
  if (gClipboardDocument && gClipboardDocument->toolHandler)
    RebindTo(element, *gClipboardDocument->toolHandler);
}

void RebindToTargetTools(tb::Handle element, TToolHandler& tools) { RebindTo(element, tools); }

// Returns true when nothing had to change, false when the name was already found in the document
// and the element's link state was therefore cleared. State 1 looks among named entries and other
// elements, state 2 among elements only.
bool ResolveLinkName(tb::Handle element, TMainDocument& document, std::int16_t spaceKind) {
  // Only the member kinds carry a link state; every other element answers
  // none.
  const std::uint8_t state = gServices.linkState ? gServices.linkState(element) : 0;
  if (state != 1 && state != 2) return true;
  const ElementRecord* e = ElementHeader(element);
  // The name is a length byte followed by its characters. The length is capped at 31, so a length
  // byte of 40 still yields only 31 characters.
  const std::size_t length = std::min<std::size_t>(e->name[0], 31);
  const std::string name(reinterpret_cast<const char*>(e->name + 1), length);
  bool found = false;
  if (state == 1) {
    found = FindNamedEntry(document, name, spaceKind == 2) > 0 ||
            FindOtherElementWithName(document, element, name, spaceKind == 2) != tb::kNoHandle;
  } else {
    std::int32_t position = 0;
    found = FindElementByName(document, element, position, name) != tb::kNoHandle;
  }
  if (!found) return true;
  if (gServices.clearLinkState) gServices.clearLinkState(element);
  return false;
}

bool ResolvePastedLinkNames(tb::Handle element, TMainDocument& document, std::int16_t spaceKind) {
  // For a group the members are asked and not the group itself, because a paste hands over the
  // members and discards the group around them.
  TTool* tool = ToolOfElement(element);
  if (tool && tool->IsContainer(element) && tool->IsGroup()) {
    for (tb::Handle m : ContainerMembers(element))
      if (!ResolveLinkName(m, document, spaceKind)) return false;
    return true;
  }
  return ResolveLinkName(element, document, spaceKind);
}

// ---- The clipboard view -----------------------------------------------------------------------

TMyClipBoardView::TMyClipBoardView() {
  SetLocation({0, 0}, false);
  Resize({100, 100}, false);
}

TMyClipBoardView::~TMyClipBoardView() {
  ClearContents();
  if (picture) tb::KillPicture(picture);
}

tb::Rect TMyClipBoardView::ContentExtent() const {
  if (picture) {
    // The picture's frame is moved to the origin with its size kept: top 20, left 30, bottom 120,
    // right 230 becomes 0, 0, 100, 200.
    tb::Rect r = tb::GetPictureFrame(picture);
    tb::OffsetRect(&r, static_cast<std::int16_t>(-r.left), static_cast<std::int16_t>(-r.top));
    return r;
  }
  const fw::VRect e = GetExtent();
  return tb::Rect{static_cast<std::int16_t>(e.top), static_cast<std::int16_t>(e.left),
                  static_cast<std::int16_t>(e.bottom), static_cast<std::int16_t>(e.right)};
}

void TMyClipBoardView::PaintContent(const tb::Rect&) {
  if (!picture) return;
  tb::PenNormal();
  const tb::Rect frame = ContentExtent();
  tb::DrawPicture(picture, &frame);
}

void TMyClipBoardView::DrawContents(const fw::VRect& area) {
  PaintContent(tb::Rect{static_cast<std::int16_t>(area.top), static_cast<std::int16_t>(area.left),
                        static_cast<std::int16_t>(area.bottom),
                        static_cast<std::int16_t>(area.right)});
}

// The picture is made on first need and then kept. It stays the view's property, so callers must
// not dispose of it.
tb::PicHandle TMyClipBoardView::MakePictureOfContents() {
  if (!picture) MakeContentsPicture();
  return picture;
}

bool TMyClipBoardView::CanAcceptScrapType(tb::ResType type) const {
  return type == kClipboardElementsType || type == kClipboardPictureType;
}

std::int32_t TMyClipBoardView::ElementStreamSize(tb::Handle element) const {
  // The leading colons select the free function; without them this method would call itself.
  return ::ElementStreamSize(element);
}

// Frees everything the view owns and resets the 3D display mark. The foreign mark is not touched,
// so whoever fills the view next has to set it.
void TMyClipBoardView::ClearContents() {
  if (picture) tb::KillPicture(picture);
  picture = tb::kNoHandle;
  DisposeElement(content2D);
  DisposeElement(content3D);
  if (attributeTables) tb::DisposeHandle(attributeTables);
  attributeTables = tb::kNoHandle;
  rendered = 0;
}

void TMyClipBoardView::MakeContentsPicture() {
  if (picture) tb::KillPicture(picture);
  picture = tb::kNoHandle;
  if (!content2D && !content3D) return;
  TTool* tool2D = content2D ? ToolOfElement(content2D) : nullptr;
  // This case ends here even when no picture service is installed, and the view then has no
  // picture. The service must hand out a picture the view may own, since the view kills it later.
  if (tool2D && tool2D->IsPicture() && !content3D) {
    // A picture element is shown by its own picture; nothing is drawn.
    if (gServices.elementPicture) picture = gServices.elementPicture(content2D);
    return;
  }
  // The document supplies the scale for the frame. During a copy it is the source document, so the
  // picture comes out at the size the selection has there.
  TMainDocument* d = document ? document : gClipboardDocument;
  if (rendered && d && gServices.picture3DDisplay) {
    // A copy of the 3D display: the picture is what the display shows,
    // at its size on screen, not its elements redrawn in the drawing.
    picture = gServices.picture3DDisplay(*d);
    if (picture) return;
  }
  if (!d || !d->layout) return;
  // The running bounds are shared state; without the reset, the rectangle of an earlier use would
  // be joined into this one.
  ResetRunningBounds();
  for (tb::Handle h : {content2D, content3D}) {
    if (!h) continue;
    const ElementRecord* e = ElementHeader(h);
    AddToRunningBounds(RealRect{e->minV, e->minH, e->maxV, e->maxH});
  }
  RealRect bounds = RunningBounds();
  // Grown by 8 screen pixels so that pens and heads on the border show.
  const double margin = 8 * d->layout->pixelLengthFirst;
  bounds.minFirst -= margin;
  bounds.minSecond -= margin;
  bounds.maxFirst += margin;
  bounds.maxSecond += margin;
  tb::Rect frame = d->layout->LayOutWorldToScreenRect(bounds);
  // An empty or inverted frame has nothing to record, so the view stays without a picture.
  if (frame.right <= frame.left || frame.bottom <= frame.top) return;
  tb::PenNormal();
  tb::PicHandle made = tb::OpenPicture(&frame);
  if (!made) return;
  // A fresh recording would otherwise start with whatever clip the port has; limiting it to the
  // frame keeps the picture usable when it is drawn at another size.
  tb::ClipRect(&frame);
  try {
    for (tb::Handle h : {content2D, content3D})
      if (h) ToolOfElement(h)->DrawElement(h);
  } catch (...) {
    // Recording must be ended before the failure travels on, or later drawing in the port would
    // still go into this unfinished picture.
    tb::ClosePicture();
    tb::KillPicture(made);
    throw;
  }
  tb::ClosePicture();
  picture = made;
}

// The layout is tag, 2D size, 2D stream, 3D size, 3D stream, tables size, tables: four 4-byte
// fields, hence 16 fixed bytes. An absent part still writes its zero size, which the reader relies
// on to find the next field. The caller owns the returned handle.
tb::Handle TMyClipBoardView::WriteElementsBlock() {
  const std::int32_t size2D = ElementStreamSize(content2D);
  const std::int32_t size3D = ElementStreamSize(content3D);
  const std::int32_t sizeTables =
      attributeTables ? static_cast<std::int32_t>(tb::GetHandleSize(attributeTables)) : 0;
  // Summed in 64 bits, since three 32-bit sizes could overflow before the limit is tested. With
  // 100 bytes of 2D, no 3D and 40 bytes of tables the total is 156.
  const std::int64_t total = kElementsBlockFixed + std::int64_t(size2D) + size3D + sizeTables;
  if (total > INT32_MAX) tb::Failure(tb::kMemFullErr);
  StreamScope scope(1, static_cast<std::int32_t>(total), kStreamWrite, false);
  if (!StreamCurrentContext().buffer) tb::Failure(tb::kMemFullErr);
  auto putU32 = [](std::uint32_t v) {
    std::int32_t n = 4;
    StreamWriteBytes(1, n, &v);
  };
  putU32(kClipboardElementsTag);
  putU32(static_cast<std::uint32_t>(size2D));
  if (size2D > 0) ToolOfElement(content2D)->WriteElementTree(1, content2D);
  putU32(static_cast<std::uint32_t>(size3D));
  if (size3D > 0) ToolOfElement(content3D)->WriteElementTree(1, content3D);
  putU32(static_cast<std::uint32_t>(sizeTables));
  if (sizeTables > 0) {
    std::int32_t n = sizeTables;
    StreamWriteBytes(1, n, tb::Bytes(attributeTables).data());
  }
  // Swapping in no handle takes the finished buffer out of the stream context, so that it outlives
  // the scope and passes to the caller.
  return StreamAttachHandle(tb::kNoHandle);
}

void TMyClipBoardView::PutOnScrap() {
  fw::TClipboardManager& manager = fw::ClipboardManager();
  if (gClipboardDocument && gClipboardDocument->toolHandler) {
    tb::Handle block = WriteElementsBlock();
    // Frees the block on each way out, including a failure while it is put on the scrap.
    tb::ScopeExit freeBlock([&] { tb::DisposeHandle(block); });
    manager.PutDeskScrapData(kClipboardElementsType, tb::Bytes(block).data(),
                             static_cast<std::int32_t>(tb::GetHandleSize(block)));
  }
  tb::PicHandle pic = MakePictureOfContents();
  if (pic) {
    // The scrap holds the picture as it is in memory; the clipboard bridge
    // turns it into what other programs read.
    manager.PutDeskScrapData(kClipboardPictureType, tb::Bytes(pic).data(),
                             static_cast<std::int32_t>(tb::GetHandleSize(pic)));
  }
  // The characters of the texts, for programs that read text.
  int script = 0;
  const std::string text = TextOfContents(&script);
  if (!text.empty()) {
    // The bytes alone do not tell which character set they are in, so the script is recorded along
    // with them.
    tb::SetScrapTextScript(script);
    manager.PutDeskScrapData(tb::kScrapText, text.data(), static_cast<std::int32_t>(text.size()));
  }
}

namespace {

// Appends the characters of a text element as a line of its own (called
// for the elements and their members in drawing order).
// The characters of the texts, in the character set of the first text's
// script: texts of other scripts are turned into it, and what it cannot hold
// becomes '?'.
struct CollectedText {
  std::string text;
  int script = 0;
  // Needed because script 0 is a real script (Roman), so the script field cannot itself say that
  // no text has been met yet.
  bool any = false;
};

void CollectText(tb::Handle* element, void* data) {
  TTool* tool = element ? ToolOfElement(*element) : nullptr;
  if (!tool || !tool->IsText()) return;
  std::string line = tool->TextCharacters(*element);
  // A text ended by a line break still takes one line.
  while (!line.empty() && line.back() == '\r') line.pop_back();
  auto& collected = *static_cast<CollectedText*>(data);
  TextStyleRecord style;
  tool->GetTextStyle(*element, style);
  const int script = tb::TextScriptOf(tb::ScriptOfFont(style.font));
  if (!collected.any) {
    collected.any = true;
    collected.script = script;
  } else if (script != collected.script) {
    // Conversion goes through UTF-8, the common ground between two script character sets. The
    // first text is never converted, as it decides the script.
    line = tb::Utf8ToScript(tb::ScriptToUtf8(line, script), collected.script);
  }
  // The separator depends on the collected text and not on the count of texts: A, an empty text
  // and B give A, two returns, B, while an empty text at the very start adds no line.
  if (!collected.text.empty()) collected.text += '\r';
  collected.text += line;
}

}  // namespace

// Without any text the result is empty and the script is reported as 0. Texts of the 2D content
// come before those of the 3D content.
std::string TMyClipBoardView::TextOfContents(int* script) {
  CollectedText collected;
  for (tb::Handle h : {content2D, content3D}) {
    if (TTool* tool = h ? ToolOfElement(h) : nullptr)
      tool->ForEachMember(&h, CollectText, &collected);
  }
  if (script) *script = collected.script;
  return collected.text;
}

// Elements and tables are built in local handles and stored in the view only when all of them have
// passed. Since the old contents are cleared first, a refused block leaves the view empty.
bool TMyClipBoardView::ReadElementsBlock(std::span<const std::uint8_t> b) {
  ClearContents();
  TMainDocument* holder = gClipboardDocument ? gClipboardDocument : document;
  if (!holder || !holder->toolHandler) return false;
  // The block comes from outside: every size is checked against it before
  // anything is read or allocated, and the sizes must add up to its length.
  const std::int64_t length = static_cast<std::int64_t>(b.size());
  // The length test must come first: it guarantees that the tag and the first size field can be
  // read at all.
  if (length < kElementsBlockFixed || GetU32(b, 0) != kClipboardElementsTag) return false;
  // Sizes are widened to 64 bits, so that a huge value fails the comparison instead of wrapping
  // round. For sizes 100, 0 and 40 the 3D size is read at 108, the tables size at 112, the tables
  // start at 116 and the length must be exactly 156.
  const std::int64_t size2D = GetU32(b, 4);
  if (8 + size2D + 4 > length) return false;
  const std::int64_t size3D = GetU32(b, static_cast<std::size_t>(8 + size2D));
  if (12 + size2D + size3D + 4 > length) return false;
  const std::int64_t sizeTables = GetU32(b, static_cast<std::size_t>(12 + size2D + size3D));
  if (size2D + size3D + sizeTables + kElementsBlockFixed != length) return false;

  // These flags are global to all reading, and another read may be in progress with them set. The
  // block is read with both off, and the old values return on every exit.
  const std::int16_t savedOrder = ForeignByteOrderFlag, savedOld = OldFormatFlag;
  ForeignByteOrderFlag = 0;
  OldFormatFlag = 0;
  tb::ScopeExit restoreFlags([&] {
    ForeignByteOrderFlag = savedOrder;
    OldFormatFlag = savedOld;
  });
  TToolHandler& tools = *holder->toolHandler;
  tb::Handle read2D, read3D;
  auto refuse = [&] {
    DisposeElement(read2D);
    DisposeElement(read3D);
    return false;
  };
  auto readOne = [&](std::int64_t at, std::int64_t size, tb::Handle& out) {
    // A size of zero means the part is absent, which is no error. Otherwise the element is stored
    // in the output before it is validated, so that refusing the block also disposes of an invalid
    // one.
    if (size == 0) return true;
    out = ReadElementStream(tools, b.data() + at, static_cast<std::int32_t>(size));
    if (!out) return false;
    TTool* tool = ToolOfElement(out);
    return tool && tool->IsValidElement(out);
  };
  if (!readOne(8, size2D, read2D) || !readOne(12 + size2D, size3D, read3D)) return refuse();
  tb::Handle tables;
  if (sizeTables > 0) {
    tables = tb::NewHandle(static_cast<tb::Size>(sizeTables));
    if (!tables) return refuse();
    std::memcpy(tb::Bytes(tables).data(), b.data() + 16 + size2D + size3D,
                static_cast<std::size_t>(sizeTables));
    // A tables block that cannot be read whole is damaged: the block is
    // refused rather than pasting elements whose attributes point nowhere.
    if (!AttributeTablesBlockIsReadable(tables)) {
      tb::DisposeHandle(tables);
      return refuse();
    }
  }
  // From here the view owns the three handles.
  content2D = read2D;
  content3D = read3D;
  attributeTables = tables;
  return true;
}

// Returns 0, or -1 when an element block was asked for and refused. The value does not tell
// whether the view has content: after a refused block the picture may still be taken.
std::int16_t TMyClipBoardView::ReadDeskScrap(bool takeElements, bool takePicture) {
  foreign = 0;
  ClearContents();
  fw::TClipboardManager& manager = fw::ClipboardManager();
  std::int16_t result = 0;
  if (takeElements) {
    tb::Handle data = tb::NewHandle(0);
    if (!data) tb::Failure(tb::kMemFullErr);
    tb::ScopeExit freeData([&] { tb::DisposeHandle(data); });
    const std::int32_t n = manager.GetDeskScrapData(data, kClipboardElementsType);
    // A negative count is an error code of the scrap and is raised as a failure; the handle is
    // still freed.
    if (n < 0) tb::Failure(static_cast<tb::OSErr>(n));
    if (!ReadElementsBlock(tb::Bytes(data))) {
      BeepTwice();
      result = -1;
    }
  }
  // The picture is only a substitute: it is read when the element block was not requested, was
  // refused or held neither element.
  if (takePicture && !content2D && !content3D) {
    tb::Handle data = tb::NewHandle(0);
    if (!data) tb::Failure(tb::kMemFullErr);
    tb::ScopeExit freeData([&] { tb::DisposeHandle(data); });
    const std::int32_t n = manager.GetDeskScrapData(data, kClipboardPictureType);
    if (n < 0) tb::Failure(static_cast<tb::OSErr>(n));
    TMainDocument* holder = gClipboardDocument ? gClipboardDocument : document;
    if (holder && holder->toolHandler && gServices.newPictureElement) {
      content2D = gServices.newPictureElement(*holder->toolHandler, data);
      // Marks content that came in as a picture rather than as elements; pasting uses the mark to
      // decide on re-recording it.
      if (content2D) foreign = 1;
    }
  }
  return result;
}

bool TMyClipBoardView::CopySelection(std::int16_t, TMainDocument& source) {
  document = &source;
  tb::Handle got2D, got3D;
  auto dispose = [&] {
    DisposeElement(got2D);
    DisposeElement(got3D);
  };
  bool taken3DDisplay = false;
  try {
    // The selection is gathered completely before the view's old content is given up, so a
    // cancelled, failed or empty copy leaves the previous clipboard content in place. A source
    // without a current space, or one showing its 3D display, is copied through the display
    // service instead.
    TLayerHandler* space = source.currentSpace;
    const bool shows3D = gServices.show3DShown && gServices.show3DShown(source);
    if (space && !shows3D) {
      bool cancelled = false;
      got2D = space->CollectSelectedIntoGroup(space->list2D, 2, false, &cancelled);
      if (!cancelled) got3D = space->CollectSelectedIntoGroup(space->list3D, 2, true, &cancelled);
      if (cancelled) {
        dispose();
        return false;
      }
    } else {
      got2D = gServices.copy3DDisplay ? gServices.copy3DDisplay(source) : tb::kNoHandle;
      if (!got2D) return false;
      taken3DDisplay = true;
    }
  } catch (...) {
    dispose();
    throw;
  }
  if (!got2D && !got3D) return false;
  // Has to precede the assignments below, since it disposes of whatever the content fields hold
  // and resets the 3D display mark.
  ClearContents();
  foreign = 0;
  content2D = got2D;
  content3D = got3D;
  rendered = taken3DDisplay ? 1 : 0;
  // Made while the elements still have the source's tools and orientation, so it shows them as
  // they were drawn; rebinding and mirroring follow. The 3D display mark must already be set, as
  // it selects the kind of picture.
  MakeContentsPicture();
  if (attributeTables) tb::DisposeHandle(attributeTables);
  attributeTables = WriteAttributeTablesToHandle(source);
  // From here the content refers to the clipboard document's tools, so it no longer depends on
  // those of the source.
  if (content3D) RebindToClipboardTools(content3D);
  if (content2D) {
    // The clipboard holds 2D content in the standard orientation: drawn in
    // a space whose axes run otherwise, it is mirrored into it (a paste
    // mirrors it into the target's). Beside 3D content it stays as drawn.
    if (!content3D && source.layout) ReorientElementToLayout(content2D, *source.layout);
    RebindToClipboardTools(content2D);
  }
  return true;
}

void TMyClipBoardView::PasteIntoDocument(TMainDocument& target, const double point[2],
                                         std::int16_t command) {
  TLayerHandler* space = target.currentSpace;
  if (!space || !target.toolHandler || !target.layout) return;
  // Undo is opened before the selection changes and before anything is added, so the whole paste
  // falls after its start.
  if (space->undo) space->undo->Begin(space);
  space->DeselectAll(true);
  if (content3D) {
    // A missing list costs only its own content: a message is shown and the other content is still
    // pasted.
    if (!space->list3D) {
      ShowListMessage(kNo3DListMessage);
    } else {
      PasteElement(content3D, point, true, target, command, *target.layout, *target.toolHandler);
    }
  }
  if (content2D) {
    if (!space->list2D) {
      ShowListMessage(kNo2DListMessage);
    } else {
      PasteElement(content2D, point, false, target, command, *target.layout, *target.toolHandler);
    }
  }
}

// Returns false when there is no space, no tool for the content or too little memory; later
// problems are raised as failures. The work is ordered so that everything that is checked comes
// before the first element enters the store.
bool TMyClipBoardView::PasteElement(tb::Handle content, const double point[2], bool is3D,
                                    TMainDocument& target, std::int16_t command, TLayOut& layout,
                                    TToolHandler& tools) {
  TLayerHandler* space = target.currentSpace;
  TTool* contentTool = ToolOfElement(content);
  if (!space || !contentTool) return false;
  const std::int32_t size = ElementStreamSize(content);
  const std::int64_t free = static_cast<std::int64_t>(tb::FreeMem());
  // The alert reports the shortfall: with one byte less free than size plus reserve, it names 1
  // byte.
  if (free < std::int64_t(size) + kPasteMemoryReserve) {
    AlertNotEnoughMemory(
        kNotEnoughMemoryMessage,
        static_cast<std::int32_t>(std::int64_t(size) + kPasteMemoryReserve - free));
    return false;
  }
  // From the copy on, a failure disposes of the copy: the drawing and its
  // undo stay as they were.
  tb::Handle copy = content;
  tb::OnFailure disposeCopy([&] {
    // Until the duplicate exists, copy still equals the clipboard's own element, which must not be
    // disposed of.
    if (copy != content) DisposeElement(copy);
  });
  contentTool->DuplicateElement(&copy);
  if (!copy || copy == content) tb::Failure(tb::kMemFullErr);
  // Comes before the tool lookup, so that every later operation on the copy runs on the target
  // document's tool.
  RebindToTargetTools(copy, tools);
  TTool* tool = ToolOfElement(copy);
  if (!tool) tb::Failure(1, 0, "the pasted element has no kind");
  // Checked while the copy is still outside the drawing. A taken name does not stop the paste; the
  // result is only kept for the message at the end.
  const bool namesFree = ResolvePastedLinkNames(copy, target, is3D ? 2 : 1);
  const bool container = tool->IsContainer(copy) && tool->IsGroup();
  if (attributeTables && container) {
    const std::vector<tb::Handle> members = ContainerMembers(copy);
    // Adds the user entries the members use to the target's tables and renumbers the members to
    // match. Tables that cannot be read raise a failure, and the copy is disposed of.
    if (!HandOverAttributeTables(target, attributeTables, members))
      tb::Failure(1, 0, "the clipboard's attribute tables could not be read");
  }
  // 2D content from the standard orientation into the target's axes.
  if (!is3D && !content3D) ReorientElementToLayout(copy, layout);
  if (tool->IsPicture()) {
    if (foreign && gServices.elementPicture && gServices.reRecordPicture &&
        gServices.replaceElementPicture) {
      tb::PicHandle own = gServices.elementPicture(copy);
      tb::PicHandle remade = tb::kNoHandle;
      if (own && gServices.reRecordPicture(own, &remade, 36) == 0 && remade)
        gServices.replaceElementPicture(copy, remade);
      // The picture obtained from the service belongs to this code and is freed whether or not the
      // re-recording succeeded.
      if (own) tb::KillPicture(own);
    }
    if (gServices.framePictureAtOrigin) gServices.framePictureAtOrigin(copy);
  }
  // Any other command leaves the copy at its own coordinates, and the given point matters only to
  // the special paste.
  if (command == kPasteCommand) {
    CentreElementsInView(copy);
  } else if (command == kPasteSpecialCommand) {
    OffsetPastedElements(copy, point);
  }
  // The copy may have been mirrored, reframed or moved by now, so its stored bounds are brought up
  // to date before they are read.
  tool->ComputeElementBounds(copy);
  const ElementRecord* e = ElementHeader(copy);
  // Taken by value, as the record of a pasted group is freed before the bounds are stored in the
  // global.
  const RealRect bounds{e->minV, e->minH, e->maxV, e->maxH};
  UpdateArea area;
  UpdateAreaInit(area);
  UpdateAreaAddElement(area, copy);
  std::vector<tb::Handle> members =
      container ? ContainerMembers(copy) : std::vector<tb::Handle>{copy};
  // Every member must be one the store takes before any is added, so that a
  // refused member leaves the drawing as it was.
  for (tb::Handle m : members) {
    TTool* mt = ToolOfElement(m);
    if (!mt) tb::Failure(1, 0, "a pasted member has no kind");
    mt->ComputeElementBounds(m);
    if (!mt->IsValidElement(m)) tb::Failure(1, 0, "a pasted member is not valid");
  }
  // Beyond this point the members pass to the store; an armed guard would dispose of elements the
  // drawing already holds.
  disposeCopy.Disarm();
  if (container) {
    // The store takes the members; the emptied container is freed alone.
    const std::int32_t n = GroupMemberCount(copy);
    // The slots are emptied first because disposing of a group takes its members with it. Their
    // handles live on in the members list gathered above.
    for (std::int32_t i = 1; i <= n; ++i) SetGroupMember(copy, i, tb::kNoHandle);
    ElementHeader(copy)->pointCount = 0;
    tb::Handle emptied = copy;
    DisposeElement(emptied);
  }
  for (tb::Handle m : members) space->AddElement(m, true, is3D, false);
  gLastPastedBounds = bounds;
  space->InvalidateArea(area);
  (void)layout;
  (void)bounds;
  if (!namesFree) ShowListMessage(kLinkNameTakenMessage);
  return true;
}

// ---- Made by the framework --------------------------------------------------------------------

TMyClipBoardView* CreateClipboardViewFromScrap() {
  fw::TClipboardManager& manager = fw::ClipboardManager();
  const bool elements = manager.DeskScrapHas(kClipboardElementsType);
  const bool pictures = manager.DeskScrapHas(kClipboardPictureType);
  if (!elements && !pictures) return nullptr;
  auto* view = new TMyClipBoardView();
  tb::OnFailure freeView([view] { view->Free(); });
  view->document = gClipboardDocument;
  // The result is ignored on purpose: a refused element block may still have been replaced by the
  // picture, so the content fields are tested instead.
  view->ReadDeskScrap(elements, pictures);
  freeView.Disarm();
  if (!view->content2D && !view->content3D) {
    view->Free();
    return nullptr;
  }
  return view;
}

// Fills an existing view from a picture in place of the scrap. Old contents are gone even when
// false is returned for a picture no element could be made of; without a clipboard document the
// view is left unchanged.
bool AttachClipboardView(TMyClipBoardView& view, tb::PicHandle picture) {
  if (!gClipboardDocument || !gClipboardDocument->toolHandler) return false;
  view.document = gClipboardDocument;
  view.ClearContents();
  if (gServices.newPictureElement)
    view.content2D = gServices.newPictureElement(*gClipboardDocument->toolHandler, picture);
  view.foreign = 1;
  if (!view.content2D) return false;
  view.MakeContentsPicture();
  return true;
}
