// The clipboard of the drawing program: the process-wide clipboard document
// (TClipboardDocument, a drawing document made once at start-up whose tools
// and attribute tables the clipped elements refer to while they wait on the
// clipboard) and the clipboard view (TMyClipBoardView) that holds one
// clipped content.
//
// A view holds a 2D content (a group of the copied 2D elements, or a picture
// element made from another program's picture), a 3D content (a group of
// the copied 3D elements), a picture of both, and the source drawing's
// attribute tables serialised, so that pasting maps colours, line types and
// hatches by value. The content never changes after the view was filled.
//
// The 'ObDr' scrap block (little-endian) the view writes and reads:
//   0              u32 tag 0x57352E32 (bytes "2.5W")
//   4              u32 size2D, then the 2D content's element stream
//   8+size2D       u32 size3D, then the 3D content's element stream
//   12+size2D+size3D u32 sizeTables, then the attribute-tables block
// and the block is exactly size2D + size3D + sizeTables + 16 bytes long. A
// block from outside is checked against that before anything is read and
// refused whole when any part does not fit.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/geometry_records.h"
#include "document/main_document.h"
#include "platform/framework/clipboard_manager.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/qd_types.h"

class TLayOut;
class TToolHandler;

inline constexpr std::uint32_t kClipboardElementsTag = 0x57352E32;
inline constexpr tb::ResType kClipboardElementsType = 0x4F624472;  // 'ObDr'
inline constexpr tb::ResType kClipboardPictureType = 0x50494354;   // 'PICT'
// The paste commands that place the copy: centred in the view, or with the
// corner of its bounds on the clicked point.
inline constexpr std::int16_t kPasteCommand = 105;
inline constexpr std::int16_t kPasteInPlaceCommand = 206;
inline constexpr std::int16_t kPasteSpecialCommand = 207;
// Free memory a paste keeps beyond the copy's stream size.
inline constexpr std::int32_t kPasteMemoryReserve = 204800;
// Messages of list 162 the paste shows.
inline constexpr std::int16_t kNo3DListMessage = 35;
inline constexpr std::int16_t kNo2DListMessage = 36;
inline constexpr std::int16_t kNotEnoughMemoryMessage = 38;
inline constexpr std::int16_t kLinkNameTakenMessage = 74;

class TClipboardDocument : public TMainDocument {
  ORB_FW_DECLARE_CLASS(TClipboardDocument)
 public:
  TClipboardDocument() = default;
  ~TClipboardDocument() override;
  // The clipboard document's own operation; it does nothing.
  void ClipboardDocumentHook() {}
};

// The clipboard document of the run; none before start-up made it and after
// it was destroyed.
extern TClipboardDocument* gClipboardDocument;
// The bounds of the copy the last paste added.
extern RealRect gLastPastedBounds;
// Makes the clipboard document (once; later calls answer the same one).
TClipboardDocument* MakeClipboardDocument();

// What the clipboard needs of the layers above the document: pictures made
// into picture elements and back, the re-recording of a foreign picture,
// the 3D display's content, and the link state of linked members. The
// shell installs them at start-up; without them pictures from other
// programs and the 3D display give no content, and no member is linked.
struct ClipboardServices {
  // A picture element of the picture through the handler's picture tool,
  // framed at the origin; none when it cannot be made.
  tb::Handle (*newPictureElement)(TToolHandler& tools, tb::PicHandle picture) = nullptr;
  // A copy of a picture element's picture; none for other elements.
  tb::PicHandle (*elementPicture)(tb::Handle element) = nullptr;
  // Replaces the element's picture by `picture` (the element takes it).
  void (*replaceElementPicture)(tb::Handle element, tb::PicHandle picture) = nullptr;
  // Sets the element's frame from its picture, at the origin.
  void (*framePictureAtOrigin)(tb::Handle element) = nullptr;
  // Re-records a picture with its bitmaps in the transfer mode: 0 and the
  // new picture in *out on success.
  std::int16_t (*reRecordPicture)(tb::PicHandle picture, tb::PicHandle* out,
                                  std::int16_t mode) = nullptr;
  // The 3D display's clipboard content: a group of elements or a picture
  // element; none when there is nothing to copy.
  tb::Handle (*copy3DDisplay)(TMainDocument& document) = nullptr;
  // Whether the 3D window of the document is the shown one.
  bool (*show3DShown)(TMainDocument& document) = nullptr;
  // A picture of what the document's 3D display shows, at its size on
  // screen; none when it shows nothing.
  tb::PicHandle (*picture3DDisplay)(TMainDocument& document) = nullptr;
  // The link state of a member element (0 none, 1 linked to a definition,
  // 2 linked to an element) and its clearing.
  std::uint8_t (*linkState)(tb::Handle element) = nullptr;
  void (*clearLinkState)(tb::Handle element) = nullptr;
};
void SetClipboardServices(const ClipboardServices& services);
const ClipboardServices& CurrentClipboardServices();

