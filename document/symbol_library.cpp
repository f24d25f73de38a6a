#include "document/symbol_library.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <utility>

#include "core/alerts.h"
#include "core/layout.h"
#include "core/reading_flags.h"
#include "core/stream_stack.h"
#include "document/attribute_handover.h"
#include "document/document_parts.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/native_file.h"
#include "document/symbol_entries.h"
#include "document/update_area.h"
#include "platform/failures/failures.h"
#include "platform/files/catalog.h"
#include "platform/files/file_spec.h"
#include "platform/framework/file.h"
#include "platform/resources/resource_strings.h"
#include "platform/text/byte_order.h"

namespace {

LibraryFileChooser gChooser = nullptr;
LibraryDialogRunner gDialogRunner = nullptr;
XRefElementBuilder gXRefBuilder = nullptr;

constexpr std::int16_t kReadStream = 1;

void ShowMessage(std::int16_t item, std::string_view parameter = {}) {
  tb::Str255 text;
  tb::GetIndString(text, kMessageListId, item);
  if (!parameter.empty()) {
    SetAlertParams(tb::Str255(parameter.substr(0, 255)), tb::Str255(), tb::Str255());
  }
  AlertOk(text);
}

std::string ElementName(tb::Handle element) {
  const ElementRecord* e = element ? ElementHeader(element) : nullptr;
  if (!e) return {};
  const std::size_t n = std::min<std::size_t>(e->name[0], 31);
  return std::string(reinterpret_cast<const char*>(e->name + 1), n);
}

void DisposeElement(tb::Handle h) {
  if (!h) return;
  if (TTool* tool = ToolOfElement(h)) {
    tool->DisposeElement(&h);
  } else {
    tb::DisposeHandle(h);
  }
}

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
}

std::uint32_t ModificationDate(const std::filesystem::path& path) {
  tb::FSSpec spec;
  if (tb::PathToFSSpec(path, &spec) != tb::kNoErr) return 0;
  tb::CInfoPBRec pb;
  tb::Str255 name = spec.name;
  pb.ioNamePtr = &name;
  pb.ioVRefNum = spec.vRefNum;
  pb.ioDirID = spec.parID;
  if (tb::PBGetCatInfoSync(&pb) != tb::kNoErr) return 0;
  return pb.ioFlMdDat;
}

bool NameInTable(const TMainDocument& d, std::int16_t table, std::string_view name) {
  // Names compare as the tables compare them, ignoring case.
  for (std::uint32_t i = 0; i < NamedEntryCount(d, table); ++i) {
    if (CompareEntryNames(ElementName(tb::Handle(NamedEntry(d, table, i).definition)), name) == 0)
      return true;
  }
  return false;
}

// Drops the entries a cancelled dialog added, wherever sorting put them:
// their definitions are reachable from nowhere else, so they go with them.
void DropAddedEntries(TMainDocument& d, const std::vector<std::uint32_t>& added) {
  for (std::int16_t table : {2, 3}) {
    std::uint32_t& count = table == 2 ? d.symbolCount2D : d.symbolCount3D;
    tb::Handle block = table == 2 ? d.symbolRecords2D : d.symbolRecords3D;
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      const NamedEntryRecord r = NamedEntry(d, table, i);
      const std::uint32_t definition = r.definition;
      if (std::find(added.begin(), added.end(), definition) != added.end()) {
        DisposeElement(tb::Handle(definition));
        continue;
      }
      if (kept != i)
        std::memcpy(tb::Deref(block) + std::size_t(kept) * kNamedRecordSize, &r, sizeof r);
      ++kept;
    }
    count = kept;
  }
}

tb::Handle LoadLibraryList(const std::filesystem::path& library, std::int16_t id) {
  return LoadBlockByTypeAndId(library, kBlockLIBL, id);
}

}  // namespace

// ---- Choosing and reading a library ------------------------------------------------

LibraryFileChooser SetLibraryFileChooser(LibraryFileChooser chooser) {
  return std::exchange(gChooser, chooser);
}

bool ChooseLibraryFile(TMainDocument& document, std::filesystem::path* path) {
  path->clear();
  return gChooser && gChooser(document, path) && !path->empty();
}

