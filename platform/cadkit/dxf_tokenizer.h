// DxfTokenizer: splits a DXF file into group code / value pairs in one
// pass, from bytes held in memory or from DxfBytes filled as it reads. ASCII files are read line by
// line (a code line, then a value line); binary files (recognised by their 22-byte sentinel) by
// their typed values, with 2-byte group codes, or 1-byte codes for files of R12. Numbers are
// converted as the pairs are read (std::from_chars); strings are views into the file's bytes and
// live as long as they do.
//
// DxfBytes reads a file in steps just ahead of the tokenizer, into one
// buffer sized from the file, so that the bytes a token is read from are
// still in the cache: a file read whole first has pushed its own start and
// everything else out of it by the time its first pair is read. The buffer
// never moves; when the data passes the size it was given (a file that
// tells no size, or grows while it is read) a larger one takes the rest,
// and the earlier ones are kept, so every view handed out stays valid.
//
// A pair that cannot be read (a code line without its value line, a code
// that is not a number, a number that does not read, binary data cut short)
// stops the tokenizer with an error naming the line, or the byte offset of
// binary data.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cadkit/cad_types.h"

namespace cad {

struct DxfToken {
  std::int16_t code = 0;
  GroupKind kind = GroupKind::kString;
  std::string_view text;  // strings, handles, binary as hexadecimal (ASCII files)
  double real = 0;
  std::int64_t integer = 0;
  std::uint32_t where = 0;  // line of the code (ASCII) or byte offset (binary)
};

// Where DxfBytes takes its bytes from.
class DxfByteSource {
 public:
  virtual ~DxfByteSource() = default;
  // Copies up to `room` (at least 1) next bytes to `into`; the count
  // copied, 0 at the end of the data or when reading fails.
  virtual std::size_t Read(char* into, std::size_t room) = 0;
};

class DxfBytes {
 public:
  static constexpr std::size_t kStep = std::size_t{128} << 10;

  // All the bytes, at hand already.
  explicit DxfBytes(std::string_view whole);
  // Bytes read from `source` as they are asked for, `step` at a time (or
  // more when more is asked); `expected` is the size the data is thought
  // to have, 0 when it is not known.
  DxfBytes(DxfByteSource& source, std::size_t expected, std::size_t step = kStep);
  DxfBytes(const DxfBytes&) = delete;
  DxfBytes& operator=(const DxfBytes&) = delete;

  // The bytes read so far.
  std::string_view Filled() const { return filled_; }
  // Reads on until `end` bytes are at hand or the data ends; true when
  // they are.
  bool Have(std::size_t end) { return end <= filled_.size() || FillTo(end); }
  // The size the data is thought to have: the size given, or the bytes
  // read if more.
  std::size_t Expected() const { return std::max(expected_, filled_.size()); }

 private:
  bool FillTo(std::size_t end);

  DxfByteSource* source_ = nullptr;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  // Buffers the data outgrew, kept for the views into them.
  std::vector<std::unique_ptr<char[]>> earlier_;
  std::string_view filled_;
  std::size_t expected_ = 0;
  std::size_t step_ = kStep;
  bool ended_ = true;
};

class DxfTokenizer {
 public:
  explicit DxfTokenizer(std::string_view bytes);
  // Reads from `bytes`, which must outlive the tokenizer and its tokens.
  explicit DxfTokenizer(DxfBytes& bytes);

  bool IsBinary() const { return binary_; }
  // Reads the next pair; false at the end of the data or on an error.
  bool Next(DxfToken& token);
  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }
  // Bytes consumed so far.
  std::size_t Position() const { return pos_; }
  // The size of the data (as far as it is known while it is read).
  std::size_t Size() const { return more_ ? more_->Expected() : data_.size(); }
  // The place of the last pair read, for error messages ("line 12", "byte
  // offset 345").
  std::string Where(std::uint32_t where) const;

 private:
  bool NextAscii(DxfToken& token);
  bool NextBinary(DxfToken& token);
  bool Fail(std::string message);
  bool ReadLine(std::string_view& line);
  void Start();
  // True when the data reaches `end` bytes, reading on as needed.
  bool Have(std::size_t end) { return end <= data_.size() || More(end); }
  bool More(std::size_t end);
  // The offset of the next `c` at or after `from`, reading on as needed;
  // npos when the data ends first.
  std::size_t Find(char c, std::size_t from) {
    if (from < data_.size())
      if (const void* at = std::memchr(data_.data() + from, c, data_.size() - from))
        return static_cast<std::size_t>(static_cast<const char*>(at) - data_.data());
    return FindOnwards(c, from);
  }
  std::size_t FindOnwards(char c, std::size_t from);

  DxfBytes* more_ = nullptr;  // null when the data is all in data_
  std::string_view data_;
  std::size_t pos_ = 0;
  std::uint32_t line_ = 0;
  bool binary_ = false;
  bool shortCodes_ = false;
  std::string error_;
  // Binary chunks of binary files, as hexadecimal text; kept for the
  // tokenizer's life so that the tokens' views stay valid.
  std::deque<std::string> chunks_;
};

}  // namespace cad
