// A text-editing test bench: a headless host for the mouse, keyboard and
// clock, an offscreen port that the records draw into, and helpers to read a
// record's text and style runs.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/events/events.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/scrap/scrap.h"
#include "platform/textedit/textedit.h"

namespace tb::testing {

class TEBench : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = static_cast<host::HeadlessHost*>(
        &host::Install(std::make_unique<host::HeadlessHost>(400, 300)));
    ResetEvents();
    ResetScrap();
    TEResetScrap();
    if (!IsGrafInitialized()) InitGraf(400, 300);
    Rect r{0, 0, 300, 400};
    ASSERT_EQ(NewGWorld(&world_, 32, &r, kNoHandle, nullptr, 0), 0);
    GetGWorld(&savedPort_, &savedDevice_);
    SetGWorld(world_, nullptr);
    TextFont(geneva);
    TextSize(12);
  }
  void TearDown() override {
    for (TEHandle h : records_) TEDispose(h);
    SetGWorld(savedPort_, savedDevice_);
    DisposeGWorld(world_);
    ResetScrap();
    TEResetScrap();
    ResetEvents();
    host::Uninstall();
  }

  // A record over (left, top) of the given size, disposed at the end.
  TEHandle Make(bool styled, Rect dest = {10, 10, 110, 210}) {
    TEHandle h = styled ? TEStyleNew(&dest, &dest) : TENew(&dest, &dest);
    records_.push_back(h);
    return h;
  }
  void Drop(TEHandle h) {
    std::erase(records_, h);
    TEDispose(h);
  }

  static std::string Text(TEHandle h) {
    auto b = Bytes(TEGetText(h));
    return {reinterpret_cast<const char*>(b.data()), b.size()};
  }
  static void Set(TEHandle h, const std::string& s) {
    TESetText(s.data(), static_cast<std::int32_t>(s.size()), h);
  }
  static void Type(TEHandle h, const std::string& s) {
    for (char c : s) TEKey(static_cast<std::uint8_t>(c), h);
  }
  static std::pair<int, int> Sel(TEHandle h) { return {TERecOf(h)->selStart, TERecOf(h)->selEnd}; }
  // The runs of a styled record as (start, style) pairs, the end entry too.
  static std::vector<std::pair<int, int>> Runs(TEHandle h) {
    const auto* sr = DerefAs<TEStyleRec>(TEGetStyleHandle(h));
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i <= sr->nRuns; ++i)
      out.push_back({sr->runs[i].startChar, sr->runs[i].styleIndex});
    return out;
  }
  static const STElement& StyleEntry(TEHandle h, int index) {
    return DerefAs<STElement>(DerefAs<TEStyleRec>(TEGetStyleHandle(h))->styleTab)[index];
  }
  static TextStyle StyleAt(TEHandle h, int offset) {
    TextStyle ts;
    TEGetStyle(static_cast<std::int16_t>(offset), &ts, nullptr, nullptr, h);
    return ts;
  }

  // Takes the next mouse-down off the queue and hands it to the record, as an
  // event loop would.
  void ClickFromQueue(TEHandle h) {
    EventRecord ev;
    while (GetNextEvent(everyEvent, &ev)) {
      if (ev.what == mouseDown) {
        Point p = ev.where;
        GlobalToLocal(&p);
        TEClick(p, (ev.modifiers & shiftKey) != 0, h);
        return;
      }
    }
    ADD_FAILURE() << "no mouse-down queued";
  }

  std::uint32_t Pixel(int h, int v) const {
    const PixMap& pm = *DerefAs<PixMap>(world_->portPixMap);
    return ReadPixelValue(pm, GetPixBaseAddr(world_->portPixMap), h - pm.bounds.left,
                          v - pm.bounds.top);
  }
  bool IsWhite(int h, int v) const {
    RGBColor c = PixelValue2Color(*DerefAs<PixMap>(world_->portPixMap), Pixel(h, v));
    return c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF;
  }
  bool IsBlack(int h, int v) const {
    RGBColor c = PixelValue2Color(*DerefAs<PixMap>(world_->portPixMap), Pixel(h, v));
    return c.red == 0 && c.green == 0 && c.blue == 0;
  }
  // Count of non-white pixels in a rect.
  int Ink(const Rect& r) const {
    int n = 0;
    for (int v = r.top; v < r.bottom; ++v)
      for (int x = r.left; x < r.right; ++x)
        if (!IsWhite(x, v)) ++n;
    return n;
  }

  host::HeadlessHost* host_ = nullptr;
  GWorldPtr world_ = nullptr;
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
  std::vector<TEHandle> records_;
};

inline std::string OutputPath(const std::string& name) {
  return std::string(ORB_BUILD_DIR) + "/" + name;
}

}  // namespace tb::testing
