// A material library file whose texture is a small blue picture, for the
// tests that give elements a textured material.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "attributes/material_library.h"
#include "attributes/material_pictures.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_recording.h"

namespace test_materials {

// A picture of a blue rectangle, 4 × 2 pixels unless asked otherwise.
inline tb::PicHandle BluePicture(const tb::Rect& frame = tb::Rect{0, 0, 2, 4}) {
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&port, &device);
  tb::GWorldPtr world = nullptr;
  EXPECT_EQ(tb::NewGWorld(&world, 32, &frame, tb::CTabHandle{}, nullptr, 0), 0);
  tb::SetGWorld(world, nullptr);
  tb::PicHandle pic = tb::OpenPicture(&frame);
  const tb::RGBColor blue{0, 0, 65535};
  tb::RGBForeColor(&blue);
  tb::PaintRect(&frame);
  tb::ClosePicture();
  tb::SetGWorld(port, device);
  tb::DisposeGWorld(world);
  return pic;
}

// A material library file whose texture is a blue picture: the small one
// alone, or with `withLevels` a 16 × 16 one with the level pyramid the
// material editor saves and the renderer samples.
inline void WriteTexturedMaterial(const std::filesystem::path& path, bool withLevels = false) {
  std::vector<std::uint8_t> b;
  const auto put = [&](const void* p, std::size_t n) {
    b.insert(b.end(), static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + n);
  };
  const std::uint32_t version = kMaterialVersion12;
  const std::int32_t size = kMaterialRecordSize, none = 0, trailing = 1;
  put(&version, 4);
  put(&size, 4);
  MaterialRecord r;
  r.name.Assign("Tiles");
  r.horizontalSize = 2.0f;
  r.levelSizes[0][1] = 3;
  tb::PicHandle pic = withLevels ? BluePicture(tb::Rect{0, 0, 16, 16}) : BluePicture();
  MaterialPictures derived{};
  if (withLevels) derived = BuildMaterialPictures(pic, r);
  put(&r, sizeof r);
  put(&none, 4);  // no preview
  const auto putPicture = [&](tb::PicHandle p) {
    tb::PictureToFileOrder(p);
    const std::int32_t length = tb::GetHandleSize(p);
    put(&length, 4);
    put(tb::Deref(p), std::size_t(length));
    tb::DisposeHandle(p);
  };
  putPicture(pic);
  if (derived.levels) {
    putPicture(derived.levels);
  } else {
    put(&none, 4);  // no levels
  }
  tb::DisposeHandle(derived.preview);
  put(&trailing, 4);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

}  // namespace test_materials
