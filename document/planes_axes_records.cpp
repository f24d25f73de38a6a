#include "document/planes_axes_records.h"

#include <cstring>

#include "core/limit_plane.h"
#include "document/record_io.h"
#include "platform/text/mac_roman_case.h"

ORB_FW_DEFINE_CLASS(TPlanes, TObject)
ORB_FW_DEFINE_CLASS(TAxis, TObject)
ORB_FW_DEFINE_CLASS(TPlanesList, TList)
ORB_FW_DEFINE_CLASS(TAxisList, TList)

namespace {

constexpr std::string_view kPlanesRecord = "plane pair entry";
constexpr std::string_view kAxisRecord = "axis entry";

// A missing plane is written as four zeros.
void WritePlane(std::int16_t file, const TLimitPlane* plane) {
  if (plane) {
    plane->Write(file);
    return;
  }
  const TLimitPlane none;
  none.Write(file);
}

TLimitPlane* CopyOf(const TLimitPlane* plane) {
  if (!plane) return nullptr;
  auto* copy = new TLimitPlane();
  copy->a = plane->a;
  copy->b = plane->b;
  copy->c = plane->c;
  copy->d = plane->d;
  return copy;
}

}  // namespace

// ---- TPlanes -------------------------------------------------------------

TPlanes::TPlanes(double secondHeight, double firstHeight, std::string_view text)
    : first(new TLimitPlane()), second(new TLimitPlane()) {
  SetHorizontalPlane(*first, firstHeight);
  SetHorizontalPlane(*second, secondHeight);
  name.Assign(text.substr(0, 31));
}

TPlanes::TPlanes(const TPlanes& other)
    : fw::TObject(other),
      first(CopyOf(other.first)),
      second(CopyOf(other.second)),
      name(other.name) {}

TPlanes::~TPlanes() {
  fw::FreeIfObject(first);
  fw::FreeIfObject(second);
}

void TPlanes::Write(std::int16_t file) const {
  record_io::WriteBytes(file, name.bytes, sizeof name.bytes);
  WritePlane(file, first);
  WritePlane(file, second);
}

void TPlanes::Read(std::int16_t file) {
  // The whole entry must be there before anything changes.
  record_io::CheckCount(1, kPlanesEntrySize, kPlanesRecord);
  record_io::ReadBytes(file, name.bytes, sizeof name.bytes, kPlanesRecord);
  if (!first) first = new TLimitPlane();
  if (!second) second = new TLimitPlane();
  first->Read(file);
  second->Read(file);
  if (record_io::Foreign()) FlipBytes();
}

void TPlanes::FlipBytes() {
  if (first) first->FlipBytes();
  if (second) second->FlipBytes();
}

// ---- TAxis ---------------------------------------------------------------

TAxis::TAxis(const double axisData[2], std::int16_t axisKind, std::string_view text)
    : kind(axisKind) {
  // The data may come from a packed record: copied byte for byte.
  std::memcpy(data, axisData, sizeof data);
  name.Assign(text.substr(0, 31));
}

void TAxis::Write(std::int16_t file) const {
  record_io::WriteI16(file, kind);
  record_io::WriteBytes(file, data, sizeof data);
  record_io::WriteBytes(file, name.bytes, sizeof name.bytes);
  record_io::WriteU32(file, kAxisEntryTrailer);
}

void TAxis::Read(std::int16_t file) {
  record_io::CheckCount(1, kAxisEntrySize, kAxisRecord);
  std::int16_t newKind = 0;
  double newData[2];
  tb::Str31 newName;
  std::uint32_t trailer = 0;
  record_io::ReadBytes(file, &newKind, 2, kAxisRecord);
  record_io::ReadBytes(file, newData, sizeof newData, kAxisRecord);
  record_io::ReadBytes(file, newName.bytes, sizeof newName.bytes, kAxisRecord);
  record_io::ReadBytes(file, &trailer, 4, kAxisRecord);  // not checked
  kind = newKind;
  data[0] = newData[0];
  data[1] = newData[1];
  name = newName;
  if (record_io::Foreign()) FlipBytes();
}

void TAxis::FlipBytes() {
  record_io::Swap16(&kind);
  record_io::Swap64(&data[0]);
  record_io::Swap64(&data[1]);
}

// ---- Lists -----------------------------------------------------------------

namespace {

template <class Entry>
fw::ArrayIndex FindEntryByName(const fw::TList& list, std::string_view name) {
  for (fw::ArrayIndex i = 1; i <= list.GetSize(); ++i) {
    const auto* entry = list.AtAs<Entry>(i);
    if (entry && tb::EqualIgnoringCase(entry->name.View(), name)) return i;
  }
  return 0;
}

}  // namespace

std::int32_t TPlanesList::CountUser(bool userOnly) const { return GetSize() - (userOnly ? 2 : 0); }

fw::ArrayIndex TPlanesList::FindByName(std::string_view text) const {
  return FindEntryByName<TPlanes>(*this, text);
}

std::int32_t TAxisList::CountUser(bool userOnly) const { return GetSize() - (userOnly ? 2 : 0); }

fw::ArrayIndex TAxisList::FindByName(std::string_view text) const {
  return FindEntryByName<TAxis>(*this, text);
}
