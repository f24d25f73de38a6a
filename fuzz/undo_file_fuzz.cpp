// The undo file replayed into a drawing: each record is a position word (a
// 2D list position, or the negative of a 3D one) and an element tree that
// goes back at that position. Input: one byte giving the number of records
// the edit counted, then the file's bytes. The drawing holds lines on three
// layers, a group and two 3D elements.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/stream_stack.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/undo_file.h"
#include "fuzz/drawing_support.h"
#include "platform/failures/failures.h"
#include "platform/files/file_io.h"

namespace {

void FillDrawing(TMainDocument& d) {
  TLayerHandler& s = *d.Space(1);
  TToolHandler& tools = *d.toolHandler;
  for (std::int16_t kind : {4, 0, 2, 4}) {
    if (TTool* tool = tools.ToolOfKind(kind))
      if (tb::Handle h = orbfuzz::MakeElementOfKind(tools, *tool))
        s.AddElement(h, false, false, false);
  }
  for (int i = 0; i < 2; ++i) {
    TTool* mesh = tools.ToolOfKind(TToolHandler::kMeshKind);
    if (tb::Handle h = orbfuzz::MakeElementOfKind(tools, *mesh))
      s.AddElement(h, false, true, false);
  }
}

orbfuzz::Seeds MakeSeeds() {
  orbfuzz::Seeds seeds;
  orbfuzz::DocumentScope d;
  FillDrawing(*d);
  TLayerHandler& s = *d->Space(1);
  TUnDo& u = *d->undo;
  // Records of 2D elements, a group and a 3D element, and one of a cursor
  // on no element.
  const struct {
    bool in3D;
    std::int32_t cursor;
  } records[] = {{false, 1}, {false, 2}, {true, 2}, {false, 0}, {false, 4}};
  u.Begin(&s);
  u.BeginBatch(kStreamWrite);
  for (const auto& r : records) {
    TLayerG& list = r.in3D ? *s.list3D : *s.list2D;
    list.forwardCursor = r.cursor;
    const std::int32_t index = r.cursor > 0 ? r.cursor - 1 : 0;
    if (index < list.ElementCount()) u.RecordElement(list.ElementAt(index), r.in3D);
  }
  u.EndBatch();
  orbfuzz::Bytes seed{static_cast<std::uint8_t>(u.recordCount)};
  const orbfuzz::Bytes file = orbfuzz::ReadFile(u.FilePath());
  seed.insert(
      seed.end(), file.begin(),
      file.begin() + std::min<std::ptrdiff_t>(u.recordedBytes, std::ptrdiff_t(file.size())));
  seeds.push_back(seed);
  // The first record alone.
  seeds.push_back({1, 2, 0, 0, 0});
  return seeds;
}

}  // namespace

ORB_FUZZ_SETUP("undo_file", orbfuzz::SetUpDrawingUnits, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  orbfuzz::DocumentScope d;
  FillDrawing(*d);
  TLayerHandler& s = *d->Space(1);
  TUnDo& u = *d->undo;
  u.Begin(&s);
  auto length = static_cast<std::int32_t>(size - 1);
  if (tb::SetFPos(u.file, tb::fsFromStart, 0) != 0 ||
      (length > 0 && tb::FSWrite(u.file, &length, data + 1) != 0) ||
      tb::SetEOF(u.file, static_cast<std::int32_t>(size - 1)) != 0) {
    return 0;
  }
  u.recordCount = data[0];
  u.recordedBytes = static_cast<std::int32_t>(size - 1);
  u.hasRecords = true;
  try {
    s.Undo();
  } catch (const tb::FailureError&) {
    // refused with its code
  }
  return 0;
}
