/*
 * Turns a list of typed byte blocks into one file and back. The encoded file holds the magic, a
 * version and a count, then one record of type, offset and length per format, then the bytes in
 * the same order. WriteEditionFile encodes the whole list in memory and puts it in place by a
 * rename; ReadEditionFile loads a whole file and leaves the checks of its contents to
 * DecodeEditionFile.
 */
#include "platform/framework/edition_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/failures/error_codes.h"

namespace fw {
namespace {

constexpr char kMagic[8] = {'O', 'R', 'B', 'E', 'D', 'T', 'N', '\0'};
// Files above this are refused before they are read into memory.
constexpr std::uint64_t kMaxEditionFileSize = 256ull * 1024 * 1024;

// The lowest byte goes first on a machine of either byte order: 300 is stored as 2C 01 00 00.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t GetU32(std::span<const std::uint8_t> in, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(in[at + i]) << (8 * i);
  return v;
}

bool Refuse(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

}  // namespace

EditionFormatData MakeEditionFormat(const char (&type)[5], std::vector<std::uint8_t> bytes) {
  EditionFormatData f;
  std::memcpy(f.type, type, 4);
  f.bytes = std::move(bytes);
  return f;
}

std::vector<std::uint8_t> EncodeEditionFile(const std::vector<EditionFormatData>& formats) {
  std::vector<std::uint8_t> out(kMagic, kMagic + sizeof kMagic);
  PutU32(out, kEditionFileVersion);
  PutU32(out, static_cast<std::uint32_t>(formats.size()));
  // Offsets count from the start of the file. The header takes 8 + 4 + 4 = 16 bytes and a record 4
  // + 4 + 4 = 12, so two formats of 10 and 20 bytes start at 16 + 24 = 40 and at 50, and the file
  // has 70.
  std::size_t offset = kEditionFileHeaderSize + formats.size() * kEditionFormatRecordSize;
  for (const auto& f : formats) {
    out.insert(out.end(), f.type, f.type + 4);
    PutU32(out, static_cast<std::uint32_t>(offset));
    PutU32(out, static_cast<std::uint32_t>(f.bytes.size()));
    offset += f.bytes.size();
  }
  for (const auto& f : formats) out.insert(out.end(), f.bytes.begin(), f.bytes.end());
  return out;
}

bool DecodeEditionFile(std::span<const std::uint8_t> file, std::vector<EditionFormatData>& formats,
                       std::string* why) {
  if (file.size() < kEditionFileHeaderSize) return Refuse(why, "The edition file is too short.");
  if (std::memcmp(file.data(), kMagic, sizeof kMagic) != 0)
    return Refuse(why, "The file is not an edition.");
  if (GetU32(file, 8) != kEditionFileVersion)
    return Refuse(why, "The edition file has a version this program does not know.");
  const std::uint32_t n = GetU32(file, 12);
  if (n > kEditionMaxFormats) return Refuse(why, "The edition file lists too many formats.");
  const std::uint64_t tableEnd =
      kEditionFileHeaderSize + static_cast<std::uint64_t>(n) * kEditionFormatRecordSize;
  if (tableEnd > file.size()) return Refuse(why, "The edition file's format list is cut short.");
  std::vector<EditionFormatData> read;
  read.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::size_t at = kEditionFileHeaderSize + i * kEditionFormatRecordSize;
    const std::uint64_t offset = GetU32(file, at + 4), length = GetU32(file, at + 8);
    // Both values were widened to 64 bits, so their sum cannot wrap: offset 0xFFFFFFF0 with length
    // 0x20 would come out as 0x10 in 32 bits and pass. An offset inside the header or the table is
    // refused too.
    if (offset < tableEnd || offset + length > file.size())
      return Refuse(why, "A format of the edition file lies outside the file.");
    EditionFormatData f;
    std::memcpy(f.type, file.data() + at, 4);
    f.bytes.assign(file.begin() + static_cast<std::ptrdiff_t>(offset),
                   file.begin() + static_cast<std::ptrdiff_t>(offset + length));
    read.push_back(std::move(f));
  }
  // Replaced only after every record passed, so a refused file leaves the caller's list as it was.
  formats = std::move(read);
  return true;
}

std::int16_t WriteEditionFile(const std::string& path,
                              const std::vector<EditionFormatData>& formats) {
  const auto data = EncodeEditionFile(formats);
  // The temporary file sits beside the target, so the rename stays within one directory and swaps
  // the edition in whole; a failed write leaves the old one in place.
  std::string tmp = path + ".XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return errno == ENOSPC ? tb::kDskFulErr : tb::kIoErr;
  std::int16_t err = tb::kNoErr;
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t w = ::write(fd, data.data() + done, data.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      err = errno == ENOSPC ? tb::kDskFulErr : tb::kIoErr;
      break;
    }
    done += static_cast<std::size_t>(w);
  }
  // Closing can report a write error that came late; an error already noted is kept, so the first
  // one is answered.
  if (::close(fd) != 0 && err == tb::kNoErr) err = tb::kIoErr;
  if (err == tb::kNoErr) {
    // The temporary file is private; the edition gets the usual mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(tmp.c_str(), 0666 & ~mask);
    if (std::rename(tmp.c_str(), path.c_str()) != 0) err = tb::kIoErr;
  }
  if (err != tb::kNoErr) std::remove(tmp.c_str());
  return err;
}

std::int16_t ReadEditionFile(const std::string& path, std::vector<EditionFormatData>& formats,
                             std::string* why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? tb::kFnfErr : tb::kIoErr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return tb::kIoErr;
  }
  if (static_cast<std::uint64_t>(st.st_size) > kMaxEditionFileSize) {
    ::close(fd);
    if (why) *why = "The edition file is too large.";
    return tb::kEofErr;
  }
  std::vector<std::uint8_t> data(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < data.size()) {
    const ssize_t r = ::read(fd, data.data() + got, data.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  ::close(fd);
  // A file that shrank meanwhile or a failed read leaves fewer bytes; DecodeEditionFile judges
  // those that came.
  data.resize(got);
  return DecodeEditionFile(data, formats, why) ? tb::kNoErr : tb::kEofErr;
}

const EditionFormatData* FindEditionFormat(const std::vector<EditionFormatData>& formats,
                                           const char (&type)[5]) {
  // The first match wins; the pointer goes into the caller's vector and holds only until that
  // changes.
  for (const auto& f : formats)
    if (f.Is(type)) return &f;
  return nullptr;
}

}  // namespace fw
