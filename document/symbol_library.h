// Symbol libraries and drawings read as sources: choosing a library file and
// taking symbols from it into the document's symbol tables, subscribing to a
// view or external-reference block that another drawing publishes, and the
// document-level helpers around the tables and the external references.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry_records.h"
#include "document/document_blocks.h"
#include "document/symbol_tables.h"
#include "platform/memory/memory.h"

class TMainDocument;
class TLayerHandler;
class TTool;

inline constexpr std::int16_t kLibraryCommand = 800;
inline constexpr std::int16_t kLibraryDialogView = 2851;
inline constexpr std::int16_t kXRefSubscriberView = 1020;
inline constexpr std::int16_t kEmptyLibraryMessage = 48;
inline constexpr std::int16_t kMissingSourceBlockMessage = 138;
inline constexpr std::int16_t kOlderLibraryMessage = 156;
inline constexpr std::int16_t kOlderSourceMessage = 157;
inline constexpr std::int16_t kEmpty3DViewMessage = 158;
inline constexpr std::int16_t kEmpty2DViewMessage = 159;

// ---- Choosing and reading a library ------------------------------------------

// The application's open dialog for the library command, installed by the
// shell: true with the chosen path.
using LibraryFileChooser = bool (*)(TMainDocument& document, std::filesystem::path* path);
LibraryFileChooser SetLibraryFileChooser(LibraryFileChooser chooser);
bool ChooseLibraryFile(TMainDocument& document, std::filesystem::path* path);

// The library command: choose a library, check it and let the user take
// symbols from it.
void OpenSymbolLibrary(TMainDocument& document);

// What the library dialog works on: the library's index entries of the
// document mode's list, sorted by name, with the entries whose names are
// not in the table yet marked new.
struct LibraryDialogState {
  TMainDocument* document = nullptr;
  std::filesystem::path library;
  std::int16_t table = 2;  // 2: the 2D table (mode 1), 3: the 3D table
  std::vector<LibraryIndexEntry> entries;
  std::vector<bool> isNew;
  std::int32_t selected = -1;        // 0-based, -1 none
  std::vector<std::uint32_t> added;  // the definitions taken, in order
};
std::string LibraryEntryName(const LibraryIndexEntry& entry);
// Takes entry `index` into the state's table: reads its definition from the
// library and appends a table entry naming the library. False (nothing
// changes) for an entry that is not new; the entry is no longer new after.
bool AddLibraryEntryToTable(LibraryDialogState& state, std::int32_t index);

// The library dialog: true when the user confirmed. The user adds symbols
// while it runs. The symbol windows' unit installs it; without one the
// library command shows nothing and takes nothing.
using LibraryDialogRunner = bool (*)(LibraryDialogState& state);
LibraryDialogRunner SetLibraryDialogRunner(LibraryDialogRunner runner);

void ReadSymbolLibraryEntries(TMainDocument& document, const std::filesystem::path& library);

// Marks the entries whose names are in no definition of `table` yet.
std::vector<bool> MarkNewLibraryEntries(const TMainDocument& document, std::int16_t table,
                                        const std::vector<LibraryIndexEntry>& entries);
// The index entries of a library list block, sorted by name (case ignored).
std::vector<LibraryIndexEntry> SortedLibraryEntries(tb::Handle block);

// Reads the element stored at `position` of the drawing file at `path`
// through the document's tool handler. A file that is not a drawing, or a
// position outside it, raises the out-of-memory failure (the element is
// missing).
tb::Handle ReadElementAtFilePosition(TMainDocument& document, const std::filesystem::path& path,
                                     std::uint32_t position);
// The same for several positions in one pass over the file; the elements
// come back in the order of the positions. On a failure none is kept.
std::vector<tb::Handle> ReadElementsAtFilePositions(TMainDocument& document,
                                                    const std::filesystem::path& path,
                                                    const std::vector<std::uint32_t>& positions);

// ---- Drawings read as sources --------------------------------------------------

// Subscribes to a published view ('VIEL') or an external-reference block
// ('XR2D') of another drawing: by name when one is given, else by id. The
// element made is selected; none after an alert.
tb::Handle ReadDocumentAsSource(TMainDocument& document, const std::filesystem::path& source,
                                std::uint32_t blockType, std::int16_t blockId,
                                std::string_view blockName);

// What the external-reference kind makes of a source's group. Installed by
// the external-reference subsystem; without it the group itself stands for
// the reference.
struct XRefBuildRequest {
  tb::Handle group;
  RealRect bounds2D;
  double referencePoint[3] = {};
  double scale = 1.0;
  std::filesystem::path source;
  std::uint32_t modificationDate = 0;
  std::uint32_t blockType = 0;
  std::int16_t listNumber = 0;
  std::uint32_t listKind = 0;
};
using XRefElementBuilder = tb::Handle (*)(TMainDocument& document, const XRefBuildRequest& request);
XRefElementBuilder SetXRefElementBuilder(XRefElementBuilder builder);

// ---- Helpers around the tables and the references ------------------------------

using NamedEntryTest = bool (*)(tb::Handle definition, void* data);
// True when the test answers true for any definition of either table, table
// 2 first. (The attribute tables walk the definitions through their own
// space, TDocumentAttributeSpace::ForEachNamedEntryElement; the element
// kinds answer for the members.)
bool NamedEntriesAnyMatch(const TMainDocument& document, NamedEntryTest test, void* data);

// Shows (1) or hides (0) the frames of publications and references, and
// has the views draw the places of those in the current space anew.
void SetXRefDisplay(TMainDocument& document, std::int16_t value);
// The n-th (1-based) element of the current space's external-reference
// walk; none for 0 or beyond the count. `space` is the current space.
tb::Handle NthElementInCurrentSpace(TMainDocument& document, std::int32_t n, std::int16_t* space);
std::int32_t CountMatchingElements(TMainDocument& document);
// Shows the subscriber window through the opener its unit installs.
void ShowXRefSubscriberWindow(TMainDocument& document);
using XRefWindowOpener = void (*)(TMainDocument& document);
XRefWindowOpener SetXRefWindowOpener(XRefWindowOpener opener);
