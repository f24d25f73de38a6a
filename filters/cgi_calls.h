// The engine's CGI function table as the program's export calls it: every
// entry takes the CGI handle, then its own arguments, passed as C variadic
// arguments. The argument list of each index is written here once, as a
// signature, so that the engine and any other table (the tests' recording
// engine) read the arguments the same way:
//   i  a 32-bit integer           d  a double
//   s  a zero-terminated string   h  an address (setup handle, record)
//   n  a 32-bit count for the next v or g
//   v  the address of count points (two doubles each)
//   g  the address of count polygon-set items (CgiPolygonSetItem)
//   2, 4, 6  the address of that many doubles
//   b  the address of an 8-byte pattern
//   f  the address of a font-name record (CgiFontName)
//   x  the address of columns x rows 3-byte pixels (the two integers before)
//   o  the error query's two out addresses (int32 pending flag, int16 code)
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct CgiPolygonSetItem {
  double x;
  double y;
  std::int32_t edgeFlag;  // 1 visible, 3 close and visible
};

// 16-bit length in a 4-byte slot, then up to 64 characters (zero-ended
// when fewer).
struct CgiFontName {
  std::int32_t length;
  char name[65];
};

inline constexpr int kCgiTableEntries = 400;

// The signature of a table index, or null for an index the export never
// calls.
constexpr const char* CgiSignature(int index) {
  switch (index) {
    case 315:
      return "sss";
    case 302:
      return "ssihh";
    case 304:
      return "s";
    case 5:
      return "s";
    case 255:
      return "is";
    case 299:
      return "io";
    case 31:
      return "iii";
    case 51:
      return "id";
    case 58:
    case 309:
    case 109:
    case 162:
      return "4";
    case 59:
    case 150:
    case 160:
    case 169:
    case 175:
      return "iii";
    case 96:
    case 97:
    case 105:
      return "nv";
    case 106:
      return "ng";
    case 110:
      return "2d";
    case 116:
      return "6";
    case 149:
    case 161:
    case 174:
      return "d";
    case 178:
      return "iiiib";
    case 208:
      return "f";
    case 100:
      return "2is";
    case 107:
      return "6iiiix";
    case 6:
    case 7:
    case 190:
    case 191:
    case 256:
    case 305:
    case 306:
    case 307:
      return "";
    case 29:
    case 30:
    case 32:
    case 33:
    case 34:
    case 42:
    case 53:
    case 54:
    case 56:
    case 62:
    case 65:
    case 157:
    case 168:
    case 171:
    case 176:
      return "i";
    default:
      return nullptr;
  }
}

// Whether `available` bytes hold the pixels of a cell array of `cols` by
// `rows` cells, three bytes each; false for a count that is not positive.
// The counts come from records other code made, so the size is divided
// down rather than multiplied up: no product can overflow.
inline bool CellBytesFit(std::int64_t cols, std::int64_t rows, std::uint64_t available) {
  return cols > 0 && rows > 0 && std::uint64_t(cols) <= available / 3 / std::uint64_t(rows);
}

// One call as read from its arguments: integers (counts, flags, colour
// slots, edge flags) in `ints`, every double (points too) in `reals`, the
// strings in `texts`, pattern and pixel bytes in `bytes`. The error query's
// out addresses are kept in `pendingOut` and `codeOut`.
struct CgiCall {
  int index = 0;
  std::vector<std::int64_t> ints;
  std::vector<double> reals;
  std::vector<std::string> texts;
  std::vector<std::uint8_t> bytes;
  std::int32_t* pendingOut = nullptr;
  std::int16_t* codeOut = nullptr;
};

