// The drawing's part in publishing and subscribing: the edition frame
// record, the section records, the designator the drawing hands the
// framework, the gathering of a published section's elements and the
// writing and reading of a section's data.
//
// Edition frame record (448 bytes, publisher and subscriber frames alike; a
// file format, the element stream writes it byte for byte):
//   0    the 110-byte element header, point count 3
//   110  vertex 1: first corner; 128 vertex 2: opposite corner; 146 vertex
//        3: their centre
//   164  i32 section identifier
//   168  u32 handle of the section's edition record (stored: non-zero when
//        the record follows in the extra data)
//   172  f64 base zoom when made; 180 f64 base zoom the content was last
//        scaled for
//   188  256 bytes layer mask (1: the layer belongs to the edition)
//   444  u32 handle of the content element (subscriber frames)
// The edition record: u32 section kind (1 publisher, 2 subscriber), u32 0,
// i32 identifier (offset 8), u32 0, u32 handle of its alias record (offset
// 16), which holds the edition file's path (UTF-8).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/geometry_records.h"
#include "core/layout.h"
#include "platform/framework/command.h"
#include "platform/framework/edition_document.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/qd_types.h"

class TLayerHandler;
class TMainDocument;

inline constexpr std::int32_t kEditionFrameSize = 448;
inline constexpr std::int32_t kFrameSectionIdOffset = 164;
inline constexpr std::int32_t kFrameSectionRecordOffset = 168;
inline constexpr std::int32_t kFrameZoomMadeOffset = 172;
inline constexpr std::int32_t kFrameZoomScaledOffset = 180;
inline constexpr std::int32_t kFrameLayerMaskOffset = 188;
inline constexpr std::int32_t kFrameContentOffset = 444;
inline constexpr std::int32_t kEditionRecordSize = 20;
inline constexpr std::int16_t kPublisherCommand = 550;
inline constexpr std::int16_t kSubscriberCommand = -551;
// The string list of the default edition names.
inline constexpr std::int16_t kEditionNamesList = 146;

inline constexpr fw::OSType kTextFormat = 0x54455854;     // 'TEXT'
inline constexpr fw::OSType kPictureFormat = 0x50494354;  // 'PICT'
inline constexpr fw::OSType kNativeFormat = 0x4F624472;   // 'ObDr'

// ---- Frame fields ----
std::int32_t FrameSectionId(tb::Handle frame);
void SetFrameSectionId(tb::Handle frame, std::int32_t id);
tb::Handle FrameSectionRecord(tb::Handle frame);
void SetFrameSectionRecord(tb::Handle frame, tb::Handle record);
double FrameZoomMade(tb::Handle frame);
double FrameZoomScaled(tb::Handle frame);
void SetFrameZooms(tb::Handle frame, double made, double scaled);
std::uint8_t* FrameLayerMask(tb::Handle frame);
tb::Handle FrameContent(tb::Handle frame);
void SetFrameContent(tb::Handle frame, tb::Handle content);
// The frame's rectangle from vertices 1 and 2, normalised.
RealRect FrameRect(tb::Handle frame);
// Whether the handle holds a frame record (448 bytes, 2 or 3 points).
bool IsFrameRecord(tb::Handle frame);

// ---- Edition records ----
// A new edition record of the kind and identifier with an alias record of
// the path; raises the memory failure when it cannot be had.
tb::Handle NewEditionRecord(fw::SectionKind kind, std::int32_t identifier, const std::string& path);
std::int32_t EditionRecordId(tb::Handle record);
fw::SectionKind EditionRecordKind(tb::Handle record);
tb::Handle EditionRecordAlias(tb::Handle record);
void SetEditionRecordAlias(tb::Handle record, tb::Handle alias);
// Frees the record and its alias.
void DisposeEditionRecord(tb::Handle record);

// The program's record of a section: the store that holds its frame, the
// frame (none until it is made), the format it was last read from, its
// edition record, and whether the section's problem was told in this read.
struct DrawingSectionRecord {
  TLayerHandler* handler = nullptr;
  tb::Handle element;
  fw::OSType scrapType = kNativeFormat;
  tb::Handle editionRecord;
  bool problemTold = false;
};
DrawingSectionRecord* SectionRecordOf(fw::TSection* section);

// The designator the drawing hands the framework for a publisher frame: the
// frame and its element store; a four-character code ('????') and a word
// (0) go with it. Only the code is written to and read from a stream.
class TVRELDesignator : public fw::TSectionDesignator {
 public:
  static constexpr const char* kClassName = "TVRELDesignator";
  const char* ClassName() const override { return kClassName; }
  // Configures it anew: store, frame and word cleared, code '????'.
  void Configure(TLayerHandler* store = nullptr, tb::Handle frame = tb::kNoHandle);
  void CopyFrom(const fw::TSectionDesignator& other) override;

  TLayerHandler* store = nullptr;
  tb::Handle frame;
  std::uint32_t code = 0x3F3F3F3F;  // '????'
  std::int32_t value = 0;
};
// Registers the designator's creation with the framework, so that
// sections read back get theirs (done at start-up).
void RegisterVRELDesignator();

