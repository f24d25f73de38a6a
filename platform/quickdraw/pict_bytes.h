// Big-endian byte reading and writing for picture data. The reader checks
// every length against what is left and raises PictDamage instead of reading
// past its buffer.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/quickdraw/qd_types.h"

namespace tb {

// Raised inside the picture reader when the bytes run out or a length or
// size is impossible; the player turns it into a failure code.
struct PictDamage {
  std::size_t offset;
  const char* what;
};

class PictReader {
 public:
  explicit PictReader(std::span<const std::uint8_t> data) : data_(data) {}

  std::size_t Offset() const { return pos_; }
  std::size_t Left() const { return data_.size() - pos_; }
  bool AtEnd() const { return pos_ >= data_.size(); }

  void Need(std::size_t n, const char* what = "picture data ends early") const {
    if (n > Left()) throw PictDamage{pos_, what};
  }
  std::uint8_t U8() {
    Need(1);
    return data_[pos_++];
  }
  std::uint16_t U16() {
    Need(2);
    std::uint16_t v = static_cast<std::uint16_t>((data_[pos_] << 8) | data_[pos_ + 1]);
    pos_ += 2;
    return v;
  }
  std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
  std::uint32_t U32() {
    std::uint32_t hi = U16();
    return (hi << 16) | U16();
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  Point ReadPoint() {
    Point p;
    p.v = I16();
    p.h = I16();
    return p;
  }
  Rect ReadRect() {
    Rect r;
    r.top = I16();
    r.left = I16();
    r.bottom = I16();
    r.right = I16();
    return r;
  }
  RGBColor ReadRGB() {
    RGBColor c;
    c.red = U16();
    c.green = U16();
    c.blue = U16();
    return c;
  }
  std::span<const std::uint8_t> Take(std::size_t n) {
    Need(n);
    auto s = data_.subspan(pos_, n);
    pos_ += n;
    return s;
  }
  void Skip(std::size_t n) { Take(n); }
  // Version 2 data is word aligned: skips the pad byte after odd data.
  void Align(std::size_t start) {
    if ((pos_ - start) & 1) Skip(1);
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

class PictWriter {
 public:
  std::vector<std::uint8_t>& Bytes() { return out_; }
  void U8(std::uint8_t v) { out_.push_back(v); }
  void U16(std::uint16_t v) {
    out_.push_back(static_cast<std::uint8_t>(v >> 8));
    out_.push_back(static_cast<std::uint8_t>(v));
  }
  void I16(std::int16_t v) { U16(static_cast<std::uint16_t>(v)); }
  void U32(std::uint32_t v) {
    U16(static_cast<std::uint16_t>(v >> 16));
    U16(static_cast<std::uint16_t>(v));
  }
  void WritePoint(Point p) {
    I16(p.v);
    I16(p.h);
  }
  void WriteRect(const Rect& r) {
    I16(r.top);
    I16(r.left);
    I16(r.bottom);
    I16(r.right);
  }
  void WriteRGB(const RGBColor& c) {
    U16(c.red);
    U16(c.green);
    U16(c.blue);
  }
  void Append(std::span<const std::uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }
  void PadToWord() {
    if (out_.size() & 1) out_.push_back(0);
  }

 private:
  std::vector<std::uint8_t> out_;
};

}  // namespace tb
