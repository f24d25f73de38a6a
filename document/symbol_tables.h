// The document's two symbol tables (2D symbols and 3D symbols): the records
// that name each symbol's library file and the symbol definitions, and their
// section in the drawing file.
#pragma once

#include <cstdint>

#include "platform/memory/memory.h"

class TMainDocument;

inline constexpr std::int32_t kNamedRecordSize = 78;

#pragma pack(push, 1)

struct NamedEntryRecord {
  std::int16_t volume = 0;
  std::uint32_t directory = 0;
  std::uint8_t fileName[64] = {};
  std::uint32_t modificationDate = 0;
  std::uint32_t definition = 0;  // handle id of the group element in memory
};
static_assert(sizeof(NamedEntryRecord) == kNamedRecordSize);

#pragma pack(pop)

// Table 2 is the 2D table, table 3 the 3D table.
std::uint32_t NamedEntryCount(const TMainDocument& document, std::int16_t table);
NamedEntryRecord NamedEntry(const TMainDocument& document, std::int16_t table, std::uint32_t i);
// Appends an entry; the table owns the definition from then on.
void AddNamedEntry(TMainDocument& document, std::int16_t table, const NamedEntryRecord& record);
// Makes room in the table's record block for `more` entries beyond those it
// holds, so that a run of that many additions does not grow it step by
// step. Where the memory is not there the block stays as it is (the
// additions grow it as they go).
void ReserveNamedEntries(TMainDocument& document, std::int16_t table, std::uint32_t more);

void WriteNamedTables(TMainDocument& document, std::int16_t file);
// Reads the section into the (empty) tables. Damaged data raises failure 1
// and leaves both tables empty.
void ReadNamedTables(TMainDocument& document, std::int16_t file);
void ReadNamedRecord(std::int16_t file, NamedEntryRecord& record);
void ResetDefinitionMarkers(TMainDocument& document);
// Frees every definition and empties both tables.
void FreeNamedTables(TMainDocument& document);