class TMyClipBoardView : public fw::TClipboardView {
  ORB_FW_DECLARE_CLASS(TMyClipBoardView)
 public:
  // A view at 0,0 of 100 x 100 with all fields empty and both flags clear.
  TMyClipBoardView();
  ~TMyClipBoardView() override;
  TMyClipBoardView(const TMyClipBoardView&) = delete;
  TMyClipBoardView& operator=(const TMyClipBoardView&) = delete;

  // ---- Framework view operations ----
  // With a picture: its frame moved to 0,0; else the view's extent.
  tb::Rect ContentExtent() const;
  // With a picture: draws it into its frame moved to the view's origin.
  void PaintContent(const tb::Rect& area);
  void DrawContents(const fw::VRect& area) override;
  // The kept picture (made on first need); none without content.
  tb::PicHandle MakePictureOfContents() override;
  bool CanAcceptScrapType(tb::ResType type) const override;
  // 'ObDr', then 'PICT', on the desk scrap.
  void PutOnScrap() override;
  // The characters of the texts held, in drawing order, one text a line
  // (CR between lines), in the character set of the first text's script,
  // which `script` receives; empty without texts.
  std::string TextOfContents(int* script = nullptr);

  // ---- Its own operations ----
  void ClearContents();
  void MakeContentsPicture();
  // Takes the selection of the source document; true on success. On
  // failure the view is as it was.
  bool CopySelection(std::int16_t command, TMainDocument& source);
  // Pastes the 3D content, then the 2D content, as one undoable edit of the
  // document's current space.
  void PasteIntoDocument(TMainDocument& target, const double point[2], std::int16_t command);
  // Fills the view from the desk scrap. Answers 0, or -1 when an 'ObDr'
  // block was refused.
  std::int16_t ReadDeskScrap(bool takeElements, bool takePicture);
  // Pastes one content element; answers whether anything was added.
  bool PasteElement(tb::Handle content, const double point[2], bool is3D, TMainDocument& target,
                    std::int16_t command, TLayOut& layout, TToolHandler& tools);
  std::int32_t ElementStreamSize(tb::Handle element) const;

  // The 'ObDr' block of the view (the caller's).
  tb::Handle WriteElementsBlock();
  // Reads an 'ObDr' block into the contents; false (and the view left
  // empty) when the block is refused.
  bool ReadElementsBlock(std::span<const std::uint8_t> block);

  // ---- Fields ----
  TMainDocument* document = nullptr;
  tb::Handle content2D;
  tb::Handle content3D;
  tb::PicHandle picture;
  tb::Handle attributeTables;
  std::uint8_t rendered = 0;
  std::uint8_t foreign = 0;
};

// Makes the clipboard view from the desk scrap when it holds 'ObDr' or
// 'PICT'; none otherwise.
TMyClipBoardView* CreateClipboardViewFromScrap();
// Makes the view the clipboard document's view with a picture element of
// the picture as its 2D content (the foreign flag set). False when there is
// no clipboard document or no element could be made.
bool AttachClipboardView(TMyClipBoardView& view, tb::PicHandle picture);
// Replaces the tool of the element and of each member by the tool of the
// same kind of the clipboard document, or of the given handler.
void RebindToClipboardTools(tb::Handle element);
void RebindToTargetTools(tb::Handle element, TToolHandler& tools);
// Checks the link names of a pasted element (and its members) against the
// document; false when a linked name was taken already (its link state is
// cleared then).
bool ResolvePastedLinkNames(tb::Handle element, TMainDocument& document, std::int16_t spaceKind);
bool ResolveLinkName(tb::Handle element, TMainDocument& document, std::int16_t spaceKind);
