// Helpers for drawing tests: an offscreen world made current for the test,
// and reading its pixels back as sets.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/qd_types.h"

namespace tb::testing {

using PixelSet = std::set<std::pair<int, int>>;  // (h, v)

// An offscreen world of the given depth over (0,0,w,h), current while it lives.
class World {
 public:
  World(std::int16_t w, std::int16_t h, std::int16_t depth = 32) {
    Rect r{0, 0, h, w};
    EXPECT_EQ(NewGWorld(&world_, depth, &r, kNoHandle, nullptr, 0), 0);
    GetGWorld(&savedPort_, &savedDevice_);
    SetGWorld(world_, nullptr);
  }
  ~World() {
    SetGWorld(savedPort_, savedDevice_);
    DisposeGWorld(world_);
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  GWorldPtr port() const { return world_; }
  const PixMap& map() const { return *DerefAs<PixMap>(world_->portPixMap); }
  Ptr base() const { return GetPixBaseAddr(world_->portPixMap); }
  std::uint32_t Value(int h, int v) const {
    const PixMap& pm = map();
    return ReadPixelValue(pm, base(), h - pm.bounds.left, v - pm.bounds.top);
  }
  RGBColor Color(int h, int v) const { return PixelValue2Color(map(), Value(h, v)); }
  bool IsWhite(int h, int v) const {
    RGBColor c = Color(h, v);
    return c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF;
  }
  // Every pixel that is not white.
  PixelSet Marked() const {
    PixelSet s;
    const Rect& b = map().bounds;
    for (int v = b.top; v < b.bottom; ++v)
      for (int h = b.left; h < b.right; ++h)
        if (!IsWhite(h, v)) s.insert({h, v});
    return s;
  }
  std::vector<std::uint8_t> Snapshot() const {
    auto bytes = Bytes(Handle(map().baseAddr));
    return {bytes.begin(), bytes.end()};
  }

 private:
  GWorldPtr world_ = nullptr;
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
};

// The pixels of a union of rects given as {left, top, right, bottom}.
inline PixelSet RectsSet(const std::vector<std::vector<int>>& rects) {
  PixelSet s;
  for (const auto& r : rects)
    for (int v = r[1]; v < r[3]; ++v)
      for (int h = r[0]; h < r[2]; ++h) s.insert({h, v});
  return s;
}

// Where test pictures go.
inline std::string OutputPath(const std::string& name) {
  return std::string(ORB_BUILD_DIR) + "/" + name;
}

}  // namespace tb::testing
