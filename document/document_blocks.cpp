#include "document/document_blocks.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/geometry_numerics.h"
#include "core/layout.h"
#include "core/layout_records.h"
#include "core/menu_item_text.h"
#include "core/progress.h"
#include "core/reading_flags.h"
#include "core/real_rects.h"
#include "core/stream_stack.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/native_file.h"
#include "document/stream_fields.h"
#include "document/update_area.h"
#include "document/xref_record.h"
#include "platform/failures/failures.h"
#include "platform/failures/last_errors.h"
#include "platform/files/resource_forks.h"
#include "platform/framework/menu_command_state.h"
#include "platform/resources/resource_manager.h"
#include "platform/resources/resource_strings.h"
#include "platform/text/byte_order.h"

namespace sf = stream_fields;

namespace {

constexpr std::int32_t kDirectoryHeader = 8;  // reserved word and count

void Flip2(std::uint8_t* p) { std::swap(p[0], p[1]); }
void Flip4(std::uint8_t* p) {
  std::swap(p[0], p[3]);
  std::swap(p[1], p[2]);
}
void Flip8(std::uint8_t* p) {
  for (int i = 0; i < 4; ++i) std::swap(p[i], p[7 - i]);
}

std::uint8_t* BlockBytes(tb::Handle h) { return reinterpret_cast<std::uint8_t*>(tb::Deref(h)); }

// A length-prefixed text of at most `most` characters into a field.
void PutName(std::uint8_t* field, std::size_t fieldSize, std::string_view name, std::size_t most) {
  std::memset(field, 0, fieldSize);
  const std::size_t n = std::min({name.size(), most, fieldSize - 1});
  field[0] = static_cast<std::uint8_t>(n);
  if (n) std::memcpy(field + 1, name.data(), n);
}

std::string NameOf(const std::uint8_t* field, std::size_t most) {
  const std::size_t n = std::min<std::size_t>(field[0], most);
  return std::string(reinterpret_cast<const char*>(field + 1), n);
}

// Letter case ignored (ASCII and the Mac Roman letters keep their
// diacritics: only A..Z fold).
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    if (ca == cb) continue;
    if (ca < 128 && cb < 128 && std::tolower(ca) == std::tolower(cb)) continue;
    return false;
  }
  return true;
}

std::uint32_t Load32(const std::uint8_t* p, bool flip) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return flip ? tb::ReverseFourBytes(v) : v;
}

// Flips the data of a block that other code fetches from a file.
void FlipLibraryEntries(tb::Handle data) {
  const std::int32_t n = tb::GetHandleSize(data) / kLibraryEntrySize;
  for (std::int32_t i = 0; i < n; ++i) {
    std::uint8_t* e = BlockBytes(data) + std::size_t(i) * kLibraryEntrySize;
    Flip4(e + 32);
    Flip2(e + 36);
    Flip2(e + 38);
    Flip4(e + 40);
  }
}

// The whole file at `path`; empty with the code when it cannot be read.
std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path, std::int16_t* code) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *code = tb::kFnfErr;
    return {};
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  *code = 0;
  return bytes;
}

// A directory entry of a file's bytes, chosen by `pick`; the data read from
// the file at its offset, or none.
template <class Pick>
tb::Handle LoadBlock(const std::filesystem::path& path, std::uint32_t type, Pick pick) {
  std::int16_t code = 0;
  const std::vector<std::uint8_t> bytes = ReadWholeFile(path, &code);
  if (code || bytes.size() < 12) return tb::kNoHandle;
  const HeaderKind kind = ClassifyDocumentTag(bytes.data());
  if (kind != HeaderKind::kCurrent && kind != HeaderKind::kOtherByteOrder) return tb::kNoHandle;
  const bool flip = kind == HeaderKind::kOtherByteOrder;
  tb::Handle directory;
  if (ReadBlockDirectoryFromBytes(bytes.data(), std::int64_t(bytes.size()), &directory) != 0) {
    return tb::kNoHandle;
  }
  tb::ScopeExit freeDirectory([&] { tb::DisposeHandle(directory); });
  const std::int32_t index = pick(directory);
  if (index < 0) return tb::kNoHandle;
  const BlockDirectoryEntry entry = DirectoryEntry(directory, index);
  const std::uint64_t at = std::uint64_t(entry.offset) + 6;
  if (at + 4 > bytes.size()) return tb::kNoHandle;
  const std::uint32_t length = Load32(bytes.data() + at, flip);
  if (length > bytes.size() - at - 4) return tb::kNoHandle;  // longer than the file
  tb::Handle data = tb::NewHandle(std::int32_t(length));
  if (!data) tb::Failure(tb::kMemFullErr);
  if (length) std::memcpy(tb::Deref(data), bytes.data() + at + 4, length);
  if (flip) {
    if (type == kBlockLIBL) FlipLibraryEntries(data);
    if (type == kBlockVIEL || type == kBlockXR2D)
      SwapViewBlockWithList(std::span<std::uint8_t>(BlockBytes(data), std::size_t(length)));
  }
  return data;
}

}  // namespace

// ---- View-list blocks of the other byte order ------------------------------------

