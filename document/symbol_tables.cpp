/*
 * Keeps the two symbol tables as blocks of packed 78-byte records, each with a separate count, and
 * moves them to and from the drawing file. A record owns its definition through a handle id that
 * has meaning in memory only; in the file the definition's element data follows its record.
 * Writing and reading both take the 2D count, the 3D count, then table 2 and table 3, and the two
 * sides must stay in step. Records are handed out as copies, so a change counts only once it is
 * copied back into the block.
 */
#include "document/symbol_tables.h"

#include <algorithm>
#include <climits>

#include <cstring>
#include <string>

#include "core/byte_flips.h"
#include "core/reading_flags.h"
#include "document/element_kind.h"
#include "document/main_document.h"
#include "document/stream_fields.h"
#include "platform/failures/failures.h"
#include "platform/text/byte_order.h"

namespace sf = stream_fields;

namespace {

// The smallest stored element: its size word and the record header.
constexpr std::int64_t kSmallestDefinition = 4 + 110;

// A table value other than 2 selects the 3D table, here and in the functions below.
tb::Handle& Records(TMainDocument& d, std::int16_t table) {
  return table == 2 ? d.symbolRecords2D : d.symbolRecords3D;
}
std::uint32_t& Count(TMainDocument& d, std::int16_t table) {
  return table == 2 ? d.symbolCount2D : d.symbolCount3D;
}

void DisposeElement(tb::Handle h) {
  // An element with a tool is freed through that tool; a handle without one is disposed of as a
  // plain block.
  if (TTool* tool = ToolOfElement(h)) {
    tool->DisposeElement(&h);
  } else {
    tb::DisposeHandle(h);
  }
}

}  // namespace

std::uint32_t NamedEntryCount(const TMainDocument& d, std::int16_t table) {
  return table == 2 ? d.symbolCount2D : d.symbolCount3D;
}

NamedEntryRecord NamedEntry(const TMainDocument& d, std::int16_t table, std::uint32_t i) {
  NamedEntryRecord record;
  const tb::Handle block = table == 2 ? d.symbolRecords2D : d.symbolRecords3D;
  // The index must be below NamedEntryCount, since room past the count holds no valid record.
  std::memcpy(&record, tb::Deref(block) + std::size_t(i) * kNamedRecordSize, sizeof record);
  return record;
}

void AddNamedEntry(TMainDocument& d, std::int16_t table, const NamedEntryRecord& record) {
  tb::Handle& block = Records(d, table);
  std::uint32_t& count = Count(d, table);
  const std::int32_t needed = std::int32_t(count + 1) * kNamedRecordSize;
  if (!block) block = tb::NewHandle(0);
  // With 100 records in a full block, needed is 101 * 78 = 7878 and grown is 150 * 78 = 11700, so
  // 50 places are gained. With 1 record, grown is 78 and needed, 156, wins.
  if (tb::GetHandleSize(block) < needed) {
    // The block grows by half its records at a time, so that adding
    // thousands of entries one by one copies it a few times only; the count,
    // not the block's size, says how many records it holds.
    const std::int64_t grown =
        std::int64_t(count) * kNamedRecordSize + std::int64_t(count / 2) * kNamedRecordSize;
    tb::SetHandleSize(block, std::int32_t(std::min<std::int64_t>(
                                 std::max<std::int64_t>(needed, grown), INT32_MAX / 2)));
    if (tb::MemError() != tb::kNoErr) tb::Failure(tb::kMemFullErr);
  }
  std::memcpy(tb::Deref(block) + std::size_t(count) * kNamedRecordSize, &record, sizeof record);
  // The count rises last, so a failure to grow leaves the table with the entries it had.
  ++count;
}

void ReserveNamedEntries(TMainDocument& d, std::int16_t table, std::uint32_t more) {
  tb::Handle& block = Records(d, table);
  const std::int64_t wanted = (std::int64_t(Count(d, table)) + more) * kNamedRecordSize;
  // Reserving only saves later copying, so a request too large for it is dropped without a
  // failure.
  if (wanted > INT32_MAX / 2) return;
  if (!block) block = tb::NewHandle(0);
  if (!block || tb::GetHandleSize(block) >= wanted) return;
  // The count, not the block's size, says how many records it holds.
  tb::SetHandleSize(block, std::int32_t(wanted));
}

