// The toolkit's operations as the exchange calls them: start and shut-down
// from "adinit.dat", the last error, progress hooks, loading and saving,
// the table cursors and look-ups by handle, the defaults of new records, the
// adds, block replacement and deletion, entity lists, handles, layer states,
// arc bulges, the extended-data and chunk-list helpers and the code pages.
//
// One toolkit run at a time, on the program's one thread: `DwgKitInit` starts
// it, `DwgKitShutdown` ends it. Every operation that can fail answers false or
// null and leaves its error number and text for `DwgKitLastError` and
// `DwgKitErrorText`; nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/cadkit/drawing.h"

namespace cad {

// Error numbers of the toolkit.
enum KitError : std::int16_t {
  kKitNoError = 0,
  kKitFileNotFound = 1,
  kKitNotDrawingFile = 2,
  kKitVersionNotSupported = 3,
  kKitDamagedFile = 4,
  kKitNoMemory = 5,
  kKitCannotWrite = 6,
  kKitDuplicateName = 7,
  kKitNoSuchRecord = 8,
  kKitBadInitFile = 9,
  kKitNotStarted = 10,
  kKitBadArgument = 11,
  kKitUserAbort = 32000,
};

// --- start, shut-down, errors, progress -----------------------------------

// Reads and checks "adinit.dat" (its version line, code-page table and
// defaults). A missing or malformed file answers false with
// kKitFileNotFound or kKitBadInitFile (naming its line).
bool DwgKitInit(const std::string& initPath);
void DwgKitShutdown();
bool DwgKitStarted();

std::int16_t DwgKitLastError();
// The message of an error number; for the last error it carries the detail
// (the line or byte offset of a damaged file, the file name).
std::string DwgKitErrorText(std::int16_t error);
void DwgKitSetError(std::int16_t error, std::string detail = {});

// Progress hooks: start and end of a load, and the step hook of the DXF and
// DWG readers, which get positions 0 to 100.
struct KitHooks {
  std::function<void()> start, end;
  std::function<void(std::int32_t)> dxfStep, dwgStep;
};
void DwgKitSetHooks(KitHooks hooks);
// The reader set-up: A makes the DXF reader ready, B the DWG reader; the load
// flag set makes loads read the entities as well as the tables.
void DwgKitSetupReaderA();
void DwgKitSetupReaderB();
void DwgKitSetLoadFlag(bool loadEntities);

// --- drawings ---------------------------------------------------------------

// Loads a DXF file (ASCII or binary, R12 to AC1032, or without header and
// tables). Null on failure with the error set. `tablesOnly` 0 reads it all.
std::unique_ptr<Drawing> DwgLoadFile(const std::string& path, std::int16_t a = 1,
                                     std::int16_t b = 1);
// Loads from memory (what DwgLoadFile does after reading the file).
std::unique_ptr<Drawing> DwgLoadMemory(std::string_view bytes);
// A new drawing with the defaults of "adinit.dat": the tables' standard
// records, model and paper space, the root dictionary.
// Its records take handles from `firstHandle` on (a reader keeps the
// handles below it for the file's own).
std::unique_ptr<Drawing> DwgNewDrawing(std::int16_t versionCode, Handle firstHandle = 1);
void DwgFreeDrawing(std::unique_ptr<Drawing>& drawing);

enum SaveFileType : std::int16_t { kSaveDwg = 0, kSaveDxf = 1, kSaveBinaryDxf = 2 };
// Writes the drawing. Of the options after the version (0, 6, 1, 1 from
// the export) the second is the number of decimals of the reals of an ASCII
// file (0 to 16); the others are kept for the callers' sake. The file is
// written beside the target and renamed over it, so a failed write leaves
// an existing file as it was.
bool DwgSaveFile(Drawing& drawing, const std::string& path, std::int16_t fileType,
                 std::int16_t versionCode, std::int16_t o1 = 0, std::int16_t decimals = 6,
                 std::int16_t o3 = 1, std::int16_t o4 = 1);
// Writes into memory (what DwgSaveFile writes to the file).
bool DwgSaveMemory(Drawing& drawing, std::int16_t fileType, std::int16_t versionCode,
                   std::string& out, std::int16_t decimals = 6);

// What the last successful save left out: entities that the version written
// has no form for (an R12 file has no ELLIPSE, SPLINE, MTEXT, LEADER, MLINE,
// HATCH) or that were kept only as read, counted, with their kinds'
// names in the order met, each once.
struct SaveLosses {
  std::size_t count = 0;
  std::vector<std::string> kinds;
};
SaveLosses DwgLastSaveLosses();

HeaderVars& DwgHeaderVars(Drawing& d);

// --- tables -----------------------------------------------------------------

bool DwgLinetypeRewind(Drawing& d);
bool DwgLinetypeNext(Drawing& d, LineTypeRecord& out);
bool DwgLayerRewind(Drawing& d);
bool DwgLayerNext(Drawing& d, LayerRecord& out);
bool DwgTextStyleRewind(Drawing& d);
bool DwgTextStyleNext(Drawing& d, TextStyleRecord& out);
bool DwgDimStyleRewind(Drawing& d);
bool DwgDimStyleNext(Drawing& d, DimStyleRecord& out);
bool DwgAppIdRewind(Drawing& d);
bool DwgAppIdNext(Drawing& d, AppIdRecord& out);
bool DwgBlockRewind(Drawing& d);
// Block records after model and paper space, in table order.
bool DwgBlockNext(Drawing& d, BlockRecord& out);
// All block records, model and paper space included.
std::int32_t DwgBlockCount(const Drawing& d);

bool DwgTextStyleByHandle(Drawing& d, Handle h, TextStyleRecord& out);
bool DwgDimStyleByHandle(Drawing& d, Handle h, DimStyleRecord& out);
bool DwgBlockByHandle(Drawing& d, Handle h, BlockRecord& out);
bool DwgLayerByHandle(Drawing& d, Handle h, LayerRecord& out);
bool DwgLinetypeByHandle(Drawing& d, Handle h, LineTypeRecord& out);
// An MLINESTYLE object by its handle.
bool DwgObjectByHandle(Drawing& d, Handle h, MLineStyleObject& out);
// The handle of the block named so (case-blind), 0 when none.
Handle DwgFindBlockByName(Drawing& d, std::string_view name);

void DwgLinetypeDefaults(Drawing& d, LineTypeRecord& rec);
void DwgLayerDefaults(Drawing& d, LayerRecord& rec);
void DwgTextStyleDefaults(Drawing& d, TextStyleRecord& rec);
void DwgDimStyleDefaults(Drawing& d, DimStyleRecord& rec);
void DwgBlockHeaderDefaults(Drawing& d, BlockRecord& rec);
// Fills the header and data with the defaults of `header.type`.
void DwgEntityDefaults(Drawing& d, EntityHeader& header, EntityBody& data);

// Adds a record with its handle (given one when 0). Refused (false,
// kKitDuplicateName) when a record of the table has the same name ignoring
// case, or (kKitBadArgument) when the name is empty or the handle is taken.
bool DwgAddLinetype(Drawing& d, const LineTypeRecord& rec);
bool DwgAddLayer(Drawing& d, const LayerRecord& rec);
bool DwgAddTextStyle(Drawing& d, const TextStyleRecord& rec);
bool DwgAddDimStyle(Drawing& d, const DimStyleRecord& rec);
bool DwgAddAppId(Drawing& d, const AppIdRecord& rec);
// An anonymous block (flag 1) whose name is taken gets the name followed by
// the first number that makes it unique ("*OBDR1", "*OBDR2", ...).
bool DwgAddBlock(Drawing& d, const BlockRecord& rec);
// Replaces the block record with the same handle (its name and flags, its
// entity list when `rec` brings one); refuses a name another block has.
bool DwgReplaceBlock(Drawing& d, const BlockRecord& rec);

// The drawing's block names (ASCII letters upper-cased), each with the
// handles of the blocks holding it, in the blocks' order. A caller that
// renames many blocks makes it once, so that whether a name is taken is
// answered without a search through every block; renames through the
// DwgReplaceBlock below keep it in step, a rename made otherwise is the
// caller's to note with `Renamed`.
class BlockNames {
 public:
  explicit BlockNames(const Drawing& d);
  // True when a block whose handle is not `except` holds the name.
  bool TakenByOther(std::string_view name, Handle except) const;
  // The handle of the first block holding the name, 0 when none: the
  // answer of DwgFindBlockByName.
  Handle Find(std::string_view name) const;
  // The block of handle `h` holds `name` now, after the others of that
  // name (it was added at the end of the blocks).
  void Added(Handle h, std::string_view name);
  // The block of handle `h` no longer holds `name` (it went).
  void Removed(Handle h, std::string_view name);
  // The block of handle `h` no longer holds `was` but `now`.
  void Renamed(Handle h, std::string_view was, std::string_view now);