// Reads the arguments after the handle by the index's signature. False for
// an index without one.
inline bool ReadCgiCall(int index, va_list args, CgiCall* call) {
  const char* sig = CgiSignature(index);
  call->index = index;
  if (!sig) return false;
  std::int64_t count = 0;
  for (const char* c = sig; *c; ++c) {
    switch (*c) {
      case 'i':
        call->ints.push_back(va_arg(args, std::int32_t));
        break;
      case 'n':
        count = va_arg(args, std::int32_t);
        call->ints.push_back(count);
        break;
      case 'd':
        call->reals.push_back(va_arg(args, double));
        break;
      case 's': {
        const char* s = va_arg(args, const char*);
        call->texts.emplace_back(s ? s : "");
        break;
      }
      case 'h':
        call->ints.push_back(std::int64_t(va_arg(args, std::uintptr_t)));
        break;
      case '2':
      case '4':
      case '6': {
        const double* p = va_arg(args, const double*);
        for (int k = 0; k < *c - '0'; ++k) call->reals.push_back(p ? p[k] : 0.0);
        break;
      }
      case 'v': {
        const double* p = va_arg(args, const double*);
        for (std::int64_t k = 0; p && k < 2 * count; ++k) call->reals.push_back(p[k]);
        break;
      }
      case 'g': {
        const CgiPolygonSetItem* p = va_arg(args, const CgiPolygonSetItem*);
        for (std::int64_t k = 0; p && k < count; ++k) {
          call->reals.push_back(p[k].x);
          call->reals.push_back(p[k].y);
          call->ints.push_back(p[k].edgeFlag);
        }
        break;
      }
      case 'b': {
        const std::uint8_t* p = va_arg(args, const std::uint8_t*);
        if (p) call->bytes.assign(p, p + 8);
        break;
      }
      case 'f': {
        const CgiFontName* f = va_arg(args, const CgiFontName*);
        if (f) {
          const std::size_t n = std::size_t(std::min<std::int32_t>(std::max(f->length, 0), 64));
          call->texts.emplace_back(f->name, n);
        }
        break;
      }
      case 'x': {
        const std::uint8_t* p = va_arg(args, const std::uint8_t*);
        const std::size_t n = call->ints.size();
        const std::int64_t cols = n >= 4 ? call->ints[n - 4] : 0;
        const std::int64_t rows = n >= 4 ? call->ints[n - 3] : 0;
        // Two 32-bit counts: their product, times 3, fits 64 unsigned bits.
        if (p && cols > 0 && rows > 0)
          call->bytes.assign(p, p + std::uint64_t(cols) * std::uint64_t(rows) * 3);
        break;
      }
      case 'o':
        call->pendingOut = va_arg(args, std::int32_t*);
        call->codeOut = va_arg(args, std::int16_t*);
        break;
      default:
        return false;
    }
  }
  return true;
}

// ---- The recorded metafile ----
// The engine records every call of an export as one element record: the
// 16-byte header (id = the table index, length = the parameter bytes),
// then the counts of integers, reals, texts and bytes (four int32), the
// integers (int64 each), the reals (f64 each), each text as an int32
// length and its characters, and the bytes. Little-endian throughout.
inline std::size_t CgiRecordLength(const CgiCall& call) {
  std::size_t length = 16 + 8 * (call.ints.size() + call.reals.size()) + call.bytes.size();
  for (const std::string& t : call.texts) length += 4 + t.size();
  return length;
}

// Writes the record of `call` at `p`, which has room for 16 + length bytes.
inline void WriteCgiRecord(const CgiCall& call, std::size_t length, std::uint8_t* p) {
  auto put = [&p](const void* from, std::size_t n) {
    if (n) std::memcpy(p, from, n);
    p += n;
  };
  const std::uint32_t head[4] = {std::uint32_t(call.index), std::uint32_t(length), 0, 0};
  put(head, sizeof head);
  const std::int32_t counts[4] = {std::int32_t(call.ints.size()), std::int32_t(call.reals.size()),
                                  std::int32_t(call.texts.size()), std::int32_t(call.bytes.size())};
  put(counts, sizeof counts);
  put(call.ints.data(), call.ints.size() * 8);
  put(call.reals.data(), call.reals.size() * 8);
  for (const std::string& t : call.texts) {
    const std::int32_t n = std::int32_t(t.size());
    put(&n, 4);
    put(t.data(), t.size());
  }
  put(call.bytes.data(), call.bytes.size());
}

inline void AppendCgiRecord(const CgiCall& call, std::vector<std::uint8_t>& out) {
  const std::size_t length = CgiRecordLength(call);
  const std::size_t start = out.size();
  out.resize(start + 16 + length);
  WriteCgiRecord(call, length, out.data() + start);
}

// A list of plain records that grows a chunk at a time: adding one never
// copies or moves those before it, so a list of a million records costs no
// reallocation and no second copy of what it holds.
template <class T>
class ChunkedList {
 public:
  static constexpr std::size_t kChunkBits = 14;
  static constexpr std::size_t kChunk = std::size_t(1) << kChunkBits;

  // Room for one more record. Throws std::bad_alloc with nothing changed.
  void ReserveOne() {
    if (size_ == chunks_.size() * kChunk) [[unlikely]]
      Grow();
  }
  void push_back(const T& v) {
    ReserveOne();
    chunks_[size_ >> kChunkBits][size_ & (kChunk - 1)] = v;
    ++size_;
  }
  const T& operator[](std::size_t k) const { return chunks_[k >> kChunkBits][k & (kChunk - 1)]; }
  std::size_t size() const { return size_; }
  void clear() {
    chunks_.clear();
    size_ = 0;
  }
  void swap(ChunkedList& other) {
    chunks_.swap(other.chunks_);
    std::swap(size_, other.size_);
  }

