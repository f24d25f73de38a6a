// Named reference plane pairs and axes of an element store. Entries 1 and 2
// of each list are built in; the user's saved entries follow. The entries
// are stored in the store's record as 96-byte plane pairs and 54-byte axes.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/framework/list.h"
#include "platform/text/pstring.h"

class TLimitPlane;

inline constexpr std::int32_t kPlanesEntrySize = 96;
inline constexpr std::int32_t kAxisEntrySize = 54;
inline constexpr std::uint32_t kAxisEntryTrailer = 0x41312E30;  // file bytes "0.1A"
// Saved entries each list holds besides the two built-in ones.
inline constexpr std::int32_t kMaxSavedPlanesOrAxes = 150;

// A named pair of limit planes; both planes are owned.
class TPlanes : public fw::TObject {
  ORB_FW_DECLARE_CLASS(TPlanes)
 public:
  // No planes, empty name.
  TPlanes() = default;
  // Both planes horizontal at their heights; the name cut to 31 characters.
  TPlanes(double secondHeight, double firstHeight, std::string_view name);
  // Copies of both planes.
  TPlanes(const TPlanes& other);
  ~TPlanes() override;

  // The 32-byte name, the first plane and the second plane.
  void Write(std::int16_t file) const;
  // Reads the 96 bytes into this entry (making missing planes), flipping the
  // eight reals when the drawing is of the other byte order.
  void Read(std::int16_t file);
  void FlipBytes();

  TLimitPlane* first = nullptr;
  TLimitPlane* second = nullptr;
  tb::Str31 name;
};

// A named axis: its kind and its position as two view coordinates.
class TAxis : public fw::TObject {
  ORB_FW_DECLARE_CLASS(TAxis)
 public:
  // Kind 3, data (0, 0), empty name.
  TAxis() = default;
  TAxis(const double data[2], std::int16_t kind, std::string_view name);
  TAxis(const TAxis&) = default;

  // Kind, data, name, then the u32 0x41312E30.
  void Write(std::int16_t file) const;
  // Reads 54 bytes; the trailing word is not checked. Kind and data are
  // flipped when the drawing is of the other byte order.
  void Read(std::int16_t file);
  void FlipBytes();

  std::int16_t kind = 3;
  double data[2] = {0, 0};
  tb::Str31 name;
};

// The plane pairs of a store, numbered from 1; the list owns its entries.
class TPlanesList : public fw::TList {
  ORB_FW_DECLARE_CLASS(TPlanesList)
 public:
  TPlanesList() : fw::TList(true) {}
  TPlanesList(const TPlanesList& other) : fw::TList(other) {}

  TPlanes* At(fw::ArrayIndex index) const { return AtAs<TPlanes>(index); }
  // The entry count, less the two built-in ones when userOnly is set.
  std::int32_t CountUser(bool userOnly) const;
  // The first entry whose name equals the text, ignoring letter case; 0.
  fw::ArrayIndex FindByName(std::string_view name) const;
};

// The axes of a store, numbered from 1; the list owns its entries.
class TAxisList : public fw::TList {
  ORB_FW_DECLARE_CLASS(TAxisList)
 public:
  TAxisList() : fw::TList(true) {}
  TAxisList(const TAxisList& other) : fw::TList(other) {}

  TAxis* At(fw::ArrayIndex index) const { return AtAs<TAxis>(index); }
  std::int32_t CountUser(bool userOnly) const;
  fw::ArrayIndex FindByName(std::string_view name) const;
};