bool SwapViewBlock(std::span<std::uint8_t> record) {
  if (record.size() < std::size_t(kViewBlockHeaderSize)) return false;
  std::uint8_t* b = record.data();
  Flip4(b);
  // The kind is a 32-bit code written like the version before it.
  Flip4(b + 4);
  Flip4(b + 8);
  // The 2D bounds, the 3D box and the reference point: 13 reals from 76.
  for (int i = 0; i < 13; ++i) Flip8(b + 76 + 8 * i);
  Flip2(b + 180);
  Flip8(b + 182);
  Flip4(b + 190);
  Flip4(b + 194);
  return true;
}

bool SwapViewBlockWithList(std::span<std::uint8_t> record) {
  if (!SwapViewBlock(record)) return false;
  std::int32_t count;
  std::memcpy(&count, record.data() + 190, 4);
  // Only the references the block holds are flipped.
  const std::int32_t held = std::int32_t((record.size() - std::size_t(kViewBlockHeaderSize)) / 4);
  count = std::clamp(count, 0, held);
  for (std::int32_t i = 0; i < count; ++i) Flip4(record.data() + kViewBlockHeaderSize + 4 * i);
  return true;
}

// ---- The directory ----------------------------------------------------------------

std::int32_t DirectoryCount(tb::Handle directory) {
  if (!directory || tb::GetHandleSize(directory) < kDirectoryHeader) return 0;
  std::int32_t count;
  std::memcpy(&count, BlockBytes(directory) + 4, 4);
  const std::int32_t fits = (tb::GetHandleSize(directory) - kDirectoryHeader) / kDirectoryEntrySize;
  return std::clamp(count, 0, fits);
}

BlockDirectoryEntry DirectoryEntry(tb::Handle directory, std::int32_t index) {
  BlockDirectoryEntry entry;
  std::memcpy(&entry,
              BlockBytes(directory) + kDirectoryHeader + std::size_t(index) * kDirectoryEntrySize,
              sizeof entry);
  return entry;
}

void EnsureDirectoryCapacity(tb::Handle directory) {
  const std::int32_t count = DirectoryCount(directory);
  const std::int32_t needed = (count + 1) * kDirectoryEntrySize + kDirectoryHeader;
  if (needed >= tb::GetHandleSize(directory)) {
    tb::SetHandleSize(directory, needed + 10 * kDirectoryEntrySize);
    if (tb::MemError() != tb::kNoErr) tb::Failure(tb::kMemFullErr);
  }
}

void WriteTaggedBlock(std::int16_t file, tb::Handle data, std::uint32_t type, std::int16_t id,
                      tb::Handle& directory, std::string_view name) {
  EnsureDirectoryCapacity(directory);
  BlockDirectoryEntry entry;
  entry.type = type;
  entry.id = id;
  entry.offset = std::uint32_t(StreamGetPosition(file));
  PutName(entry.name, sizeof entry.name, name, 63);
  std::int32_t count = DirectoryCount(directory);
  std::memcpy(BlockBytes(directory) + kDirectoryHeader + std::size_t(count) * kDirectoryEntrySize,
              &entry, sizeof entry);
  ++count;
  std::memcpy(BlockBytes(directory) + 4, &count, 4);

  const std::uint32_t length = data ? std::uint32_t(tb::GetHandleSize(data)) : 0;
  sf::Write<std::uint32_t>(file, type);
  sf::Write<std::int16_t>(file, id);
  sf::Write<std::uint32_t>(file, length);
  if (length) sf::WriteRaw(file, tb::Deref(data), std::int32_t(length));
}

void WriteBlockDirectory(TMainDocument* document, std::int16_t file, tb::Handle directory) {
  const std::int32_t position = StreamGetPosition(file);
  const std::uint32_t size =
      std::uint32_t(kDirectoryHeader + DirectoryCount(directory) * kDirectoryEntrySize);
  sf::Write<std::uint32_t>(file, size);
  sf::WriteRaw(file, tb::Deref(directory), std::int32_t(size));
  if (document) document->directoryOffset = std::uint32_t(position);
}

