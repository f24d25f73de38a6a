// Image and movie export helpers shared by the rendering exports: the
// format table of the export dialog, the width limit of exported images,
// unique names for the files a movie export writes beside its target, and
// the capture file that holds the pictures of a panorama between its
// rendering and its assembly.
//
// Capture records are a u32 big-endian length followed by that many bytes
// of picture. A record that cannot be read whole ends the reading; a record
// whose block cannot be allocated answers kCaptureMemFullErr and hands back
// nothing, so that no caller ever takes a short block for a picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/quickdraw/qd_types.h"

namespace render3d {

inline constexpr std::int16_t kCaptureMemFullErr = -108;
inline constexpr std::int16_t kCaptureEofErr = -39;
// Largest picture record the capture file hands back (a record claiming
// more is treated as memory that cannot be had).
inline constexpr std::size_t kMaxCapturedPicture = std::size_t(256) << 20;

// The file type of export format `index` (1..8); four blanks for any other.
std::uint32_t ExportFormatType(std::int16_t index);

// Appends one picture record. Answers 1 without writing when there is no
// file or no picture, 0 when written, kCaptureEofErr on a write error.
std::int16_t AppendPictureToFile(std::FILE* file, std::span<const std::uint8_t> picture);
// Reads the next picture record into `picture`. Answers 0, kCaptureEofErr
// at the end of the file or for a cut or empty record, kCaptureMemFullErr
// when the block cannot be had (`picture` is left empty on any error).
std::int16_t ReadPictureFromFile(std::FILE* file, std::vector<std::uint8_t>& picture,
                                 std::size_t limit = kMaxCapturedPicture);

// A temporary capture file in `folder` named "QTVRPctTem" + a running
// number + "_" + a unique tick name; deleted by Delete() and on every way
// out of its scope.
class CaptureFile {
 public:
  CaptureFile() = default;
  ~CaptureFile() { Delete(); }
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;
  // Creates the file; answers 0 or -36 when it cannot be created.
  std::int16_t Create(const std::filesystem::path& folder);
  void Delete();
  void Rewind() {
    if (file_) std::rewind(file_);
  }
  std::FILE* File() const { return file_; }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::FILE* file_ = nullptr;
  std::filesystem::path path_;
};

// The image and movie libraries' version for the exports (3 or later is
// needed): 0 and the version when the movie library is there, -2093 (the
// library is missing) and nothing written otherwise.
inline constexpr std::int16_t kMediaMissingErr = -2093;
inline constexpr std::int32_t kMediaLibraryVersion = 0x03000000;
std::int16_t QuickTimeImageAvailable(std::int32_t* version);
std::int16_t QuickTimeVRAvailable(std::int32_t* version);

}  // namespace render3d
