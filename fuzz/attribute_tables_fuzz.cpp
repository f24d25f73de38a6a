// The attribute tables' block of a drawing (colours, line weights, heads,
// line types, fill patterns, hatches, materials, element classes), read
// into a new drawing's tables. Input: one byte whose lowest bit says the
// block is of the other byte order, then the block. The tables are written
// again, as the next save would.
#include "attributes/attribute_tables.h"
#include "attributes/document_binding.h"
#include "document/main_document.h"
#include "fuzz/drawing_support.h"
#include "platform/failures/failures.h"

namespace {

orbfuzz::Seeds MakeSeeds() {
  orbfuzz::Seeds seeds;
  auto block = [&](TMainDocument& d) {
    TAttributeTables* t = DocumentAttributeTables(d);
    if (!t) return;
    orbfuzz::Bytes seed{0};
    const orbfuzz::Bytes bytes =
        orbfuzz::WriteToBytes([&](std::int16_t) { t->WriteAttributeTables(nullptr); });
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    seeds.push_back(std::move(seed));
  };
  {
    orbfuzz::DocumentScope fresh;
    block(*fresh);
  }
  {
    orbfuzz::DocumentScope full;
    orbfuzz::BuildEveryPartDrawing(*full);
    block(*full);
  }
  return seeds;
}

}  // namespace

ORB_FUZZ_SETUP("attribute_tables", orbfuzz::SetUpDrawingUnits, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  TAttributeTables tables(nullptr);
  AttributeDocument document;
  document.otherByteOrder = (data[0] & 1) != 0;
  try {
    // A block not understood leaves the tables from there on as they were;
    // the drawing goes on either way.
    orbfuzz::ReadFromBytes({data + 1, size - 1},
                           [&](std::int16_t) { tables.ReadAttributeTables(&document); });
  } catch (const tb::FailureError&) {
    return 0;  // refused with its code
  }
  try {
    orbfuzz::WriteToBytes([&](std::int16_t) { tables.WriteAttributeTables(nullptr); });
  } catch (const tb::FailureError&) {
  }
  return 0;
}