// ---- Section queries ----
// The first open section whose record is s; null when none.
fw::TSection* FindSectionObject(TMainDocument& document, const DrawingSectionRecord* s);
// Whether the section's frame exists and is selected.
bool IsSectionSelected(fw::TSection* section);
// The one selected section; null for none or more than one.
fw::TSection* SelectedSection(TMainDocument& document);
// Hands the framework a designator of the frame in the store, or clears it.
void SetSectionDesignator(TMainDocument& document, tb::Handle element, TLayerHandler* handler);
void ClearSectionDesignator(TMainDocument& document);

// ---- Gathering a published section ----
// The elements of the frame's layers that meet its rectangle (publisher
// and subscriber frames, library instances and containers left out), as
// copies in one group of type 2 whose bounds are the rectangle, moved by
// minus the origin; none when nothing is there. Copies that reach over the
// rectangle's edge are published as their polyline form clipped to it.
tb::Handle CollectSectionElements(TMainDocument& document, tb::Handle frame, TLayerHandler& handler,
                                  const RealPair& origin);
// Copies the count elements of the array (replacing each entry by its copy)
// and groups them; none when no copy is left.
tb::Handle BuildSectionGroup(TMainDocument& document, std::int32_t count, const RealRect& rect,
                             tb::Handle* elements);
// Clips a polyline record to the rectangle: closed figures stay closed
// polygons, open figures become the pieces inside. The element is disposed
// (none) when nothing of it is left.
void ClipPolylineToRect(tb::Handle* element, const RealRect& rect);
// Fills the frame's layer mask from the store's 2D list: the current layer
// alone while the list shows only it (mode 3), else every layer of the
// current order, 1 when visible.
void MarkPublishedLayers(TLayerHandler& handler, tb::Handle frame);
// The origin a section's content is published from: the frame's first
// corner (its minimum).
RealPair SectionOrigin(tb::Handle frame);

// ---- Writing and reading ----
void WriteSectionData(TMainDocument& document, fw::OSType format, fw::TSection& section,
                      fw::TEditionWriter& w);
void ReadSectionData(TMainDocument& document, fw::OSType format, fw::TSection& section,
                     fw::TEditionReader& r, std::int32_t n);
// A picture of the group over the world rectangle, at the layout's current
// scale; none when it cannot be drawn.
tb::PicHandle SectionPicture(TMainDocument& document, tb::Handle group, const RealRect& rect);
// Reads a native block (taken: *h becomes none) into a subscriber frame;
// none when the block is refused or holds no valid element.
tb::Handle ReadSectionNativeData(TMainDocument& document, tb::Handle* h, fw::TSection& section);
// Puts the made frame in the place of the old one (or places it when there
// is none) and makes it the section's frame.
void ReplaceSubscriberFrame(TMainDocument& document, fw::TSection& section, tb::Handle made,
                            tb::Handle old, TLayerHandler* target, fw::OSType format);

// The update of a subscriber frame the drawing already shows, as one
// undoable edit: the old frame is recorded for undo and replaced by the
// made one. Undo puts the old frame back (it takes its section again);
// redo reads the edition again.
class TSubscriberUpdateCommand : public fw::TCommand {
  ORB_FW_DECLARE_CLASS(TSubscriberUpdateCommand)
 public:
  TSubscriberUpdateCommand() = default;
  TSubscriberUpdateCommand(const TSubscriberUpdateCommand&) = delete;
  TSubscriberUpdateCommand& operator=(const TSubscriberUpdateCommand&) = delete;
  ~TSubscriberUpdateCommand() override;

  void ISubscriberUpdateCommand(TMainDocument& document, std::int32_t section);
  void PerformAction() override;
  void UndoAction() override;
  void RedoAction() override;

  TMainDocument* document = nullptr;
  std::int32_t sectionId = 0;
  // The new frame (taken by the perform), the frame it replaces, the store
  // and the format it was read from.
  tb::Handle made;
  tb::Handle old;
  TLayerHandler* target = nullptr;
  fw::OSType format = 0;

 private:
  fw::TSection* Section() const;
};
// The reader of text editions: the text (in the parametric text format)
// read into a drawing of its own, whose elements are answered as native
// edition data (the block WriteSectionNativeData makes of a group of
// them); none when the text makes no elements. The exchange installs it at
// start-up; without it a text edition makes no subscriber.
using TextEditionReader = tb::Handle (*)(std::string_view text);
TextEditionReader& TextEditionReaderHook();
// A subscriber of the first n bytes of a text edition: the elements the
// installed reader makes of them, with their attribute entries handed over
// to the drawing's, moved to start at the origin, framed at the layout's
// drawing scale. None when the text makes no elements.
tb::Handle SubscriberFromText(TMainDocument& document, std::int32_t n, tb::Handle text,
                              fw::TSection& section);
tb::Handle SubscriberFromPicture(TMainDocument& document, tb::PicHandle picture,
                                 fw::TSection& section);
// A new subscriber frame around the content (which it takes).
tb::Handle NewSubscriberElement(TMainDocument& document, tb::Handle content, double scale,
                                fw::TSection& section);

// The default edition name: the title, item 1 of list 146 and the counter,
// which runs on; at most 63 characters.
std::string DefaultEditionNameOf(TMainDocument& document);
// What the drawing does when a section could not be read (see the
// framework's ReportSectionProblem).
void ReportDrawingSectionProblem(TMainDocument& document, fw::TSection& section);