void WriteDocumentBlocks(TMainDocument& d, std::int16_t file) {
  tb::Handle directory = tb::NewHandleClear(kDirectoryStartSize);
  if (!directory) tb::Failure(tb::kMemFullErr);
  tb::ScopeExit freeDirectory([&] { tb::DisposeHandle(directory); });

  WriteTaggedBlock(file, d.libraryIndex[0], kBlockLIBL, 3, directory);
  WriteTaggedBlock(file, d.libraryIndex[1], kBlockLIBL, 4, directory);
  WriteTaggedBlock(file, d.attributeTablesBlock, kBlockHASN, 1, directory);
  {
    tb::Handle zooms =
        d.layout && d.layout->zoomMemories ? d.layout->zoomMemories->ToRealsBlock() : tb::kNoHandle;
    tb::ScopeExit freeZooms([&] { tb::DisposeHandle(zooms); });
    WriteTaggedBlock(file, zooms, kBlockHASN, 2, directory);
  }
  for (std::uint32_t i = 0; i < d.xrefBlockCount; ++i) {
    const tb::Handle block(reinterpret_cast<std::uint32_t*>(tb::Deref(d.xrefBlocks))[i]);
    std::string name;
    if (block && tb::GetHandleSize(block) >= kViewBlockHeaderSize)
      name = NameOf(BlockBytes(block) + 12, 63);
    WriteTaggedBlock(file, block, kBlockXR2D, std::int16_t(i + 1), directory, name);
  }
  for (std::int16_t n = 1; n <= 7; ++n) {
    const tb::Handle block = d.viewListBlocks[std::size_t(n - 1)];
    if (!block) continue;
    WriteTaggedBlock(file, block, kBlockVIEL, n, directory, NameOf(BlockBytes(block) + 12, 63));
  }
  if (d.informationRecord) WriteTaggedBlock(file, d.informationRecord, kBlockLGIR, 0, directory);
  if (d.printSettings && tb::GetHandleSize(d.printSettings) > 0) {
    WriteTaggedBlock(file, d.printSettings, kBlockPRNT, 1, directory);
  }
  if (!d.sweepSectionName.Empty()) {
    const std::size_t n = d.sweepSectionName.Length();
    tb::Handle name = tb::NewHandle(std::int32_t(n + 1));
    if (!name) tb::Failure(tb::kMemFullErr);
    tb::ScopeExit freeName([&] { tb::DisposeHandle(name); });
    std::memcpy(tb::Deref(name), d.sweepSectionName.bytes, n + 1);
    WriteTaggedBlock(file, name, kBlockSWSN, 1, directory);
  }
  // The preview is stored as the platform keeps pictures; ours are already
  // in their stored order.
  if (d.previewPicture) WriteTaggedBlock(file, d.previewPicture, kBlockPICT, 0, directory);
  WriteBlockDirectory(&d, file, directory);
}

// ---- Reading --------------------------------------------------------------------

std::int16_t ReadBlockDirectoryFromBytes(const std::uint8_t* bytes, std::int64_t size,
                                         tb::Handle* directory) {
  *directory = tb::kNoHandle;
  if (size < 12) return -1;
  const HeaderKind kind = ClassifyDocumentTag(bytes);
  if (kind != HeaderKind::kCurrent && kind != HeaderKind::kOtherByteOrder) return -1;
  const bool flip = kind == HeaderKind::kOtherByteOrder;
  const std::uint32_t offset = Load32(bytes + 8, flip);
  if (std::uint64_t(offset) + 4 > std::uint64_t(size)) return tb::kEofErr;
  std::uint32_t s = Load32(bytes + offset, flip);
  // Checked against the file before anything is allocated.
  if (std::uint64_t(s) > std::uint64_t(size) - offset - 4) return tb::kEofErr;
  tb::Handle block = tb::NewHandleClear(std::int32_t(std::max<std::uint32_t>(s, 8)));
  if (!block) return tb::kMemFullErr;
  std::memcpy(tb::Deref(block), bytes + offset + 4, s);
  if (s < std::uint32_t(kDirectoryHeader)) std::memset(tb::Deref(block), 0, 8);
  std::uint8_t* b = BlockBytes(block);
  if (flip) {
    Flip4(b);
    Flip4(b + 4);
  }
  const std::int32_t count = DirectoryCount(block);
  for (std::int32_t i = 0; i < count && flip; ++i) {
    std::uint8_t* e = b + kDirectoryHeader + std::size_t(i) * kDirectoryEntrySize;
    Flip4(e);
    Flip2(e + 4);
    Flip4(e + 6);
  }
  std::memcpy(b + 4, &count, 4);
  *directory = block;
  return 0;
}

std::int16_t ReadBlockDirectory(const std::filesystem::path& path, tb::Handle* directory,
                                bool checkHeader) {
  *directory = tb::kNoHandle;
  std::int16_t code = 0;
  const std::vector<std::uint8_t> bytes = ReadWholeFile(path, &code);
  if (code) return code;
  if (checkHeader && !CheckDocumentHeaderBytes(bytes.data(), std::int64_t(bytes.size()), false)) {
    return -1;
  }
  if (checkHeader && OldFormatFlag) {
    ClearReadingFlags();
    return -1;
  }
  ClearReadingFlags();
  return ReadBlockDirectoryFromBytes(bytes.data(), std::int64_t(bytes.size()), directory);
}

std::int16_t FindBlockByTypeAndName(tb::Handle directory, std::uint32_t type,
                                    std::string_view name) {
  std::int16_t found = 0;
  const std::int32_t count = DirectoryCount(directory);
  for (std::int32_t i = 0; i < count; ++i) {
    const BlockDirectoryEntry e = DirectoryEntry(directory, i);
    if (e.type == type && SameNameIgnoringCase(NameOf(e.name, 63), name)) found = e.id;
  }
  return found;
}

std::int32_t CountBlocksOfType(const std::filesystem::path& path, std::uint32_t type) {
  tb::Handle directory;
  if (ReadBlockDirectory(path, &directory, false) != 0) return 0;
  std::int32_t n = 0;
  const std::int32_t count = DirectoryCount(directory);
  for (std::int32_t i = 0; i < count; ++i) n += DirectoryEntry(directory, i).type == type;
  tb::DisposeHandle(directory);
  return n;
}

