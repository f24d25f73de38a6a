// Fields the packed dimension records share: points as plane vectors, Str31
// texts, and the text style, tolerances, prefix and suffix a record takes
// from its tool's settings block or from its element panel. The records are
// packed, so every field is read and written by value, never bound to a
// reference.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "core/layout.h"
#include "dimensions/chain_dim.h"
#include "dimensions/dimension_style.h"
#include "document/element_record.h"
#include "ui/dialogs/my_dial_view.h"

namespace dim_fields {

inline RealPair Add(RealPair a, RealPair b) { return {a.first + b.first, a.second + b.second}; }
inline RealPair Sub(RealPair a, RealPair b) { return {a.first - b.first, a.second - b.second}; }
inline RealPair Mul(double k, RealPair a) { return {k * a.first, k * a.second}; }
inline double Dot(RealPair a, RealPair b) { return a.first * b.first + a.second * b.second; }
inline double Norm(RealPair a) { return std::hypot(a.first, a.second); }

inline RealPair Of(const Point2DRecord& p) { return {p.first, p.second}; }
inline RealPair Of(const DimPoint& p) { return {p.x, p.y}; }
inline void Put(Point2DRecord& p, RealPair v) {
  p.first = v.first;
  p.second = v.second;
}
inline void Put(DimPoint& p, RealPair v) {
  p.x = v.first;
  p.y = v.second;
}

// A Str31 field's text (a length above 31 is read as 31).
inline std::string Str(const std::uint8_t* field) {
  return std::string(reinterpret_cast<const char*>(field + 1), std::min<std::size_t>(field[0], 31));
}
inline tb::Str255 Str31Text(const std::uint8_t field[32]) { return tb::Str255(Str(field)); }

// The text font, face and justification, the tolerances and whether they
// show, the prefix and the suffix of a settings block, into a record.
template <class Settings, class Record>
void TakeTextAndToleranceSettings(const Settings& s, Record& r) {
  r.textFont = s.textFont;
  r.textFace = s.textFace;
  r.justification = s.justification;
  r.plusTolerance = s.plusTolerance;
  r.minusTolerance = s.minusTolerance;
  r.tolerancesShown = s.tolerancesShown;
  std::memcpy(r.prefix, s.prefix, 32);
  std::memcpy(r.suffix, s.suffix, 32);
}

// The tolerance controls ('PoTo', 'NeTo', 'Tole') and the prefix and
// suffix fields ('Pref', 'Sufi') of an element's panel, shown from a record
// and read back into it.
template <class Record>
void FillToleranceAndAffixControls(TMyDialView& panel, const Record& r) {
  panel.SetFormatRealById(fw::MakeID("PoTo"), r.plusTolerance, tb::Str255(""), 3);
  panel.SetFormatRealById(fw::MakeID("NeTo"), r.minusTolerance, tb::Str255(""), 3);
  panel.SetCheckById(fw::MakeID("Tole"), r.tolerancesShown != 0);
  panel.SetFieldTextById(fw::MakeID("Pref"), Str31Text(r.prefix));
  panel.SetFieldTextById(fw::MakeID("Sufi"), Str31Text(r.suffix));
}
template <class Record>
void ReadToleranceAndAffixControls(TMyDialView& panel, Record& r) {
  r.plusTolerance = panel.GetFormatRealById(fw::MakeID("PoTo"));
  r.minusTolerance = panel.GetFormatRealById(fw::MakeID("NeTo"));
  r.tolerancesShown = panel.GetCheckById(fw::MakeID("Tole")) ? 1 : 0;
  tb::Str255 text;
  panel.GetFieldTextById(fw::MakeID("Pref"), text);
  SetStr31Field(r.prefix, text.View());
  panel.GetFieldTextById(fw::MakeID("Sufi"), text);
  SetStr31Field(r.suffix, text.View());
}

}  // namespace dim_fields
