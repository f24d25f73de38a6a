// Operations on the document's two symbol tables (table 2: 2D symbols,
// table 3: 3D symbols) and on the instances that place their symbols.
//
// An entry names the library file its symbol came from, that file's
// modification date when the symbol was loaded and the symbol's definition
// (a group element). Instances (kinds 24 and 25, the tools of commands 1900
// and 1901) refer to a definition by its handle, so a definition that is
// reloaded or replaced keeps its handle and takes new contents
// (MoveHandleContents); the instances are then rebuilt from it.
//
// Table selectors differ by operation, as their callers pass them:
// NamedEntryObject and IsNamedEntryInUse take 1 for table 2 and 2 for
// table 3; FindNamedEntry a flag (true for table 3); SetDefinitionsSelected,
// ReloadNamedEntryFromFile and RefreshSymbolInstances 2 for table 2 and any
// other value for table 3; the rest 2 or 3.
//
// Names compare without regard to case (ASCII letters of the Mac Roman
// texts); equal names keep their order when sorted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/document_blocks.h"
#include "document/element_kind.h"
#include "document/symbol_tables.h"
#include "platform/framework/command.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/qd_types.h"
#include "platform/text/four_char_code.h"

class TMainDocument;
namespace fw {
class TWindow;
}
class TLayerG;

inline constexpr std::int16_t kLibraryInstanceCommand2D = 1900;
inline constexpr std::int16_t kLibraryInstanceCommand3D = 1901;
inline constexpr std::int16_t kRelocateLibraryMessage1 = 33;  // of 'STR#' 162
inline constexpr std::int16_t kRelocateLibraryMessage2 = 34;
inline constexpr std::int16_t kReplaceSymbolQuestion = 20;
inline constexpr std::int16_t kDeleteEntryQuestion = 15;
inline constexpr std::int16_t kNoSymbolInstanceMessage = 27;
inline constexpr std::int16_t kNoInstance2DMessage = 23;
inline constexpr std::int16_t kNoInstance3DMessage = 24;

// Results of ReloadNamedEntryFromFile.
enum ReloadResult : std::int32_t {
  kReloadDone = 0,
  kReloadLibraryNotFound = 1,
  kReloadSymbolNotInLibrary = 2,
  kReloadNoFile = 3,
};

// ---- Entries -------------------------------------------------------------------

// Case-insensitive order of two names: < 0, 0 or > 0.
int CompareEntryNames(std::string_view a, std::string_view b);
// The name of an element (its length-prefixed name field).
std::string DefinitionName(tb::Handle definition);

// Entry n (1-based) of table 1 (= 2) or 2 (= 3); none out of range.
tb::Handle NamedEntryObject(const TMainDocument& document, std::int16_t table, std::int32_t n);
// The 1-based number of the first entry whose definition has the name; 0.
std::int32_t FindNamedEntry(const TMainDocument& document, std::string_view name, bool table3);
bool IsNamedEntryInUse(const TMainDocument& document, std::int16_t table, std::int32_t n);
// i = -1: every definition; 0 <= i < count: entry i + 1 (0-based here).
void SetDefinitionsSelected(TMainDocument& document, std::int16_t table, std::int32_t i,
                            std::uint8_t value);
// Sorts `count` 78-byte records of the block by definition name.
void SortNamedEntries(TMainDocument& document, tb::Handle block, std::int32_t count);
// The same for the first names.size() records, whose definitions' names
// are given in record order (none is read from its definition).
void SortNamedEntriesByNames(TMainDocument& document, tb::Handle block,
                             const std::vector<std::string>& names);

// A run of additions to a document's symbol tables, as a file import makes
// thousands of them: while it is open, AddNamedEntry appends without
// sorting, and FindNamedEntry and AddNamedEntry's look-up find names
// through an index of the first entry of each name; when it ends, each
// table it added to is sorted once (SortNamedEntries). For names that
// differ from each other, as an import's do (it replaces a symbol of the
// same name), that is the order sorting after every addition gives. One run
// at a time; the tables are changed only through AddNamedEntry meanwhile.
class NamedEntryBatch {
 public:
  explicit NamedEntryBatch(TMainDocument& document);
  ~NamedEntryBatch();
  NamedEntryBatch(const NamedEntryBatch&) = delete;
  NamedEntryBatch& operator=(const NamedEntryBatch&) = delete;

  // The open run of the document, or null.
  static NamedEntryBatch* Of(const TMainDocument& document);
  // Makes room in table 2 or 3 and its name index for `more` entries, so
  // that a run that knows how many it may add does not grow them step by
  // step.
  void Reserve(std::int16_t table, std::uint32_t more);
  // As FindNamedEntry.
  std::int32_t Find(std::string_view name, bool table3);
  // Asks for the place where the name is looked up first in table 2 or 3
  // to be brought into the cache, ahead of a look-up or an addition of the
  // name; changes nothing.
  void Prefetch(std::string_view name, bool table3) const;
  // Appends the record to table 2 or 3, unsorted, and indexes its name.
  void Append(std::int16_t table, const NamedEntryRecord& record);

 private:
  struct Table;
  Table& TableOf(std::int16_t table);

