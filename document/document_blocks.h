// The tail of a drawing file: the tagged blocks a document writes after its
// sections and the block directory that lets other code fetch one block from
// a file without reading the drawing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "platform/memory/memory.h"
#include "platform/text/pstring.h"

class TLayerG;
class TMainDocument;
namespace fw {
class TFile;
}

inline constexpr std::uint32_t kBlockLIBL = 0x4C49424C;  // 'LIBL'
inline constexpr std::uint32_t kBlockHASN = 0x4841534E;  // 'HASN'
inline constexpr std::uint32_t kBlockXR2D = 0x58523244;  // 'XR2D'
inline constexpr std::uint32_t kBlockVIEL = 0x5649454C;  // 'VIEL'
inline constexpr std::uint32_t kBlockLGIR = 0x4C474952;  // 'LGIR'
inline constexpr std::uint32_t kBlockPRNT = 0x50524E54;  // 'PRNT'
inline constexpr std::uint32_t kBlockPICT = 0x50494354;  // 'PICT'
// The name of the element the next sweep takes as its section (a length
// byte and up to 31 characters); written only when a section is named.
inline constexpr std::uint32_t kBlockSWSN = 0x5357534E;  // 'SWSN'

inline constexpr std::int32_t kDirectoryEntrySize = 74;
inline constexpr std::int32_t kDirectoryStartSize = 600;
inline constexpr std::int32_t kLibraryEntrySize = 44;
inline constexpr std::int32_t kViewBlockHeaderSize = 198;
inline constexpr std::int32_t kPrintSettingsSize = 256;
inline constexpr std::uint32_t kViewBlockVersion = 0x56523031;

#pragma pack(push, 1)

struct BlockDirectoryEntry {
  std::uint32_t type = 0;
  std::int16_t id = 0;
  std::uint32_t offset = 0;  // of the block's type field
  std::uint8_t name[64] = {};
};
static_assert(sizeof(BlockDirectoryEntry) == kDirectoryEntrySize);

struct LibraryIndexEntry {
  std::uint8_t name[32] = {};
  std::uint32_t position = 0;
  std::int16_t kind = 0;
  std::int16_t list = 0;
  std::uint32_t reserved = 0;
};
static_assert(sizeof(LibraryIndexEntry) == kLibraryEntrySize);

struct ViewListBlockHeader {
  std::uint32_t version = kViewBlockVersion;
  std::uint32_t kind = 0;
  std::uint32_t listKind = 0;
  std::uint8_t name[64] = {};
  double bounds2D[4] = {};
  double box3D[6] = {};
  double referencePoint[3] = {};
  std::int16_t listNumber = 0;
  double drawingScale = 1.0;
  std::int32_t count = 0;
  std::int32_t reserved = 0;
};
static_assert(sizeof(ViewListBlockHeader) == kViewBlockHeaderSize);
static_assert(offsetof(ViewListBlockHeader, bounds2D) == 76);
static_assert(offsetof(ViewListBlockHeader, box3D) == 108);
static_assert(offsetof(ViewListBlockHeader, referencePoint) == 156);
static_assert(offsetof(ViewListBlockHeader, listNumber) == 180);
static_assert(offsetof(ViewListBlockHeader, drawingScale) == 182);
static_assert(offsetof(ViewListBlockHeader, count) == 190);

#pragma pack(pop)

// ---- Writing ------------------------------------------------------------------
// Writes every block of the document and the directory (file 0: counting).
void WriteDocumentBlocks(TMainDocument& document, std::int16_t file);
// Adds a directory entry at the current position and writes the block.
void WriteTaggedBlock(std::int16_t file, tb::Handle data, std::uint32_t type, std::int16_t id,
                      tb::Handle& directory, std::string_view name = {});
// Writes the directory and notes its offset in the document.
void WriteBlockDirectory(TMainDocument* document, std::int16_t file, tb::Handle directory);
// Grows the directory by ten entries whenever the next would not fit.
void EnsureDirectoryCapacity(tb::Handle directory);
std::int32_t DirectoryCount(tb::Handle directory);
BlockDirectoryEntry DirectoryEntry(tb::Handle directory, std::int32_t index);

// ---- Reading ------------------------------------------------------------------
// Reads the directory of the file at `path`. 0 when read, -1 for a file
// that is not a current-variant drawing (with the header check), else the
// file system's code. The directory's entries are in native order.
std::int16_t ReadBlockDirectory(const std::filesystem::path& path, tb::Handle* directory,
                                bool checkHeader);
