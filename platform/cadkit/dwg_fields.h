// One field of a DWG object read or written through the same call, so that a
// single walk over an object's fields serves the reader and the writer and
// the two forms cannot drift apart. `kReading` tells a walk which way it
// goes where a count sizes what follows.
#pragma once

#include <cstdint>
#include <string>

#include "platform/cadkit/cad_types.h"
#include "platform/cadkit/dwg_bits.h"

namespace cad {

// The releases whose fields differ.
enum class DwgRelease : std::uint8_t { kR13, kR14, k2000 };

class DwgFieldReader {
 public:
  static constexpr bool kReading = true;
  explicit DwgFieldReader(DwgBitReader& r) : r_(r) {}
  void B(bool& v) { v = r_.B(); }
  void BS(std::int16_t& v) { v = r_.BS(); }
  void BL(std::int32_t& v) { v = r_.BL(); }
  void RC(std::uint8_t& v) { v = r_.RC(); }
  void BD(double& v) { v = r_.BD(); }
  void RD(double& v) { v = r_.RD(); }
  void TV(std::string& v) { v = r_.TV(); }
  void BB(std::uint8_t& v) { v = r_.BB(); }
  void H(DwgHandleRef& v) { v = r_.H(); }
  // Bytes the toolkit does not keep: passed over, written as zeros.
  void Skip(std::size_t bytes) { r_.Bytes(bytes); }
  void DD(double& v, double def) { v = r_.DD(def); }
  void BT(double& v, bool r2000) { v = r_.BT(r2000); }
  void BE(Point3& p, bool r2000) {
    double v[3];
    r_.BE(r2000, v);
    p = {v[0], v[1], v[2]};
  }
  void P3(Point3& p) {
    BD(p.x);
    BD(p.y);
    BD(p.z);
  }
  void RD2(Point2& p) {
    RD(p.x);
    RD(p.y);
  }
  void BD2(Point2& p) {
    BD(p.x);
    BD(p.y);
  }
  // A count of items each taking at least `bitsEach` bits: read as BL, BS
  // or RC (by `width` 32, 16 or 8) and refused when the object cannot hold
  // that many.
  void Count(std::size_t& n, unsigned width, std::size_t bitsEach, const char* what) {
    std::int64_t v = width == 32 ? r_.BL() : width == 16 ? r_.BS() : r_.RC();
    const std::size_t left = r_.BitEnd() - r_.BitPos();
    if (v < 0 || static_cast<std::uint64_t>(v) * bitsEach > left)
      r_.Fail(std::string("more ") + what + " than the object holds");
    n = static_cast<std::size_t>(v);
  }
  void Fail(const std::string& what) { r_.Fail(what); }

 private:
  DwgBitReader& r_;
};

class DwgFieldWriter {
 public:
  static constexpr bool kReading = false;
  explicit DwgFieldWriter(DwgBitWriter& w) : w_(w) {}
  void B(bool& v) { w_.B(v); }
  void BS(std::int16_t& v) { w_.BS(v); }
  void BL(std::int32_t& v) { w_.BL(v); }
  void RC(std::uint8_t& v) { w_.RC(v); }
  void BD(double& v) { w_.BD(v); }
  void RD(double& v) { w_.RD(v); }
  void TV(std::string& v) { w_.TV(v); }
  void BB(std::uint8_t& v) { w_.BB(v); }
  void H(DwgHandleRef& v) { w_.H(v); }
  void Skip(std::size_t bytes) { w_.RawBytes(std::string(bytes, '\0')); }
  void DD(double& v, double def) { w_.DD(v, def); }
  void BT(double& v, bool r2000) { w_.BT(v, r2000); }
  void BE(Point3& p, bool r2000) {
    const double v[3] = {p.x, p.y, p.z};
    w_.BE(v, r2000);
  }
  void P3(Point3& p) {
    BD(p.x);
    BD(p.y);
    BD(p.z);
  }
  void RD2(Point2& p) {
    RD(p.x);
    RD(p.y);
  }
  void BD2(Point2& p) {
    BD(p.x);
    BD(p.y);
  }
  void Count(std::size_t& n, unsigned width, std::size_t, const char*) {
    if (width == 32)
      w_.BL(static_cast<std::int32_t>(n));
    else if (width == 16)
      w_.BS(static_cast<std::int16_t>(n));
    else
      w_.RC(static_cast<std::uint8_t>(n));
  }
  void Fail(const std::string&) {}

 private:
  DwgBitWriter& w_;
};

}  // namespace cad