void WriteNamedTables(TMainDocument& d, std::int16_t file) {
  // The markers set below are table positions; ResetDefinitionMarkers replaces them and sets this
  // flag again.
  d.tablesResolved = false;
  sf::Write<std::uint32_t>(file, d.symbolCount2D);
  sf::Write<std::uint32_t>(file, d.symbolCount3D);
  for (std::int16_t table : {2, 3}) {
    for (std::uint32_t i = 0; i < NamedEntryCount(d, table); ++i) {
      const NamedEntryRecord r = NamedEntry(d, table, i);
      // Positions count from 1 and the sign tells the table: the third 2D symbol gets 3, the third
      // 3D symbol -3. Counting from 0 would give the first entries of both tables the same marker.
      d.SetDefinitionMarker(tb::Handle(r.definition),
                            table == 2 ? std::int32_t(i + 1) : -std::int32_t(i + 1));
    }
  }
  // A second pass, so that every marker is in place before the first definition is written.
  for (std::int16_t table : {2, 3}) {
    for (std::uint32_t i = 0; i < NamedEntryCount(d, table); ++i) {
      NamedEntryRecord r = NamedEntry(d, table, i);
      const tb::Handle definition(r.definition);
      // The handle means nothing in a file: it goes out as 0, so that the
      // same drawing always gives the same file.
      r.definition = 0;
      sf::WriteRaw(file, &r, kNamedRecordSize);
      if (TTool* tool = ToolOfElement(definition)) tool->WriteElementTree(file, definition);
    }
  }
}

void ReadNamedRecord(std::int16_t file, NamedEntryRecord& record) {
  sf::ReadRaw(file, &record, kNamedRecordSize);
  // An id from the file names nothing in memory; the caller fills in the handle of the element it
  // reads next.
  record.definition = 0;
  if (ReadingOtherByteOrder()) {
    FlipShortAndLong(&record);  // the volume and the directory
    record.modificationDate = tb::ReverseFourBytes(record.modificationDate);
  }
}

void ReadNamedTables(TMainDocument& d, std::int16_t file) {
  d.tablesResolved = false;
  FreeNamedTables(d);
  const std::uint32_t count2 = sf::Read<std::uint32_t>(file);
  const std::uint32_t count3 = sf::Read<std::uint32_t>(file);
  // Both counts together must fit in what is left, before anything is
  // allocated.
  sf::CheckCount(std::int64_t(count2) + std::int64_t(count3),
                 kNamedRecordSize + kSmallestDefinition, "symbol tables");
  tb::OnFailure empty([&] { FreeNamedTables(d); });
  for (std::int16_t table : {2, 3}) {
    const std::uint32_t count = table == 2 ? count2 : count3;
    tb::Handle& block = Records(d, table);
    tb::SetHandleSize(block, std::int32_t(count) * kNamedRecordSize);
    if (tb::MemError() != tb::kNoErr) tb::Failure(tb::kMemFullErr);
    for (std::uint32_t i = 0; i < count; ++i) {
      NamedEntryRecord record;
      ReadNamedRecord(file, record);
      tb::Handle definition;
      d.toolHandler->ReadElement(file, &definition);
      record.definition = definition.id;
      std::memcpy(tb::Deref(block) + std::size_t(i) * kNamedRecordSize, &record, sizeof record);
      // Raised entry by entry, so that after a failure FreeNamedTables visits only records already
      // filled in.
      Count(d, table) = i + 1;
      d.SetDefinitionMarker(definition, table == 2 ? std::int32_t(i + 1) : -std::int32_t(i + 1));
    }
  }
  // Both tables are complete, so the cleanup must no longer run when this function returns.
  empty.Disarm();
}

void ResetDefinitionMarkers(TMainDocument& d) {
  d.definitionMarkers.clear();
  for (std::int16_t table : {2, 3}) {
    for (std::uint32_t i = 0; i < NamedEntryCount(d, table); ++i) {
      // The marker is now the table number, 2 or 3, in place of the signed position.
      d.SetDefinitionMarker(tb::Handle(NamedEntry(d, table, i).definition), table);
    }
  }
  d.tablesResolved = true;
}

void FreeNamedTables(TMainDocument& d) {
  for (std::int16_t table : {2, 3}) {
    for (std::uint32_t i = 0; i < NamedEntryCount(d, table); ++i) {
      DisposeElement(tb::Handle(NamedEntry(d, table, i).definition));
    }
    Count(d, table) = 0;
    // The block is emptied but its handle kept, because ReadNamedTables resizes it right
    // afterwards.
    if (Records(d, table)) tb::SetHandleSize(Records(d, table), 0);
  }
  d.definitionMarkers.clear();
}
