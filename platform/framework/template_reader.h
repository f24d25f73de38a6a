// Reading the big-endian fields of a 'View' template with every length
// checked: running past the end raises kTemplateTruncatedErr, a value out of
// its range raises kTemplateBadFieldErr.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/failures/error_codes.h"

namespace fw {

// The failure codes of template reading.
inline constexpr std::int16_t kTemplateTruncatedErr = tb::kEofErr;   // the bytes end too soon
inline constexpr std::int16_t kTemplateBadFieldErr = tb::kParamErr;  // a field's value is wrong

class TemplateReader {
 public:
  TemplateReader(std::span<const std::uint8_t> bytes, std::string_view what)
      : bytes_(bytes), what_(what) {}

  std::uint8_t U8();
  std::int16_t I16();
  std::uint16_t U16();
  std::int32_t I32();
  std::uint32_t U32();
  bool Bool() { return U8() != 0; }
  // A length-prefixed text (Mac Roman bytes).
  std::string PString();
  // A 16-bit value that must lie in [min, max].
  std::int16_t I16In(std::int16_t min, std::int16_t max);
  // Skips to the next even offset (from the start of the bytes).
  void Align2();
  std::span<const std::uint8_t> Bytes(std::size_t n);

  std::size_t Offset() const { return at_; }
  std::size_t Remaining() const { return bytes_.size() - at_; }
  bool AtEnd() const { return at_ == bytes_.size(); }
  // What is being read, for failure messages.
  const std::string& What() const { return what_; }
  // Raises kTemplateBadFieldErr naming the field.
  [[noreturn]] void BadField(std::string_view field) const;

 private:
  void Need(std::size_t n) const;
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  std::string what_;
};

}  // namespace fw