 private:
  [[gnu::noinline]] void Grow() {
    chunks_.reserve(chunks_.size() + 1);
    chunks_.push_back(std::unique_ptr<T[]>(new T[kChunk]));
  }

  std::vector<std::unique_ptr<T[]>> chunks_;
  std::size_t size_ = 0;
};

// Element records kept one after the other in blocks that never move:
// adding a record neither copies nor moves the ones before it, so a
// metafile of many records grows without reallocating what it holds, and
// a record's address stays valid until the store is cleared.
class CgiRecordStore {
 public:
  static constexpr std::size_t kBlockSize = std::size_t(1) << 20;

  // Room for a record of `size` bytes (its header included), noted as the
  // next record. Throws std::bad_alloc with nothing added.
  std::uint8_t* Add(std::size_t size) {
    if (blocks_.empty() || blocks_.back().size - blocks_.back().used < size) {
      const std::size_t n = std::max(size, kBlockSize);
      records_.ReserveOne();
      blocks_.reserve(blocks_.size() + 1);
      blocks_.push_back(Block{std::unique_ptr<std::uint8_t[]>(new std::uint8_t[n]), n, 0});
    }
    Block& b = blocks_.back();
    std::uint8_t* at = b.bytes.get() + b.used;
    records_.push_back(Record{at, size});
    b.used += size;
    return at;
  }
  // A copy of the record at `record`.
  void Append(const std::uint8_t* record, std::size_t size) {
    std::memcpy(Add(size), record, size);
  }
  std::size_t size() const { return records_.size(); }
  const std::uint8_t* Data(std::size_t k) const { return records_[k].at; }
  std::size_t Size(std::size_t k) const { return records_[k].size; }
  void Clear() {
    blocks_.clear();
    records_.clear();
  }
  void Swap(CgiRecordStore& other) {
    blocks_.swap(other.blocks_);
    records_.swap(other.records_);
  }

 private:
  struct Block {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size;
    std::size_t used;
  };
  struct Record {
    const std::uint8_t* at;
    std::size_t size;
  };
  std::vector<Block> blocks_;
  ChunkedList<Record> records_;
};

