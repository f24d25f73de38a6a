/*
 * Reads a template's fields in sequence. The readers for numbers and text all take their data
 * through Bytes, which checks the length before it moves the offset.
 */
#include "platform/framework/template_reader.h"

#include "platform/failures/failures.h"

namespace fw {

void TemplateReader::Need(std::size_t n) const {
  // The offset never passes the end, so this subtraction cannot wrap, while at_ + n could for a
  // huge n.
  if (n > bytes_.size() - at_)
    tb::Failure(kTemplateTruncatedErr, 0, "view template ends inside " + what_);
}

void TemplateReader::BadField(std::string_view field) const {
  tb::Failure(kTemplateBadFieldErr, 0, "bad field '" + std::string(field) + "' in " + what_);
}

std::span<const std::uint8_t> TemplateReader::Bytes(std::size_t n) {
  Need(n);
  auto out = bytes_.subspan(at_, n);
  at_ += n;
  return out;
}

std::uint8_t TemplateReader::U8() { return Bytes(1)[0]; }

std::uint16_t TemplateReader::U16() {
  auto b = Bytes(2);
  return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}

std::int16_t TemplateReader::I16() { return static_cast<std::int16_t>(U16()); }

std::uint32_t TemplateReader::U32() {
  // Read in a statement of its own, because C++ does not fix the order in which the two operands
  // of | are evaluated.
  const std::uint32_t high = U16();
  return (high << 16) | U16();
}

std::int32_t TemplateReader::I32() { return static_cast<std::int32_t>(U32()); }

std::string TemplateReader::PString() {
  const std::size_t n = U8();
  auto b = Bytes(n);
  return std::string(b.begin(), b.end());
}

std::int16_t TemplateReader::I16In(std::int16_t min, std::int16_t max) {
  const std::int16_t v = I16();
  if (v < min || v > max) BadField(std::to_string(v));
  return v;
}

void TemplateReader::Align2() {
  if (at_ % 2) Bytes(1);
}

}  // namespace fw