 private:
  std::unordered_map<std::string, std::vector<Handle>> holders_;
};
// As DwgReplaceBlock, the name checked against `names`, which follows the
// replacement.
bool DwgReplaceBlock(Drawing& d, const BlockRecord& rec, BlockNames& names);
// As DwgAddBlock, the names checked against `names`, which takes the
// added block: a caller that adds many blocks (an export of thousands of
// symbols) makes the map once instead of searching every block each time.
bool DwgAddBlock(Drawing& d, const BlockRecord& rec, BlockNames& names);
// Deletes a block other than model and paper space.
bool DwgDeleteBlock(Drawing& d, Handle h);
// As DwgDeleteBlock; `names` follows.
bool DwgDeleteBlock(Drawing& d, Handle h, BlockNames& names);

Handle DwgNextHandle(Drawing& d);
// The handle of paper space (0) or model space (1), 0 when missing.
Handle DwgSpaceBlockHandle(Drawing& d, std::int16_t index);
std::int16_t DwgHatchTypeCode(const Drawing& d);
std::int16_t DwgLwPolylineTypeCode(const Drawing& d);

// Layer state: on, frozen, frozen in new viewports, locked.
bool DwgLayerState(Drawing& d, Handle layer, bool& on, bool& frozen, bool& frozenNew, bool& locked);
bool DwgSetLayerState(Drawing& d, Handle layer, bool on, bool frozen, bool frozenNew, bool locked);

// --- entity lists -----------------------------------------------------------

// A cursor over one block's entities.
struct EntityList {
  Handle block = 0;
  std::size_t position = 0;
  // Where the block stood in the drawing's list at the last step: checked
  // against the handle before use, so a walk does not look its block up
  // again at every entity.
  std::size_t where = static_cast<std::size_t>(-1);
};
bool DwgBlockEntityList(Drawing& d, Handle block, EntityList& out);
// Reads the next entity of the list; false at its end.
bool DwgEntityListNext(Drawing& d, EntityList& list, EntityHeader& header, EntityBody& data);
// The entity the next DwgEntityListNext reads, where the block holds it;
// null when that is the block's BLOCK or ENDBLK, past the end, or the block
// is gone. For a walk that reads ahead; valid while the block is unchanged.
const Entity* DwgEntityListPeek(Drawing& d, EntityList& list);
// Asks for the entity's first lines (its header and the start of its data)
// to be brought into the cache, ahead of a read that will want them.
inline void PrefetchEntity(const Entity* e) {
  const auto* first = reinterpret_cast<const char*>(e);
  for (std::size_t line = 0; e && line < sizeof(Entity) && line < 512; line += 64)
    __builtin_prefetch(first + line);
}
// Appends an entity; BLOCK and ENDBLK set the block's base point and end
// handle instead of joining the list. False when the block is gone.
bool DwgEntityListAppend(Drawing& d, EntityList& list, const EntityHeader& header,
                         const EntityBody& data);

// --- geometry, chunks, handles as bytes -------------------------------------

// The bulge of the arc from start to end about the centre: the tangent of a
// quarter of the included angle, positive counter-clockwise.
void DwgArcBulge(Point2 start, Point2 end, Point2 centre, double& bulge);

ChunkList DwgChunkListNew();
ChunkWriter DwgChunkWriterOpen(ChunkList& list);
void DwgChunkWrite2(ChunkWriter& w, std::int16_t v);
void DwgChunkWrite4(ChunkWriter& w, std::int32_t v);
void DwgChunkWrite8(ChunkWriter& w, double v);
void DwgChunkWrite16(ChunkWriter& w, Point2 p);
void DwgChunkWriterClose(ChunkWriter& w);

// The bytes of hexadecimal text; false for an odd length or a character
// that is not a hexadecimal digit.
bool DwgHexToBytes(std::string_view hex, std::uint8_t* out, std::size_t capacity,
                   std::size_t& count);

// --- code pages -------------------------------------------------------------

// The index of a code page by its DWG name ("ansi_1252", case-blind), -1
// when the table of "adinit.dat" lacks it.
std::int16_t DwgCodePageIndex(std::string_view name);
// The Unicode code point of one character of the page (one byte, or two for
// the lead bytes of 932, 936, 949 and 950). False when it has none.
bool DwgCodePageCharToCode(std::int16_t page, std::string_view ch, std::uint32_t& code);
// The bytes of a code point in the page; false when the page has no form.
bool DwgCodeToCodePageChar(std::int16_t page, std::uint32_t code, std::string& out);
// Converts a whole string between the page and UTF-8; characters without a
// form become "\U+" and four hexadecimal digits (from UTF-8), and "\U+XXXX"
// sequences become their characters (to UTF-8).
std::string DwgCodePageToUtf8(std::int16_t page, std::string_view text);
std::string DwgUtf8ToCodePage(std::int16_t page, std::string_view text);

}  // namespace cad