namespace {

// True when the file's data starts with the tag of the older variant (from
// inside a MacBinary file too).
bool IsOlderVariantFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  if (const auto forks = tb::MacBinaryForksOf(path)) in.seekg(forks->dataOffset);
  std::uint8_t tag[4] = {};
  return in.read(reinterpret_cast<char*>(tag), 4) && ClassifyDocumentTag(tag) == HeaderKind::kOlder;
}

// The resource of that type and id in the file's resource fork, detached; none
// when the file has no fork or the fork lacks it.
tb::Handle LoadForkResource(const std::filesystem::path& path, std::uint32_t type,
                            std::int16_t id) {
  tb::ResFileScope previous;
  const tb::ResFileRef fork = tb::OpenResourceForkOf(path.string());
  if (fork == tb::kNoResFile) return tb::kNoHandle;
  tb::Handle h = tb::Get1Resource(type, id);
  if (h) tb::DetachResource(h);
  tb::CloseResFile(fork);
  return h;
}

}  // namespace

tb::Handle LoadBlockByTypeAndId(const std::filesystem::path& path, std::uint32_t type,
                                std::int16_t id) {
  // The older variant has no block directory: what it keeps beside its
  // elements lives in its resource fork.
  if (IsOlderVariantFile(path)) return LoadForkResource(path, type, id);
  return LoadBlock(path, type, [&](tb::Handle directory) {
    const std::int32_t count = DirectoryCount(directory);
    for (std::int32_t i = 0; i < count; ++i) {
      const BlockDirectoryEntry e = DirectoryEntry(directory, i);
      if (e.type == type && e.id == id) return i;  // the first
    }
    return std::int32_t(-1);
  });
}

tb::Handle ReadViewBlockFromFile(const std::filesystem::path& path, std::uint32_t type,
                                 std::int16_t id) {
  if (type != kBlockVIEL && type != kBlockXR2D) return tb::kNoHandle;
  tb::Handle block = LoadBlockByTypeAndId(path, type, id);
  if (!block) return tb::kNoHandle;
  tb::OwnedHandle guard(block);
  const std::int32_t held = tb::GetHandleSize(block);
  if (held <= 0) return tb::kNoHandle;
  tb::SetHandleSize(block, kViewBlockHeaderSize);
  if (tb::GetHandleSize(block) != kViewBlockHeaderSize) tb::Failure(tb::kMemFullErr);
  if (held < kViewBlockHeaderSize)
    std::memset(BlockBytes(block) + held, 0, std::size_t(kViewBlockHeaderSize - held));
  return guard.release();
}

tb::Handle LoadBlockByTypeAndName(const std::filesystem::path& path, std::uint32_t type,
                                  std::string_view name) {
  return LoadBlock(path, type, [&](tb::Handle directory) {
    std::int32_t found = -1;
    const std::int32_t count = DirectoryCount(directory);
    for (std::int32_t i = 0; i < count; ++i) {
      const BlockDirectoryEntry e = DirectoryEntry(directory, i);
      if (e.type == type && SameNameIgnoringCase(NameOf(e.name, 63), name)) found = i;  // the last
    }
    return found;
  });
}

void ReadTaggedBlock(std::int16_t file, tb::Handle* data, std::uint32_t* type, std::int16_t* id) {
  *data = tb::kNoHandle;
  *type = sf::Read<std::uint32_t>(file);
  *id = sf::Read<std::int16_t>(file);
  const std::uint32_t length = sf::Read<std::uint32_t>(file);
  const std::int64_t left = sf::BytesLeft();
  if (length > 0x7FFFFFFF || (left >= 0 && std::int64_t(length) > left)) {
    sf::Damaged("tagged block: length " + std::to_string(length) + " exceeds the file");
  }
  if (length == 0) return;
  tb::Handle block = tb::NewHandle(std::int32_t(length));
  if (!block) tb::Failure(tb::kMemFullErr);
  tb::OnFailure freeBlock([&] { tb::DisposeHandle(block); });
  sf::ReadRaw(file, tb::Deref(block), std::int32_t(length));
  freeBlock.Disarm();
  *data = block;
}

namespace {
const AttributeBlockProcs* gAttributeBlockProcs = nullptr;
}  // namespace

void SetAttributeBlockProcs(const AttributeBlockProcs* procs) { gAttributeBlockProcs = procs; }

tb::Handle WriteAttributeTablesBlock(TMainDocument& d) {
  if (!gAttributeBlockProcs || !gAttributeBlockProcs->write) return tb::kNoHandle;
  return gAttributeBlockProcs->write(d);
}