LibraryDialogRunner SetLibraryDialogRunner(LibraryDialogRunner runner) {
  return std::exchange(gDialogRunner, runner);
}

void OpenSymbolLibrary(TMainDocument& document) {
  ClearReadingFlags();
  std::filesystem::path library;
  if (!ChooseLibraryFile(document, &library)) return;
  ReadingFlagsScope flags(0, 0);
  fw::TFile file;
  file.Specify(library);
  if (!CheckDocumentHeader(&file, true)) return;
  if (OldFormatFlag) {
    ShowMessage(kOlderLibraryMessage);
    return;
  }
  ClearReadingFlags();
  ReadSymbolLibraryEntries(document, library);
}

std::string LibraryEntryName(const LibraryIndexEntry& entry) {
  const std::size_t n = std::min<std::size_t>(entry.name[0], 31);
  return std::string(reinterpret_cast<const char*>(entry.name + 1), n);
}

std::vector<LibraryIndexEntry> SortedLibraryEntries(tb::Handle block) {
  std::vector<LibraryIndexEntry> entries;
  if (!block) return entries;
  const std::int32_t n = tb::GetHandleSize(block) / kLibraryEntrySize;
  entries.resize(std::size_t(std::max(n, 0)));
  if (n > 0) std::memcpy(entries.data(), tb::Deref(block), std::size_t(n) * kLibraryEntrySize);
  SortLibraryEntriesByName(entries);
  return entries;
}

std::vector<bool> MarkNewLibraryEntries(const TMainDocument& document, std::int16_t table,
                                        const std::vector<LibraryIndexEntry>& entries) {
  std::vector<bool> marks;
  marks.reserve(entries.size());
  for (const LibraryIndexEntry& e : entries) {
    marks.push_back(!NameInTable(document, table, LibraryEntryName(e)));
  }
  return marks;
}

std::vector<tb::Handle> ReadElementsAtFilePositions(TMainDocument& document,
                                                    const std::filesystem::path& path,
                                                    const std::vector<std::uint32_t>& positions) {
  const std::vector<std::uint8_t> bytes = FileBytes(path);
  ReadingFlagsScope flags(0, 0);
  if (bytes.size() < 12 || bytes.size() > 0x7FFFFFFF ||
      !CheckDocumentHeaderBytes(bytes.data(), std::int64_t(bytes.size()), false)) {
    tb::Failure(tb::kMemFullErr);
  }
  std::vector<tb::Handle> elements(positions.size());
  tb::OnFailure drop([&] {
    for (tb::Handle h : elements) DisposeElement(h);
  });
  // One pass over the file in the order of the positions.
  std::vector<std::size_t> order(positions.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return positions[a] < positions[b]; });
  const std::int32_t length = std::int32_t(bytes.size());
  tb::Handle data = tb::NewHandle(length);
  tb::FailNIL(data);
  std::memcpy(tb::Deref(data), bytes.data(), bytes.size());
  StreamScope scope(0, length, kStreamRead);
  tb::DisposeHandle(StreamAttachHandle(data));
  std::vector<std::uint8_t> skipped;
  std::size_t previous = positions.size();
  for (std::size_t i : order) {
    const std::uint32_t position = positions[i];
    if (previous < positions.size() && positions[previous] == position) {
      // The same element named twice: each member gets its own copy, made
      // as a copy out of the drawing so that a library part stays one.
      tb::Handle copy = elements[previous];
      const std::uint8_t copyOut = CopyOutFlag;
      CopyOutFlag = 1;
      tb::ScopeExit restore([&] { CopyOutFlag = copyOut; });
      ToolOfElement(copy)->DuplicateElement(&copy);
      elements[i] = copy;
      continue;
    }
    previous = i;
    const std::int32_t at = StreamGetPosition(kReadStream);
    // A position inside an element already read, or outside the file,
    // names no element.
    if (position < 12 || position >= bytes.size() || std::int64_t(position) < at) {
      tb::Failure(tb::kMemFullErr);
    }
    std::int32_t gap = std::int32_t(position) - at;
    if (gap > 0) {
      skipped.resize(std::size_t(gap));
      StreamReadBytes(kReadStream, gap, skipped.data());
    }
    document.toolHandler->ReadElement(kReadStream, &elements[i]);
    if (!elements[i]) tb::Failure(tb::kMemFullErr);
  }
  drop.Disarm();
  return elements;
}

