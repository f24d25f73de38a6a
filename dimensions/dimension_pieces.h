// Turning a dimension into plain elements.
//
// Every dimension kind converts the same way: its lines, arcs, heads and
// texts are made one by one through the tools of their kinds, each taking
// the dimension's attributes, and are then wrapped in one 2D group that
// replaces the dimension. `DimensionPieces` gathers the pieces; when a
// failure leaves the conversion part way, the pieces made so far are freed
// and the dimension stays as it was. `Finish` hands the group over and the
// pieces belong to it from then on.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "core/layout.h"
#include "platform/memory/memory.h"

class TTool;
class TToolHandler;
class TOneLineTextTool;

// The font, face and height the texts of a converted dimension take.
struct DimensionTextLook {
  std::int16_t font = 1;
  std::uint8_t face = 0;
  double height = 0;  // world units
};

class DimensionPieces {
 public:
  DimensionPieces(tb::Handle source, TToolHandler& toolHandler);
  ~DimensionPieces();
  DimensionPieces(const DimensionPieces&) = delete;
  DimensionPieces& operator=(const DimensionPieces&) = delete;

  // Makes an element with `tool` from the points and keeps it as a piece.
  tb::Handle Add(TTool& tool, std::initializer_list<RealPair> points);
  // A one-line text from `at` along `direction`, left-aligned.
  tb::Handle AddText(TOneLineTextTool& tool, RealPair at, RealPair direction,
                     const DimensionTextLook& look, const std::string& text);
  // The line heads of `path` (made by `tool`) as pieces of their own after
  // it; the path then has no heads.
  void AddHeadsOf(TTool& tool, tb::Handle path);
  // The plus and minus tolerance texts at half the text height.
  void AddTolerances(TOneLineTextTool& tool, RealPair plusAt, RealPair minusAt, RealPair direction,
                     const DimensionTextLook& look, double plus, double minus,
                     std::int16_t precision);
  // Wraps the pieces in a selected 2D group and returns it.
  tb::Handle Finish();

 private:
  tb::Handle source_;
  TToolHandler& toolHandler_;
  std::vector<tb::Handle> pieces_;
  bool finished_ = false;
};
