// Material library files (".OBM") as the materials table and the library
// dialogs read them: version, record size, the material record in either
// byte order, and the preview, texture and levels pictures. A file is taken
// or refused with its answer; a picture that cannot be had whole is none.
// Seeds: records written in both byte orders, with and without pictures.
#include <algorithm>
#include <cstring>

#include "attributes/material_library.h"
#include "fuzz/fuzz_support.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/picture_recording.h"

namespace {

void Put32(orbfuzz::Bytes& out, std::uint32_t v, bool big) {
  for (int i = 0; i < 4; ++i) {
    const int shift = big ? 24 - 8 * i : 8 * i;
    out.push_back(std::uint8_t(v >> shift));
  }
}

orbfuzz::Bytes MaterialFile(std::uint32_t version, bool otherOrder, std::int16_t levels,
                            const orbfuzz::Bytes& picture) {
  MaterialRecord r;
  r.name = tb::Str63("Oak");
  r.horizontalSize = 0.5f;
  r.verticalSize = 0.25f;
  r.levelCount = levels;
  r.brightness1 = 40;
  if (otherOrder) SwapMaterialRecord(r);
  // The host writes its own order (little-endian); the other order starts
  // with the version's 'V'.
  orbfuzz::Bytes out;
  Put32(out, version, otherOrder);
  Put32(out, kMaterialRecordSize, otherOrder);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&r);
  out.insert(out.end(), bytes, bytes + sizeof r);
  for (int i = 0; i < 3; ++i) {
    Put32(out, std::uint32_t(picture.size()), otherOrder);
    out.insert(out.end(), picture.begin(), picture.end());
  }
  return out;
}

orbfuzz::Seeds MakeSeeds() {
  // A small picture: its size word, frame and the end code.
  const orbfuzz::Bytes picture = {0, 12, 0, 0, 0, 0, 0, 10, 0, 10, 0, 0xFF};
  orbfuzz::Seeds seeds;
  for (std::uint32_t version : {kMaterialVersion10, kMaterialVersion11, kMaterialVersion12})
    for (bool other : {false, true}) {
      seeds.push_back(MaterialFile(version, other, 0, {}));
      seeds.push_back(MaterialFile(version, other, 3, picture));
    }
  return seeds;
}

void NoSetup() {}

}  // namespace

ORB_FUZZ_SETUP("material_library", NoSetup, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = orbfuzz::Scratch() / "input.OBM";
  orbfuzz::WriteFile(path, {data, size});
  const MaterialPreviewResult preview = ReadMaterialLibraryFile(path);
  if (preview.preview) tb::KillPicture(preview.preview);
  // The whole file, field by field: record, then the three pictures.
  MaterialFileReader reader(path);
  if (!reader.IsOpen()) return 0;
  MaterialRecord record;
  bool other = false;
  if (reader.ReadHeaderAndRecord(&record, &other) == 1) {
    for (int i = 0; i < 3; ++i) {
      tb::PicHandle picture = reader.ReadPicture(other);
      if (!picture) break;
      tb::KillPicture(picture);
    }
  }
  reader.Close();
  return 0;
}