tb::Handle ReadElementAtFilePosition(TMainDocument& document, const std::filesystem::path& path,
                                     std::uint32_t position) {
  return ReadElementsAtFilePositions(document, path, {position}).front();
}

bool AddLibraryEntryToTable(LibraryDialogState& state, std::int32_t index) {
  if (index < 0 || std::size_t(index) >= state.entries.size() || !state.isNew[std::size_t(index)]) {
    return false;
  }
  TMainDocument& d = *state.document;
  const LibraryIndexEntry& entry = state.entries[std::size_t(index)];
  tb::Handle definition = ReadElementAtFilePosition(d, state.library, entry.position);
  tb::OnFailure drop([&] { DisposeElement(definition); });
  if (entry.list != 7) MirrorElementsBetweenAxes(d, definition, entry.list);
  AddNamedEntry(d, definition, state.table, state.library, ModificationDate(state.library), false);
  drop.Disarm();
  d.SetDefinitionMarker(definition, state.table);
  state.added.push_back(definition.id);
  state.isNew[std::size_t(index)] = false;
  return true;
}

void ReadSymbolLibraryEntries(TMainDocument& document, const std::filesystem::path& library) {
  const bool mode1 = document.IsDrafting2D();
  tb::Handle block = LoadLibraryList(library, mode1 ? 3 : 4);
  tb::ScopeExit freeBlock([&] { tb::DisposeHandle(block); });
  LibraryDialogState state;
  state.document = &document;
  state.library = library;
  state.table = mode1 ? 2 : 3;
  state.entries = SortedLibraryEntries(block);
  if (state.entries.empty()) {
    ShowMessage(kEmptyLibraryMessage);
    return;
  }
  const std::uint32_t before2 = document.symbolCount2D;
  const std::uint32_t before3 = document.symbolCount3D;
  // The library's tables go into the scratch document, which the preview
  // draws with; they are emptied again whatever the dialog's answer.
  tb::Handle attributes = LoadBlockByTypeAndId(library, kBlockHASN, 1);
  tb::ScopeExit freeAttributes([&] { tb::DisposeHandle(attributes); });
  TMainDocument* scratch = ScratchDrawingDocument();
  tb::ScopeExit clearScratch([&] {
    if (scratch) ClearUserAttributeEntries(*scratch);
  });
  if (scratch && attributes) {
    tb::Handle copy = attributes;
    if (tb::HandToHand(&copy) != tb::kNoErr) tb::Failure(tb::kMemFullErr);
    StreamScope scope(0, 0, kStreamRead, false);
    StreamAttachHandle(copy);
    ReadAttributeTables(*scratch, 0, false);
  }
  state.isNew = MarkNewLibraryEntries(document, state.table, state.entries);
  bool confirmed = false;
  const auto firstNew = std::find(state.isNew.begin(), state.isNew.end(), true);
  if (firstNew != state.isNew.end()) {
    state.selected = std::int32_t(firstNew - state.isNew.begin());
    confirmed = gDialogRunner && gDialogRunner(state);
  }
  if (document.symbolCount2D == before2 && document.symbolCount3D == before3) return;
  if (!confirmed) {
    DropAddedEntries(document, state.added);
    return;
  }
  if (scratch) ClearUserAttributeEntries(*scratch);
  // A symbol taken in one dimension brings its namesake of the other.
  const std::int16_t other = state.table == 2 ? 3 : 2;
  tb::Handle otherBlock = LoadLibraryList(library, mode1 ? 4 : 3);
  tb::ScopeExit freeOther([&] { tb::DisposeHandle(otherBlock); });
  LibraryDialogState namesakes;
  namesakes.document = &document;
  namesakes.library = library;
  namesakes.table = other;
  // Only the first entry of a name counts: a library that lists a name
  // twice gives the other table one symbol of that name, not two.
  for (const LibraryIndexEntry& e : SortedLibraryEntries(otherBlock)) {
    const std::string name = LibraryEntryName(e);
    const bool queued =
        std::any_of(namesakes.entries.begin(), namesakes.entries.end(),
                    [&](const LibraryIndexEntry& q) {
                      return CompareEntryNames(LibraryEntryName(q), name) == 0;
                    });
    if (!queued && NameInTable(document, state.table, name) && !NameInTable(document, other, name)) {
      namesakes.entries.push_back(e);
      namesakes.isNew.push_back(true);
    }
  }
  for (std::size_t i = 0; i < namesakes.entries.size(); ++i) {
    AddLibraryEntryToTable(namesakes, std::int32_t(i));
  }
  // The new definitions of both tables take the library's attribute
  // entries.
  std::vector<tb::Handle> added;
  for (std::uint32_t id : state.added) added.emplace_back(id);
  for (std::uint32_t id : namesakes.added) added.emplace_back(id);
  HandOverAttributeTables(document, attributes, added);
  // The palette's library list follows through its refresh mark.
  ++DocumentRefreshMarks().palettes;
  document.SetChangeCount(document.GetChangeCount() + 1);
}

