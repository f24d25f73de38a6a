// Attribute hand-over between documents. Elements that come into a drawing
// from elsewhere (a symbol library, a referenced drawing, a reloaded source,
// the clipboard) are read with the scratch document's tables, whose user
// entries are the ones the elements use. The hand-over merges exactly those
// used user entries into the receiving drawing's eight tables (finding an
// equal entry or adding one), renumbers the elements and leaves the scratch
// tables clean.
//
// How it works: one pass over the incoming elements and their members flags
// every used user entry of every table; the flagged entries are then found
// or added in the receiving table, in ascending order, and one more pass
// renumbers the elements. Renumbered indices are stored negated, so that a
// new number that equals a later old one is never taken for it; the final
// pass makes every index positive and checks it against the receiving
// tables. Built-in entries (1 to a table's built-in count) mean the same in
// every drawing and are never copied or renumbered.
//
// The tables themselves live above the document: the attribute unit
// installs AttributeHandOverTables at start-up. Without it (a drawing with
// no tables) the hand-over only makes the indices positive.
//
// Limits: a receiving table that is full maps the entries it cannot take to
// its first built-in entry (1), with one alert per hand-over. A tables
// handle that cannot be read whole is refused: the scratch user entries are
// cleared and the elements keep their indices.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "platform/memory/memory.h"

class TMainDocument;

// The tables in hand-over order (also the order of the serialised tables):
// colours, line weights, line heads, line types, fill patterns, hatches,
// materials, element classes. The numbers are the table numbers of
// TAttributeTables::FindOrAddAttributeEntry (0 materials, 1 colours, ...
// 7 classes).
inline constexpr std::int16_t kHandOverOrder[8] = {1, 2, 3, 4, 5, 6, 0, 7};
inline constexpr std::int16_t kTableFullAlert = 168;  // of 'STR#' 162

// What the hand-over needs of a document's eight attribute tables, by table
// number. Installed by the attribute unit.
class AttributeHandOverTables {
 public:
  virtual ~AttributeHandOverTables() = default;
  virtual bool HasTables(TMainDocument& document) = 0;
  // Reads the document's eight tables from the current input stream in
  // hand-over order; false when the stream ended or held a table block that
  // is not understood (the tables after it keep what they held).
  virtual bool ReadTables(TMainDocument& document, std::int32_t value, bool flag) = 0;
  virtual void ClearUserEntries(TMainDocument& document) = 0;
  virtual std::int16_t BuiltInCount(TMainDocument& document, std::int16_t table) = 0;
  virtual std::int16_t EntryCount(TMainDocument& document, std::int16_t table) = 0;
  virtual std::vector<std::uint8_t> GetEntry(TMainDocument& document, std::int16_t table,
                                             std::int16_t n) = 0;
  // The number of an equal entry, 0 when none.
  virtual std::int16_t FindEntry(TMainDocument& document, std::int16_t table,
                                 const void* entry) = 0;
  virtual bool IsFull(TMainDocument& document, std::int16_t table) = 0;
  virtual void AddEntry(TMainDocument& document, std::int16_t table, const void* entry) = 0;
  // The source table's step before an entry goes to another drawing
  // (materials duplicate their data).
  virtual void PrepareTransferredEntry(TMainDocument& source, std::int16_t table, void* entry) = 0;
  // The source table's step after it gave entries to `receiving`.
  virtual void EntriesTransferred(TMainDocument& source, std::int16_t table,
                                  TMainDocument& receiving) = 0;
  // Whether this one element (members are walked by the caller) uses entry n.
  virtual bool ElementUsesEntry(TMainDocument& document, std::int16_t table, tb::Handle element,
                                std::int16_t n, const void* entry) = 0;
  // Whether elements refer to the table's entries by number (false when
  // they hold the entry's value itself, as colours do: then nothing in the
  // element is renumbered).
  virtual bool ElementsHoldNumbers(TMainDocument& document, std::int16_t table) = 0;
  // Turns this one element's uses of `oldIndex` into `newIndex`.
  virtual void RemapInElement(TMainDocument& document, std::int16_t table, tb::Handle element,
                              std::int16_t oldIndex, std::int16_t newIndex) = 0;
  // Every (old, new) pair of the table at once on this one element; by
  // default one RemapInElement per pair.
  using IndexMap = std::vector<std::pair<std::int16_t, std::int16_t>>;
  virtual void RemapEntriesInElement(TMainDocument& document, std::int16_t table,
                                     tb::Handle element, const IndexMap& map) {
    for (const auto& [from, to] : map) RemapInElement(document, table, element, from, to);
  }
};
AttributeHandOverTables* SetAttributeHandOverTables(AttributeHandOverTables* tables);
AttributeHandOverTables* AttributeHandOverTablesInstalled();

// The document that holds the elements read from elsewhere and their
// tables: the one installed (tests), else the application's scratch
// document, else, with tables installed, a drawing the hand-over makes for
// itself on first need; none without tables.
TMainDocument* ScratchDrawingDocument();
TMainDocument* SetScratchDrawingDocument(TMainDocument* document);

// Hands the scratch document's user entries that the elements use over to
// `receiving` (see the top of this file). With a tables handle, the scratch
// tables are first read from it and emptied of user entries afterwards;
// without one the caller filled them and keeps them. False when a handle
// was refused because it could not be read whole.
bool HandOverAttributeTables(TMainDocument& receiving, tb::Handle tables,
                             std::span<const tb::Handle> elements);

// Reads the document's tables from the current input stream in hand-over
// order; false when they could not be read whole (or there are none).
bool ReadAttributeTables(TMainDocument& document, std::int32_t value, bool flag);
// Deletes the user entries of all eight tables.
void ClearUserAttributeEntries(TMainDocument& document);

// Makes every attribute index of the elements and their members positive,
// then checks the indices against the tables (a 3D element's material
// outside the material count becomes 1).
void FinishRemapInElements(std::span<const tb::Handle> elements);

// Points the tool references of the element and its members at the
// document's tools of the same kinds.
void RebindMembersToDocument(tb::Handle element, TMainDocument& document);