void ReadAttributeTablesBlock(TMainDocument& d, tb::Handle block) {
  if (!block) return;
  if (gAttributeBlockProcs && gAttributeBlockProcs->read && gAttributeBlockProcs->read(d, block)) {
    if (d.layout) d.layout->LayOutUpdateCoordinateDisplay();
    return;
  }
  // No tables took the block (their unit is not installed, or the document
  // has none): it is kept as read and written back in its place, so that a
  // save loses nothing. A block of the other byte order cannot be kept (it
  // would go back unflipped into a file of this order): the drawing then
  // opens with the built-in entries.
  tb::DisposeHandle(d.keptAttributeTables);
  d.keptAttributeTables = tb::kNoHandle;
  if (ReadingOtherByteOrder()) return;
  tb::Handle copy = block;
  if (tb::HandToHand(&copy) != tb::kNoErr) tb::Failure(tb::kMemFullErr);
  d.keptAttributeTables = copy;
  if (d.layout) d.layout->LayOutUpdateCoordinateDisplay();
}

namespace {

// 'STR#' 162: an older drawing's resource fork that is damaged ("^1" is
// the drawing's name).
constexpr std::int16_t kDamagedForkItem = 267;

// A drawing of the older variant keeps its attribute tables ('HASN' 1) and
// zoom memories ('HASN' 2) in its file's resource fork, which reaches Linux
// beside the file or wrapped around it (platform/files/resource_forks.h).
// Without a fork the drawing keeps the built-in entries; so it does with a
// damaged fork, and the user is told.
void ReadOlderVariantResources(TMainDocument& d) {
  if (!d.GetFile() || !d.GetFile()->HasSpecification()) return;
  tb::Handle zooms = tb::kNoHandle, tables = tb::kNoHandle;
  {
    // Fetched, then the fork is closed again: nothing of it may shadow the
    // program's own resources while the tables are read.
    tb::ResFileScope previous;
    const std::filesystem::path path = d.GetFile()->GetPath();
    const tb::ResFileRef fork = tb::OpenResourceForkOf(path.string());
    if (fork == tb::kNoResFile) {
      if (tb::ResError() == tb::kMapReadErr) {
        tb::Str255 message;
        tb::GetIndString(message, kMessageListId, kDamagedForkItem);
        SetAlertParams(tb::Str255(path.filename().string()), tb::Str255(), tb::Str255());
        AlertOk(message);
      }
      return;
    }
    auto take = [](std::int16_t id) {
      tb::Handle h = tb::Get1Resource(kBlockHASN, id);
      if (h) tb::DetachResource(h);
      return h;
    };
    tables = take(1);
    zooms = take(2);
    tb::CloseResFile(fork);
  }
  tb::ScopeExit free([&] {
    tb::DisposeHandle(zooms);
    tb::DisposeHandle(tables);
  });
  if (zooms && d.layout && d.layout->zoomMemories) d.layout->zoomMemories->FromRealsBlock(zooms);
  ReadAttributeTablesBlock(d, tables);
}

}  // namespace

void ReadDocumentBlocks(TMainDocument& d, std::int32_t count) {
  d.sweepSectionName = tb::Str31();
  if (d.olderVariant) ReadOlderVariantResources(d);
  for (std::int32_t i = 0; i < count; ++i) {
    tb::Handle data;
    std::uint32_t type = 0;
    std::int16_t id = 0;
    ReadTaggedBlock(1, &data, &type, &id);
    tb::ScopeExit freeData([&] { tb::DisposeHandle(data); });
    if (type == kBlockHASN && id == 1) {
      ReadAttributeTablesBlock(d, data);
    } else if (type == kBlockHASN && id == 2) {
      // The zoom memories, as the older variant keeps them in its resources.
      if (data && d.layout && d.layout->zoomMemories) d.layout->zoomMemories->FromRealsBlock(data);
    } else if (type == kBlockPRNT && id == 1 && !ReadingOtherByteOrder() && data) {
      tb::DisposeHandle(d.printSettings);
      d.printSettings = data;
      data = tb::kNoHandle;
    } else if (type == kBlockSWSN && id == 1 && data) {
      // A length byte past the block's end is cut to the bytes there are.
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(tb::Deref(data));
      d.sweepSectionName = tb::Str31(tb::PStringView(bytes, std::size_t(tb::GetHandleSize(data))));
    }
  }
  tb::DisposeHandle(d.blockDirectory);
  d.blockDirectory = tb::kNoHandle;
}

// ---- Around a save ------------------------------------------------------------------

void PrepareAttributeTablesBlock(TMainDocument& d) {
  FreeAttributeTablesBlock(d);
  if (gAttributeBlockProcs && gAttributeBlockProcs->write) {
    d.attributeTablesBlock = gAttributeBlockProcs->write(d);
    if (d.attributeTablesBlock) return;
  }
  if (!d.keptAttributeTables) return;
  tb::Handle copy = d.keptAttributeTables;
  if (tb::HandToHand(&copy) != tb::kNoErr) tb::Failure(tb::kMemFullErr);
  d.attributeTablesBlock = copy;
}

void FreeAttributeTablesBlock(TMainDocument& d) {
  tb::DisposeHandle(d.attributeTablesBlock);
  d.attributeTablesBlock = tb::kNoHandle;
}