// The same over the bytes of a whole file already in memory.
std::int16_t ReadBlockDirectoryFromBytes(const std::uint8_t* bytes, std::int64_t size,
                                         tb::Handle* directory);
// Id of the last entry of the type whose name matches, ignoring case; 0.
std::int16_t FindBlockByTypeAndName(tb::Handle directory, std::uint32_t type,
                                    std::string_view name);
std::int32_t CountBlocksOfType(const std::filesystem::path& path, std::uint32_t type);
// Reads the next block from the stream; *data none for length 0.
void ReadTaggedBlock(std::int16_t file, tb::Handle* data, std::uint32_t* type, std::int16_t* id);
// The data of the first entry of that type and id, or none.
// A view-list block ('VIEL' or 'XR2D') of a drawing of the other byte order
// made native: the numbers of its 198-byte fixed part. False, nothing
// flipped, for a record shorter than the fixed part.
bool SwapViewBlock(std::span<std::uint8_t> record);
// SwapViewBlock, then the element references that follow by the count now
// native, as far as the record holds them.
bool SwapViewBlockWithList(std::span<std::uint8_t> record);

tb::Handle LoadBlockByTypeAndId(const std::filesystem::path& path, std::uint32_t type,
                                std::int16_t id);
// The 198-byte fixed part of view-list block `type`/`id` ('VIEL' or 'XR2D')
// of another drawing, made native by the loader; none for any other type
// (the file is not opened), when the drawing holds no such block or it is
// empty. A longer block is cut to the fixed part (the element references
// after it are not wanted); a shorter one is filled out with zeros.
tb::Handle ReadViewBlockFromFile(const std::filesystem::path& path, std::uint32_t type,
                                 std::int16_t id);
// The data of the last entry of that type whose name matches, or none.
tb::Handle LoadBlockByTypeAndName(const std::filesystem::path& path, std::uint32_t type,
                                  std::string_view name);
// Restores the blocks the document keeps ('HASN' 1 and 2, 'PRNT', 'SWSN').
// A drawing without a 'SWSN' block (one saved before it existed) names no
// sweep section.
void ReadDocumentBlocks(TMainDocument& document, std::int32_t count);

// The attribute block goes through the document's attribute tables, which
// live in a layer above: their unit installs the writer (the block's bytes,
// or none when the document has no tables) and the reader (true when it
// took the block). Without them the block is kept as read.
struct AttributeBlockProcs {
  tb::Handle (*write)(TMainDocument& document);
  bool (*read)(TMainDocument& document, tb::Handle block);
};
void SetAttributeBlockProcs(const AttributeBlockProcs* procs);
void ReadAttributeTablesBlock(TMainDocument& document, tb::Handle block);
// The bytes of the document's tables through the installed writer; none
// without a writer or tables.
tb::Handle WriteAttributeTablesBlock(TMainDocument& document);

// ---- Around a save ------------------------------------------------------------
void PrepareAttributeTablesBlock(TMainDocument& document);
// The view-list blocks, the library-index lists and the reference blocks,
// from one walk over each list. The library-index lists get room for the
// group elements of the six 2D lists and of the 3D list, their counts set
// back to 0 (the writer fills them).
void BuildListBlocks(TMainDocument& document);
// Where the writer notes the file positions of the elements of `list` by
// slot, while a view-list block that shows it waits for them; none else.
std::vector<std::int32_t>* WrittenPositionsOf(TMainDocument& document, const TLayerG& list);
void TranslateXRefBlockElements(TMainDocument& document);
void TranslateViewListElements(TMainDocument& document);
// Both, reference blocks first, unless they have been turned since the
// blocks were built; the elements' file positions must be set.
void TranslateBlockElements(TMainDocument& document);
void FreeViewListBlocks(TMainDocument& document);
void FreeLibraryIndexLists(TMainDocument& document);
void FreeXRefBlocks(TMainDocument& document);
void FreeAttributeTablesBlock(TMainDocument& document);
// Enters a group element into its library-index list while it is written.
void NoteLibraryIndexEntry(TMainDocument& document, tb::Handle element, std::int16_t list,
                           std::uint32_t position);
// "drawing - Drawing - Space n" for lists 1..6, "drawing - Model" for 7.
void ViewListName(const TMainDocument& document, std::int16_t list, std::uint8_t out[64]);