// ---- Drawings read as sources --------------------------------------------------------

XRefElementBuilder SetXRefElementBuilder(XRefElementBuilder builder) {
  return std::exchange(gXRefBuilder, builder);
}


tb::Handle ReadDocumentAsSource(TMainDocument& d, const std::filesystem::path& source,
                                std::uint32_t blockType, std::int16_t blockId,
                                std::string_view blockName) {
  ReadingFlagsScope flags(0, 0);
  fw::TFile file;
  file.Specify(source);
  if (!CheckDocumentHeader(&file, true)) return tb::kNoHandle;
  if (OldFormatFlag) {
    ShowMessage(kOlderSourceMessage);
    return tb::kNoHandle;
  }
  ClearReadingFlags();
  tb::Handle block = blockName.empty() ? LoadBlockByTypeAndId(source, blockType, blockId)
                                       : LoadBlockByTypeAndName(source, blockType, blockName);
  tb::ScopeExit freeBlock([&] { tb::DisposeHandle(block); });
  ViewListBlockHeader header;
  std::int32_t count = 0;
  if (block && tb::GetHandleSize(block) >= kViewBlockHeaderSize) {
    std::memcpy(&header, tb::Deref(block), kViewBlockHeaderSize);
    // Only the references the block holds are read.
    const std::int32_t held = (tb::GetHandleSize(block) - kViewBlockHeaderSize) / 4;
    const std::int32_t stored = header.count;
    count = std::clamp(stored, 0, held);
  }
  if (count <= 0) {
    if (!blockName.empty() || !block) {
      ShowMessage(kMissingSourceBlockMessage,
                  blockName.empty() ? std::string_view("The view") : blockName);
    } else {
      ShowMessage(header.listKind == 1 ? kEmpty2DViewMessage : kEmpty3DViewMessage);
    }
    return tb::kNoHandle;
  }
  TToolHandler& tools = *d.toolHandler;
  const double scale = d.layout ? d.layout->drawingScale : 1.0;
  tb::ScopeExit restoreScale([&] {
    if (d.layout) d.layout->drawingScale = scale;
  });
  if (d.layout) d.layout->drawingScale = header.drawingScale;
  std::vector<std::uint32_t> positions(std::size_t(count), 0);
  std::memcpy(positions.data(), tb::Deref(block) + kViewBlockHeaderSize, positions.size() * 4);
  // The kind's post-read step runs inside the element reader.
  std::vector<tb::Handle> members = ReadElementsAtFilePositions(d, source, positions);
  tb::Handle group;
  {
    tb::OnFailure dropMembers([&] {
      for (tb::Handle& m : members) DisposeElement(m);
    });
    group = tools.NewGroupOfElements(members, std::int16_t(header.listKind + 1));
  }
  tb::OnFailure dropGroup([&] { DisposeElement(group); });
  TTool* groupTool = ToolOfElement(group);
  groupTool->ComputeElementBounds(group);
  groupTool->ProjectBoundsTo2D(group);
  if (d.layout) d.layout->drawingScale = scale;

  XRefBuildRequest request;
  request.group = group;
  std::memcpy(&request.bounds2D, header.bounds2D, sizeof header.bounds2D);
  std::memcpy(request.referencePoint, header.referencePoint, sizeof header.referencePoint);
  request.scale = header.drawingScale;
  request.source = source;
  request.modificationDate = ModificationDate(source);
  request.blockType = blockType;
  request.listNumber = header.listNumber;
  request.listKind = header.listKind;
  // The reference kind installs the builder; without it (a document built
  // without the tools) the source's group stands for the reference.
  tb::Handle element = gXRefBuilder ? gXRefBuilder(d, request) : group;
  dropGroup.Disarm();
  if (!element) return tb::kNoHandle;
  TTool* tool = ToolOfElement(element);
  const std::size_t n = std::min<std::size_t>(header.name[0], 31);
  tool->SetElementName(
      element, tb::Str255(std::string_view(reinterpret_cast<const char*>(header.name + 1), n)));
  tool->ComputeElementBounds(element);
  tool->ProjectBoundsTo2D(element);
  tool->SetSelected(element, 1);
  return element;
}

