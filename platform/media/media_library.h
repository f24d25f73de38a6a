// Whether the media library is present and can write movies.
//
// The answers come from the FFmpeg libraries the program is linked with:
// movies can be written when libavformat has the QuickTime movie muxer
// ("mov") and libavcodec an H.264 or Motion JPEG encoder. A test can hide the
// library; every answer is then what a system without it would give.
#pragma once

#include <cstdint>

namespace media {

struct MediaLibraryInfo {
  bool present = false;       // false while hidden
  std::uint32_t version = 0;  // libavformat's version (major << 16 | minor << 8 | micro)
  bool movMuxer = false;      // the "mov" muxer
  bool h264Encoder = false;
  bool mjpegEncoder = false;
};

MediaLibraryInfo QueryMediaLibrary();
// True when a QuickTime movie can be written.
bool MovieWriterAvailable();

// For tests: hides the library (true) or shows it again.
void HideMediaLibrary(bool hidden);

}  // namespace media