// Records call `index` from its arguments straight into `store` (a
// CgiRecordStore, or anything else whose Add answers the room for a record
// of a given size): the same record ReadCgiCall and WriteCgiRecord make,
// without gathering the arguments into a call's arrays first. The
// arguments are read once into slots (a signature has at most six),
// measured, and written into the record's room. False for an index without
// a signature or one whose arguments are out addresses (the error query),
// which is never recorded. Throws std::bad_alloc with nothing added.
template <class Store>
[[gnu::always_inline]] inline bool RecordCgiCall(int index, va_list args, Store* store) {
  const char* sig = CgiSignature(index);
  if (!sig) return false;
  union Slot {
    std::int64_t i;
    double d;
    const void* p;
  };
  constexpr int kMaxSlots = 8;
  Slot slot[kMaxSlots];
  std::size_t textLength[kMaxSlots] = {};
  std::size_t ints = 0, reals = 0, texts = 0, textBytes = 0, bytes = 0;
  const std::uint8_t* byteSource = nullptr;
  std::int64_t count = 0;
  // The integers read so far, for the pixel bytes' columns and rows.
  std::int64_t scalars[kMaxSlots] = {};
  std::size_t scalarCount = 0;
  int n = 0;
#pragma GCC unroll 8
  for (const char* c = sig; *c; ++c, ++n) {
    if (n == kMaxSlots) return false;
    Slot& s = slot[n];
    switch (*c) {
      case 'i':
      case 'n':
        s.i = va_arg(args, std::int32_t);
        if (*c == 'n') count = s.i;
        scalars[scalarCount++] = s.i;
        ++ints;
        break;
      case 'h':
        s.i = std::int64_t(va_arg(args, std::uintptr_t));
        scalars[scalarCount++] = s.i;
        ++ints;
        break;
      case 'd':
        s.d = va_arg(args, double);
        ++reals;
        break;
      case 's': {
        const char* t = va_arg(args, const char*);
        s.p = t;
        textLength[n] = t ? std::strlen(t) : 0;
        ++texts;
        textBytes += textLength[n];
        break;
      }
      case '2':
      case '4':
      case '6':
        s.p = va_arg(args, const double*);
        reals += std::size_t(*c - '0');
        break;
      case 'v':
        s.p = va_arg(args, const double*);
        if (s.p && count > 0) reals += std::size_t(2 * count);
        break;
      case 'g':
        s.p = va_arg(args, const CgiPolygonSetItem*);
        // Edge flags among the integers would put the pixel bytes'
        // columns and rows out of the scalar list; no signature has both.
        if (s.p && count > 0) {
          reals += std::size_t(2 * count);
          ints += std::size_t(count);
        }
        break;
      case 'b':
        s.p = va_arg(args, const std::uint8_t*);
        byteSource = static_cast<const std::uint8_t*>(s.p);
        bytes = byteSource ? 8 : 0;
        break;
      case 'f': {
        const auto* f = va_arg(args, const CgiFontName*);
        s.p = f;
        if (f) {
          textLength[n] = std::size_t(std::min<std::int32_t>(std::max(f->length, 0), 64));
          ++texts;
          textBytes += textLength[n];
        }
        break;
      }
      case 'x': {
        s.p = va_arg(args, const std::uint8_t*);
        const std::int64_t cols = scalarCount >= 4 ? scalars[scalarCount - 4] : 0;
        const std::int64_t rows = scalarCount >= 4 ? scalars[scalarCount - 3] : 0;
        byteSource = static_cast<const std::uint8_t*>(s.p);
        bytes = byteSource && cols > 0 && rows > 0
                    ? std::size_t(std::uint64_t(cols) * std::uint64_t(rows) * 3)
                    : 0;
        break;
      }
      default:
        return false;
    }
  }
  const std::size_t length = 16 + 8 * (ints + reals) + 4 * texts + textBytes + bytes;
  std::uint8_t* record = store->Add(16 + length);
  const std::uint32_t head[4] = {std::uint32_t(index), std::uint32_t(length), 0, 0};
  std::memcpy(record, head, sizeof head);
  const std::int32_t counts[4] = {std::int32_t(ints), std::int32_t(reals), std::int32_t(texts),
                                  std::int32_t(bytes)};
  std::memcpy(record + 16, counts, sizeof counts);
  std::uint8_t* intAt = record + 32;
  std::uint8_t* realAt = intAt + 8 * ints;
  std::uint8_t* textAt = realAt + 8 * reals;
  auto putReal = [&realAt](double v) {
    std::memcpy(realAt, &v, 8);
    realAt += 8;
  };
  auto putText = [&textAt](const char* t, std::size_t size) {
    const std::int32_t k = std::int32_t(size);
    std::memcpy(textAt, &k, 4);
    if (size) std::memcpy(textAt + 4, t, size);
    textAt += 4 + size;
  };
  n = 0;
#pragma GCC unroll 8
  for (const char* c = sig; *c; ++c, ++n) {
    const Slot& s = slot[n];
    switch (*c) {
      case 'i':
      case 'n':
      case 'h':
        std::memcpy(intAt, &s.i, 8);
        intAt += 8;
        if (*c == 'n') count = s.i;
        break;
      case 'd':
        putReal(s.d);
        break;
      case 's':
        putText(static_cast<const char*>(s.p), textLength[n]);
        break;
      case '2':
      case '4':
      case '6': {
        const auto* p = static_cast<const double*>(s.p);
        for (int k = 0; k < *c - '0'; ++k) putReal(p ? p[k] : 0.0);
        break;
      }
      case 'v':
        if (s.p && count > 0) {
          std::memcpy(realAt, s.p, std::size_t(16 * count));
          realAt += 16 * count;
        }
        break;
      case 'g': {
        const auto* p = static_cast<const CgiPolygonSetItem*>(s.p);
        for (std::int64_t k = 0; p && k < count; ++k) {
          putReal(p[k].x);
          putReal(p[k].y);
          const std::int64_t flag = p[k].edgeFlag;
          std::memcpy(intAt, &flag, 8);
          intAt += 8;
        }
        break;
      }
      case 'f':
        if (s.p) putText(static_cast<const CgiFontName*>(s.p)->name, textLength[n]);
        break;
      default:
        break;
    }
  }
  if (bytes) std::memcpy(textAt, byteSource, bytes);
  return true;
}

// Empties a call for reuse; its arrays keep what they took, so that an
// export of many calls does not go to the heap for each one.
inline void ClearCgiCall(CgiCall* call) {
  call->index = 0;
  call->ints.clear();
  call->reals.clear();
  call->texts.clear();
  call->bytes.clear();
  call->pendingOut = nullptr;
  call->codeOut = nullptr;
}

