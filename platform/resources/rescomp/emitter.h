// Turning statements into payload bytes: the big-endian writer, number
// parsing with range checks, and the generic typed fields that every
// resource body can use.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/resources/rescomp/source_tree.h"

namespace rescomp {

// What the statements of one compile share.
struct CompileContext {
  std::filesystem::path baseDir;              // where included files are looked up
  std::set<std::filesystem::path>* included;  // files read, for build dependencies
};

class ByteWriter {
 public:
  std::vector<std::uint8_t>& bytes() { return bytes_; }
  std::size_t size() const { return bytes_.size(); }
  void U8(std::uint32_t v) { bytes_.push_back(static_cast<std::uint8_t>(v)); }
  void U16(std::uint32_t v) {
    U8(v >> 8);
    U8(v);
  }
  void U32(std::uint32_t v) {
    U16(v >> 16);
    U16(v);
  }
  void Append(std::string_view s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
  void Append(const std::vector<std::uint8_t>& b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
  }
  void Zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  void Align(std::size_t n) {
    if (n > 1) Zeros((n - bytes_.size() % n) % n);
  }
  void Put16At(std::size_t at, std::uint32_t v) {
    bytes_[at] = static_cast<std::uint8_t>(v >> 8);
    bytes_[at + 1] = static_cast<std::uint8_t>(v);
  }
  void Put32At(std::size_t at, std::uint32_t v) {
    Put16At(at, v >> 16);
    Put16At(at + 2, v);
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A number: decimal (with an optional '-'), 0x hexadecimal, or a quoted
// code of 1, 2 or 4 characters. Raises unless it fits `bits` bits as a signed
// or an unsigned value.
std::int64_t Number(const Statement& s, const Token& t, int bits);
// Argument i as a number; raises when it is missing.
std::int64_t NumberArg(const Statement& s, std::size_t i, int bits);
// The concatenation of the quoted texts from argument `from` on; raises for
// any other token or when there is none.
std::string Texts(const Statement& s, std::size_t from);
// A length-prefixed text; raises when it is over 255 bytes.
void PascalString(const Statement& s, ByteWriter& out, const std::string& text);
// Raises unless the statement has exactly `n` arguments after its keyword.
void ExpectArgs(const Statement& s, std::size_t n);
// Raises when the statement has a block.
void NoBlock(const Statement& s);

// Writes one generic field statement:
//   i8 u8 i16 u16 i32 u32 <numbers...>   rect t l b r   point v h   fixed <real>
//   pstring "text"...   pfield <size> "text"...   cstring "text"...   chars "text"...
//   hex <digits...> | hex { rows }   pad <n>   align <n>
//   file "path" [offset <n>] [length <n>]
//   list <i8|u8|i16|u16|i32|u32> { item { fields } ... }   (the item count, then the items)
//   sized <u8|u16|u32> { fields }                          (the byte length, then the bytes)
//   view "Class" { ... }                                   (a view template record)
// `align` counts from the start of the resource, or of the enclosing `sized`
// block or view `fields` block.
void EmitField(const Statement& s, ByteWriter& out, CompileContext& ctx);
void EmitFields(const std::vector<Statement>& block, ByteWriter& out, CompileContext& ctx);

// A framework view record, nested subviews included.
void EmitView(const Statement& s, ByteWriter& out, CompileContext& ctx);

}  // namespace rescomp