void ViewListName(const TMainDocument& d, std::int16_t list, std::uint8_t out[64]) {
  std::string name = d.GetTitle();
  const std::size_t at = name.find(".OBX");
  if (at != std::string::npos) name.erase(at, 4);
  // The texts of the menu items that show the list: the drafting or the
  // modelling command, and for a 2D list the item of its space.
  const fw::MenuCommandState& menus = fw::GetMenuCommandState();
  name += " - " + WithoutMenuMetaCharacters(menus.GetCommandText(list <= 6 ? 1500 : 1501));
  if (list <= 6) name += " - " + WithoutMenuMetaCharacters(menus.GetCommandText(129 + list));
  PutName(out, 64, name, 63);
}

namespace {

TLayerG* ListOf(TMainDocument& d, std::int16_t n) {
  if (n <= 6) return d.Space(n) ? d.Space(n)->list2D : nullptr;
  return d.currentSpace ? d.currentSpace->list3D : nullptr;
}

}  // namespace

namespace {

// What the library index and the reference blocks need of the lists: the
// group elements of the six 2D lists and of the 3D list, and the
// publication frames of the 2D lists with their spaces.
struct ListedKinds {
  std::int32_t groups[2] = {};
  std::vector<std::pair<tb::Handle, std::int16_t>> frames;
};

void NoteListedKind(ListedKinds& found, std::int16_t n, tb::Handle h, TTool& tool) {
  found.groups[n <= 6 ? 0 : 1] += tool.IsGroup();
  if (n <= 6 && tool.IsXRef()) {
    const XRefElementRecord* r = XRefRecord(h);
    if (r && r->kind == kXRefFrameKind) found.frames.emplace_back(h, n);
  }
}

std::int16_t LayerOfRecord(const ElementRecord& e) {
  return e.layer < 0 || e.layer >= kLayerCount ? 0 : e.layer;
}

// The view-list blocks, from one walk of each list in slot order that
// looks each element's record and tool up once: the shown elements' ids,
// slots, extent and bounds; and the kinds of all the list's elements.
void MakeViewListBlocks(TMainDocument& d, ListedKinds& found) {
  FreeViewListBlocks(d);
  d.blockElementsTranslated = false;
  for (std::int16_t n = 1; n <= 7; ++n) {
    TLayerG* list = ListOf(d, n);
    if (!list) continue;
    std::vector<std::uint32_t> listed;
    std::vector<std::int32_t> slots;
    listed.reserve(std::size_t(list->ElementCount()));
    slots.reserve(std::size_t(list->ElementCount()));
    UpdateArea area;
    UpdateAreaInit(area);
    RealRect bounds;
    bool any = false;
    const std::int32_t elementCount = list->ElementCount();
    for (std::int32_t i = 0; i < elementCount; ++i) {
      const tb::Handle h = list->ElementAt(i);
      const ElementRecord* e = ElementHeader(h);
      if (!e) continue;
      TTool* tool = ToolOfRecord(*e);
      if (tool) NoteListedKind(found, n, h, *tool);
      // The block shows the elements a visible walk meets (the list taken
      // as active); the kinds' refers-to-file test comes with the
      // external references.
      if (e->hidden || !list->LayerIsVisible(LayerOfRecord(*e))) continue;
      if (tool && tool->IsXRef()) continue;
      listed.push_back(h.id);
      slots.push_back(i);
      UpdateAreaAddElement(area, h, *e, tool);
      // The record's reals are not aligned: copied out first.
      const RealRect r{e->minV, e->minH, e->maxV, e->maxH};
      if (!any) {
        bounds = r;
        any = true;
      } else {
        UnionRealRects(bounds, r, bounds);
      }
    }
    const std::int32_t count = std::int32_t(listed.size());
    tb::Handle block = tb::NewHandleClear(kViewBlockHeaderSize + 4 * count);
    if (!block) continue;  // the list goes without a block
    ViewListBlockHeader header;
    header.kind = kBlockVIEL;
    header.listKind = n <= 6 ? 1 : 2;
    ViewListName(d, n, header.name);
    if (d.layout) {
      // A 2D list's point lies on its space's plane, in the plane's own
      // coordinates (as its elements are); the 3D list's is the 3D point.
      const Coord3 c = d.layout->ViewCentre();
      Coord3 p = c;
      if (n <= 6) {
        Point3DToPlane(c, p, static_cast<std::int16_t>(n));
        p[2] = 0.0;
      }
      for (int k = 0; k < 3; ++k) header.referencePoint[k] = p[k];
      header.drawingScale = d.layout->drawingScale;
    }
    header.listNumber = n;
    header.count = count;
    if (count > 0)
      std::memcpy(BlockBytes(block) + kViewBlockHeaderSize, listed.data(), 4 * listed.size());
    if (area.has3D) {
      for (int k = 0; k < 3; ++k) {
        header.box3D[k] = area.box3D.min[k];
        header.box3D[3 + k] = area.box3D.max[k];
      }
    }
    header.bounds2D[0] = bounds.minFirst;
    header.bounds2D[1] = bounds.minSecond;
    header.bounds2D[2] = bounds.maxFirst;
    header.bounds2D[3] = bounds.maxSecond;
    std::memcpy(tb::Deref(block), &header, sizeof header);
    d.viewListBlocks[std::size_t(n - 1)] = block;
    TMainDocument::ViewListSource& source = d.viewListSources[std::size_t(n - 1)];
    source.list = list;
    source.slots = std::move(slots);
  }
}

}  // namespace

