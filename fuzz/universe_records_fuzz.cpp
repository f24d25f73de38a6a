// The records of a drawing's views: a universe (its view, its six spaces
// when it owns them, its origins and saved views), a space's store record
// (its view block, plane pairs and axes, layers and element lists), and the
// single plane pair, axis, origin and saved-view records. Input: one byte
// choosing the record (its value modulo 3: universe, store record, single
// records; 128 and up: the other byte order), then the record's bytes.
#include "core/layout_records.h"
#include "core/reading_flags.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/planes_axes_records.h"
#include "document/universes.h"
#include "fuzz/drawing_support.h"
#include "platform/failures/failures.h"

namespace {

enum Record : std::uint8_t { kUniverse = 0, kStore = 1, kSingles = 2 };

void WriteSingles(TLayerHandler& s, const LayerUniverseRecord& u, std::int16_t file) {
  if (s.planes->GetSize() > 0) s.planes->At(s.planes->GetSize())->Write(file);
  if (s.axes->GetSize() > 0) s.axes->At(s.axes->GetSize())->Write(file);
  if (TOriginMemoryList* origins = UniverseOrigins(u); origins && origins->Count() > 0) {
    OriginRecord origin;
    origins->GetAt(origins->Count(), origin);
    WriteOriginRecord(origin, file);
  }
  if (TSnapshotList* views = UniverseSavedViews(u); views && views->Count() > 0) {
    SnapshotRecord view;
    views->GetAt(views->Count(), view);
    WriteSnapshotRecord(view, file);
  }
}

orbfuzz::Seeds MakeSeeds() {
  orbfuzz::Seeds seeds;
  orbfuzz::DocumentScope d;
  orbfuzz::BuildEveryPartDrawing(*d);
  auto add = [&](std::uint8_t which, const orbfuzz::Bytes& bytes) {
    orbfuzz::Bytes seed{which};
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    seeds.push_back(std::move(seed));
  };
  for (std::int32_t n = 1; n <= UniverseCount(*d->universes, false); ++n) {
    LayerUniverseRecord u;
    GetLayerUniverse(*d->universes, n, u);
    add(kUniverse, orbfuzz::WriteToBytes([&](std::int16_t f) {
          WriteLayerUniverse(u, *d, f, n != d->currentUniverse);
        }));
  }
  add(kStore, orbfuzz::WriteToBytes([&](std::int16_t f) { d->Space(1)->Write(f, true, 1); }));
  add(kStore, orbfuzz::WriteToBytes([&](std::int16_t f) { d->Space(3)->Write(f, true, 3); }));
  LayerUniverseRecord side;
  GetLayerUniverse(*d->universes, 3, side);
  add(kSingles,
      orbfuzz::WriteToBytes([&](std::int16_t f) { WriteSingles(*d->Space(1), side, f); }));
  return seeds;
}

void ReadUniverse(TMainDocument& d, std::int16_t file) {
  LayerUniverseRecord record;
  LayerUniverseRecordInit(record);
  tb::ScopeExit drop([&] {
    if (record.ownsSpaces) ReleaseUniverseSpaces(record, true);
    ReleaseUniverseLists(record);
  });
  ReadLayerUniverse(record, d, file);
}

void ReadSingles(std::int16_t file) {
  TPlanes planes;
  planes.Read(file);
  TAxis axis;
  axis.Read(file);
  OriginRecord origin;
  InitOriginRecord(origin);
  ReadOriginRecord(origin, file);
  SnapshotRecord view;
  InitSnapshotRecord(view);
  ReadSnapshotRecord(view, file);
}

}  // namespace

ORB_FUZZ_SETUP("universe_records", orbfuzz::SetUpDrawingUnits, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const auto which = static_cast<Record>((data[0] & 0x7F) % 3);
  orbfuzz::DocumentScope d;
  try {
    ReadingFlagsScope flags((data[0] & 0x80) ? 1 : 0, 0);
    orbfuzz::ReadFromBytes({data + 1, size - 1}, [&](std::int16_t file) {
      switch (which) {
        case kUniverse:
          ReadUniverse(*d, file);
          break;
        case kStore:
          d->Space(1)->Read(file, true);
          break;
        case kSingles:
          ReadSingles(file);
          break;
      }
    });
  } catch (const tb::FailureError&) {
    // refused with its code
  }
  return 0;
}