  TMainDocument& document_;
  NamedEntryBatch* previous_;
  std::unique_ptr<Table> tables_[2];
};

// The locate dialog for a library file that moved: offered the old name,
// true with the chosen file. The shell installs the open dialog.
using LibraryFileLocator = bool (*)(TMainDocument& document, std::string_view oldName,
                                    std::filesystem::path* chosen);
LibraryFileLocator SetLibraryFileLocator(LibraryFileLocator locator);
// Asks where the library of `old` went; with a file chosen, every entry of
// both tables that named the old file names the chosen one.
bool RelocateLibraryFile(TMainDocument& document, const NamedEntryRecord& old,
                         std::filesystem::path* chosen);
// Reloads the symbol of entry `index` (0-based) when its library changed.
std::int32_t ReloadNamedEntryFromFile(TMainDocument& document, std::int16_t table,
                                      std::int32_t index);
// Rebuilds the instances whose definitions are marked (selected byte set)
// and redraws.
void RefreshSymbolInstances(TMainDocument& document, std::int16_t table);

// The path an entry's file record names, empty when it names none.
std::filesystem::path NamedEntryPath(const NamedEntryRecord& record);
// The file record and date of a library file.
NamedEntryRecord LibraryFileRecord(const std::filesystem::path& library);
std::uint32_t LibraryModificationDate(const std::filesystem::path& library);

// Brings an element read from library list `list` (1 to 6) into the axes
// of the symbol definitions (those of space 1): mirrored where the list's
// space runs against them. The 3D list (7) is never passed. A scaler
// installed with SetLibraryElementScaler (tests) takes the place of it.
using LibraryElementScaler = void (*)(TMainDocument& document, tb::Handle element,
                                      std::int16_t list);
LibraryElementScaler SetLibraryElementScaler(LibraryElementScaler scaler);
void MirrorElementsBetweenAxes(TMainDocument& document, tb::Handle element, std::int16_t list);

// ---- Instance walks and table upkeep -------------------------------------------------

void InvalidateSymbolInstances(TMainDocument& document, tb::Handle definition);
void ReplaceSelectedSymbolInstances(TMainDocument& document, std::int16_t table, std::int32_t index,
                                    bool ask);
// Drops the entries whose definition is none.
void CompactNamedEntryTables(TMainDocument& document);
// Whether the list holds, as element or member, an instance of the tool's
// kind with that definition.
bool ListHasInstanceOf(tb::Handle definition, const TLayerG* list, const TTool* tool);
// Frees the definition of entry `index` (0-based) when nothing uses it.
bool DeleteUnusedNamedEntry(TMainDocument& document, std::int32_t index, std::int16_t table);
// Asks first (with `ask`), then deletes the instances of entry `index`
// (0-based) placed on their own and, when no element uses the symbol any
// more, the entry with its definition (the tables compacted). True when the
// entry went.
bool DeleteNamedEntryWithInstances(TMainDocument& document, std::int16_t table, std::int32_t index,
                                   bool ask);
// The destination takes the source's size and bytes; the source is freed.
void MoveHandleContents(tb::Handle source, tb::Handle destination);
// The definition keeps its handle (which instances name) and takes the
// element's contents; its old contents (members, extra data) are freed and
// the element's handle goes.
void ReplaceDefinitionContents(tb::Handle definition, tb::Handle element);
void SortLibraryEntriesByName(std::span<LibraryIndexEntry> entries);
// Adds a definition to table 2 or 3 (sorted by name). With `lookUp` and a
// definition of that name already there, that definition's handle takes the
// new contents instead, so that its instances show the new geometry.
void AddNamedEntry(TMainDocument& document, tb::Handle definition, std::int16_t table,
                   const std::filesystem::path& library, std::uint32_t date, bool lookUp);
// The records of a table, as a copy.
std::vector<NamedEntryRecord> NamedEntryRecords(const TMainDocument& document, std::int16_t table);

// ---- Document helpers ------------------------------------------------------------------

inline constexpr std::int16_t kTearOffView1 = 2867;  // attribute kinds 1 to 4
inline constexpr std::int16_t kTearOffView2 = 2868;  // attribute kinds 5 to 8
// Opens (or brings forward) the tear-off window of the attribute kind (1
// to 8) at the point (global, v at least 20; the window 10 pixels below
// it), its kind's button the only one on and its 'BrVi' view showing that
// kind. Answers the window.
fw::TWindow* PlaceTearOffWindow(TMainDocument& document, std::int16_t kind, tb::Point point);
// Makes the kind (1 to 8, of the window's half) the one a tear-off window
// shows: its button alone is on and its 'BrVi' view's user value (the page
// it shows) becomes the kind. Redraws the buttons when asked.
void SetTearOffWindowKind(fw::TWindow& window, std::int16_t kind, bool redraw);
// The kind whose button is on in an open tear-off window, 0 when none.
std::int16_t TearOffWindowKind(fw::TWindow& window);

// ---- Instances -------------------------------------------------------------------------

// The instance kinds (24 and 25) are the editing tools' own (editing/); the
// walks here reach them through the TTool operations only
// (IsLibraryInstance, InstanceDefinition, SetInstanceDefinition,
// RebuildInstanceFromDefinition).