// Reads one record of `size` bytes back; false when it is damaged (a count
// or length beyond the bytes held). With no call it only checks the record.
inline bool DecodeCgiRecord(const std::uint8_t* record, std::size_t size, CgiCall* call) {
  if (!record || size < 32) return false;
  std::uint32_t id = 0, length = 0;
  std::memcpy(&id, record, 4);
  std::memcpy(&length, record + 4, 4);
  if (length > size - 16) return false;
  const std::uint8_t* p = record + 16;
  const std::uint8_t* end = p + length;
  std::int32_t counts[4];
  std::memcpy(counts, p, sizeof counts);
  p += sizeof counts;
  for (std::int32_t c : counts)
    if (c < 0 || std::size_t(c) > length) return false;
  const std::size_t numbers = 8 * (std::size_t(counts[0]) + std::size_t(counts[1]));
  if (std::size_t(end - p) < numbers) return false;
  if (call) {
    ClearCgiCall(call);
    call->index = int(id);
    call->ints.resize(std::size_t(counts[0]));
    call->reals.resize(std::size_t(counts[1]));
    if (counts[0]) std::memcpy(call->ints.data(), p, 8 * call->ints.size());
    if (counts[1])
      std::memcpy(call->reals.data(), p + 8 * call->ints.size(), 8 * call->reals.size());
  }
  p += numbers;
  for (std::int32_t k = 0; k < counts[2]; ++k) {
    std::int32_t n = 0;
    if (std::size_t(end - p) < 4) return false;
    std::memcpy(&n, p, 4);
    p += 4;
    if (n < 0 || std::size_t(end - p) < std::size_t(n)) return false;
    if (call) call->texts.emplace_back(reinterpret_cast<const char*>(p), std::size_t(n));
    p += n;
  }
  if (std::size_t(end - p) < std::size_t(counts[3])) return false;
  if (call) call->bytes.assign(p, p + counts[3]);
  return true;
}

// A record that DecodeCgiRecord has checked, read where it lies instead of
// copied into a call: a writer going over many records reads each number,
// text and byte in place. Arguments beyond the record's counts read as 0,
// an empty text or no bytes. Valid as long as the record is.
class CgiRecordView {
 public:
  explicit CgiRecordView(const std::uint8_t* record) : record_(record) {
    std::memcpy(&index_, record, 4);
    std::memcpy(counts_, record + 16, sizeof counts_);
  }
  int Index() const { return int(index_); }
  std::size_t IntCount() const { return std::size_t(counts_[0]); }
  std::size_t RealCount() const { return std::size_t(counts_[1]); }
  std::size_t TextCount() const { return std::size_t(counts_[2]); }
  std::size_t ByteCount() const { return std::size_t(counts_[3]); }
  std::int64_t Int(std::size_t k) const {
    std::int64_t v = 0;
    if (k < IntCount()) std::memcpy(&v, Numbers() + 8 * k, 8);
    return v;
  }
  double Real(std::size_t k) const {
    double v = 0;
    if (k < RealCount()) std::memcpy(&v, Numbers() + 8 * (IntCount() + k), 8);
    return v;
  }
  std::string_view Text(std::size_t k) const {
    if (k >= TextCount()) return {};
    const std::uint8_t* p = Texts();
    for (std::size_t i = 0;; ++i) {
      std::int32_t n = 0;
      std::memcpy(&n, p, 4);
      if (i == k) return {reinterpret_cast<const char*>(p + 4), std::size_t(n)};
      p += 4 + std::size_t(n);
    }
  }
  // The bytes of reals `first` to `first + n - 1` (little-endian f64
  // each), null when the record holds fewer.
  const std::uint8_t* RealBytes(std::size_t first, std::size_t n) const {
    if (first > RealCount() || n > RealCount() - first) return nullptr;
    return Numbers() + 8 * (IntCount() + first);
  }
  const std::uint8_t* Bytes() const {
    const std::uint8_t* p = Texts();
    for (std::size_t i = 0; i < TextCount(); ++i) {
      std::int32_t n = 0;
      std::memcpy(&n, p, 4);
      p += 4 + std::size_t(n);
    }
    return p;
  }

 private:
  const std::uint8_t* Numbers() const { return record_ + 32; }
  const std::uint8_t* Texts() const { return Numbers() + 8 * (IntCount() + RealCount()); }

  const std::uint8_t* record_;
  std::uint32_t index_ = 0;
  std::int32_t counts_[4] = {};
};

// What the engine hands the output driver's open message.
struct CgiOutputOpen {
  const char* target;  // the file the user chose
};