std::vector<std::int32_t>* WrittenPositionsOf(TMainDocument& d, const TLayerG& list) {
  for (std::size_t n = 0; n < d.viewListSources.size(); ++n) {
    TMainDocument::ViewListSource& source = d.viewListSources[n];
    if (source.list == &list && d.viewListBlocks[n] && !d.blockElementsTranslated) {
      return &source.positions;
    }
  }
  return nullptr;
}

void TranslateViewListElements(TMainDocument& d) {
  for (std::size_t n = 0; n < d.viewListBlocks.size(); ++n) {
    const tb::Handle block = d.viewListBlocks[n];
    if (!block) continue;
    const TMainDocument::ViewListSource& source = d.viewListSources[n];
    ViewListBlockHeader header;
    std::memcpy(&header, tb::Deref(block), sizeof header);
    // The positions the writer noted by slot, for an element still in the
    // slot it had; any other gives the position its record holds.
    const bool noted = source.list && std::size_t(header.count) == source.slots.size();
    // The list's slots as they are now, read in place.
    const std::uint32_t* inList =
        noted ? tb::DerefAs<std::uint32_t>(source.list->elements) : nullptr;
    const std::size_t inListCount =
        inList ? std::min<std::size_t>(std::size_t(std::max(source.list->ElementCount(), 0)),
                                       source.positions.size())
               : 0;
    for (std::int32_t i = 0; i < header.count; ++i) {
      std::uint8_t* slot = BlockBytes(block) + kViewBlockHeaderSize + 4 * i;
      std::uint32_t id;
      std::memcpy(&id, slot, 4);
      std::int32_t position = -1;
      if (noted) {
        const std::size_t at = std::size_t(source.slots[std::size_t(i)]);
        if (at < inListCount && inList[at] == id) position = source.positions[at];
      }
      if (position < 0) {
        const ElementRecord* e = ElementHeader(tb::Handle(id));
        position = e ? e->scratch : 0;
      }
      std::memcpy(slot, &position, 4);
    }
  }
}

void FreeViewListBlocks(TMainDocument& d) {
  for (tb::Handle& block : d.viewListBlocks) {
    tb::DisposeHandle(block);
    block = tb::kNoHandle;
  }
  for (TMainDocument::ViewListSource& source : d.viewListSources) source = {};
}

namespace {

// Room in the two library-index lists for the groups found; their counts
// start at 0 (the writer fills them).
void MakeLibraryIndexLists(TMainDocument& d, const ListedKinds& found) {
  FreeLibraryIndexLists(d);
  for (std::size_t which = 0; which < 2; ++which) {
    const std::int32_t groups = found.groups[which];
    d.libraryIndexCapacity[which] = groups;
    d.libraryIndexCount[which] = 0;
    if (groups == 0) continue;
    d.libraryIndex[which] = tb::NewHandleClear(groups * kLibraryEntrySize);
    if (!d.libraryIndex[which]) tb::Failure(tb::kMemFullErr);
  }
}

void MakeXRefBlocks(TMainDocument& d, const ListedKinds& kinds);

}  // namespace

void BuildListBlocks(TMainDocument& d) {
  ListedKinds found;
  MakeViewListBlocks(d, found);
  MakeLibraryIndexLists(d, found);
  MakeXRefBlocks(d, found);
}

void NoteLibraryIndexEntry(TMainDocument& d, tb::Handle element, std::int16_t list,
                           std::uint32_t position) {
  const std::size_t which = list == 7 ? 1 : 0;
  std::int32_t& count = d.libraryIndexCount[which];
  if (!d.libraryIndex[which] || count >= d.libraryIndexCapacity[which]) return;
  const ElementRecord* e = ElementHeader(element);
  TTool* tool = ToolOfElement(element);
  if (!e || !tool) return;
  LibraryIndexEntry entry;
  std::memcpy(entry.name, e->name, 32);
  entry.position = position;
  entry.kind = std::int16_t(std::uint8_t(tool->kind));
  entry.list = list;
  std::memcpy(BlockBytes(d.libraryIndex[which]) + std::size_t(count) * kLibraryEntrySize, &entry,
              sizeof entry);
  ++count;
  // A library part keeps the drawing scale it was drawn at: placing it
  // from the library (library type 1) scales it to the placing drawing.
  // The memory kinds keep other data in the role byte.
  if (d.layout && !tool->IsMemoryGroup() && GroupRole(element) == kLibraryPart)
    SetGroupLibraryScale(element, float(d.layout->drawingScale));
}

void FreeLibraryIndexLists(TMainDocument& d) {
  for (std::size_t i = 0; i < 2; ++i) {
    tb::DisposeHandle(d.libraryIndex[i]);
    d.libraryIndex[i] = tb::kNoHandle;
    d.libraryIndexCount[i] = 0;
    d.libraryIndexCapacity[i] = 0;
  }
}