// ---- Helpers around the tables and the references ------------------------------------

bool NamedEntriesAnyMatch(const TMainDocument& d, NamedEntryTest test, void* data) {
  for (std::int16_t table : {2, 3}) {
    for (std::uint32_t i = 0; i < NamedEntryCount(d, table); ++i) {
      if (test(tb::Handle(NamedEntry(d, table, i).definition), data)) return true;
    }
  }
  return false;
}

void SetXRefDisplay(TMainDocument& d, std::int16_t value) {
  if (value == d.xrefDisplay) return;
  d.xrefDisplay = value;
  TLayerHandler* space = d.currentSpace;
  if (!space || !space->list2D) return;
  UpdateArea area;
  UpdateAreaInitForView(area, space->ViewIndex());
  TLayerG& list = *space->list2D;
  list.ObjectListBeginIteration();
  tb::Handle h;
  while (list.ObjectListNextVisible(&h)) {
    TTool* tool = ToolOfElement(h);
    if (tool && (tool->IsXRef() || tool->IsSubscriber())) UpdateAreaAddElement(area, h);
  }
  if (!UpdateAreaIsEmpty(area)) space->InvalidateArea(area);
}

namespace {

// Walks the current space's external references: 2D list then 3D list,
// only the lists that are active.
template <class Visit>
void WalkXRefs(TMainDocument& d, Visit visit) {
  TLayerHandler* space = d.currentSpace;
  if (!space) return;
  for (TLayerG* list : {space->list2D, space->list3D}) {
    if (!list || !list->active) continue;
    list->ObjectListBeginIteration();
    tb::Handle h;
    while (list->ObjectListNextXRef(&h)) {
      if (!visit(h)) return;
    }
  }
}

}  // namespace

tb::Handle NthElementInCurrentSpace(TMainDocument& d, std::int32_t n, std::int16_t* space) {
  if (space) *space = d.layout ? d.layout->currentSpace : 1;
  if (n < 1) return tb::kNoHandle;
  tb::Handle found;
  std::int32_t seen = 0;
  WalkXRefs(d, [&](tb::Handle h) {
    if (++seen == n) {
      found = h;
      return false;
    }
    return true;
  });
  return found;
}

std::int32_t CountMatchingElements(TMainDocument& d) {
  std::int32_t count = 0;
  WalkXRefs(d, [&](tb::Handle) {
    ++count;
    return true;
  });
  return count;
}

namespace {
XRefWindowOpener gXRefWindowOpener = nullptr;
}  // namespace

XRefWindowOpener SetXRefWindowOpener(XRefWindowOpener opener) {
  return std::exchange(gXRefWindowOpener, opener);
}

void ShowXRefSubscriberWindow(TMainDocument& d) {
  DocumentRefreshMarks().subscriberList = true;
  if (gXRefWindowOpener) gXRefWindowOpener(d);
}