namespace {

bool IsPublicationFrameElement(tb::Handle h) {
  TTool* tool = ToolOfElement(h);
  const XRefElementRecord* r = tool && tool->IsXRef() ? XRefRecord(h) : nullptr;
  return r && r->kind == kXRefFrameKind;
}

// The elements the frame shows: the visible elements of its list that meet
// its area, publication frames left out. References to the document itself
// are skipped and counted.
std::vector<std::uint32_t> CollectXRefElements(TMainDocument& d, TLayerG& list, tb::Handle frame) {
  std::vector<std::uint32_t> shown;
  const RealRect area = ElementBounds(*ElementHeader(frame));
  const fw::TFile* own = d.GetFile();
  const std::filesystem::path ownPath =
      own && own->HasSpecification() ? own->GetPath() : std::filesystem::path();
  const std::uint8_t wasActive = list.active;
  list.active = 1;
  tb::ScopeExit restore([&] { list.active = wasActive; });
  tb::Handle h;
  list.ObjectListBeginIteration();
  while (list.ObjectListNextVisible(&h)) {
    if (IsPublicationFrameElement(h)) continue;
    const ElementRecord* e = ElementHeader(h);
    if (!e || !RealRectsOverlap(ElementBounds(*e), area)) continue;
    TTool* tool = ToolOfElement(h);
    if (tool && !ownPath.empty() && tool->RefersToFile(h, ownPath)) {
      ++d.skippedReferences;
      continue;
    }
    shown.push_back(h.id);
  }
  return shown;
}

}  // namespace

namespace {

void MakeXRefBlocks(TMainDocument& d, const ListedKinds& kinds) {
  FreeXRefBlocks(d);
  d.blockElementsTranslated = false;
  const auto& found = kinds.frames;
  if (found.empty()) return;
  d.xrefBlocks = tb::NewHandleClear(std::int32_t(4 * found.size()));
  if (!d.xrefBlocks) tb::Failure(tb::kMemFullErr);
  for (std::size_t i = 0; i < found.size(); ++i) {
    const auto [h, space] = found[i];
    const std::vector<std::uint32_t> shown = CollectXRefElements(d, *ListOf(d, space), h);
    const std::int32_t count = std::int32_t(shown.size());
    tb::Handle block = tb::NewHandleClear(kViewBlockHeaderSize + 4 * count);
    if (!block) tb::Failure(tb::kMemFullErr);
    const XRefElementRecord* r = XRefRecord(h);
    ViewListBlockHeader header;
    header.kind = kBlockXR2D;
    header.listKind = 1;
    std::memcpy(header.name, r->header.name, 32);
    header.bounds2D[0] = r->header.minV;
    header.bounds2D[1] = r->header.minH;
    header.bounds2D[2] = r->header.maxV;
    header.bounds2D[3] = r->header.maxH;
    // The insertion point: the frame's centre vertex.
    header.referencePoint[0] = r->vertices[2].first;
    header.referencePoint[1] = r->vertices[2].second;
    header.listNumber = space;
    header.drawingScale = d.layout ? d.layout->drawingScale : 1.0;
    header.count = count;
    std::memcpy(tb::Deref(block), &header, sizeof header);
    if (count > 0)
      std::memcpy(tb::Deref(block) + kViewBlockHeaderSize, shown.data(), 4 * shown.size());
    reinterpret_cast<std::uint32_t*>(tb::Deref(d.xrefBlocks))[i] = block.id;
    d.xrefBlockCount = std::uint32_t(i + 1);
  }
}

}  // namespace

void TranslateXRefBlockElements(TMainDocument& d) {
  for (std::uint32_t i = 0; i < d.xrefBlockCount; ++i) {
    const tb::Handle block(reinterpret_cast<std::uint32_t*>(tb::Deref(d.xrefBlocks))[i]);
    if (!block) continue;
    ViewListBlockHeader header;
    std::memcpy(&header, tb::Deref(block), sizeof header);
    for (std::int32_t k = 0; k < header.count; ++k) {
      std::uint8_t* slot = BlockBytes(block) + kViewBlockHeaderSize + 4 * k;
      std::uint32_t id;
      std::memcpy(&id, slot, 4);
      const ElementRecord* e = ElementHeader(tb::Handle(id));
      const std::int32_t position = e ? e->scratch : 0;
      std::memcpy(slot, &position, 4);
    }
  }
}

void TranslateBlockElements(TMainDocument& d) {
  if (d.blockElementsTranslated) return;
  TranslateXRefBlockElements(d);
  TranslateViewListElements(d);
  d.blockElementsTranslated = true;
}

void FreeXRefBlocks(TMainDocument& d) {
  for (std::uint32_t i = 0; i < d.xrefBlockCount; ++i) {
    tb::DisposeHandle(tb::Handle(reinterpret_cast<std::uint32_t*>(tb::Deref(d.xrefBlocks))[i]));
  }
  tb::DisposeHandle(d.xrefBlocks);
  d.xrefBlocks = tb::kNoHandle;
  d.xrefBlockCount = 0;
}
