/*
 * Asks FFmpeg anew at each call which muxer and encoders it has; MovieWriterAvailable goes through
 * the same query, so the hidden flag governs both answers.
 */
#include "platform/media/media_library.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace media {
namespace {
bool gHidden = false;
}  // namespace

MediaLibraryInfo QueryMediaLibrary() {
  MediaLibraryInfo info;
  // The defaults already say that nothing is there, with version 0.
  if (gHidden) return info;
  info.present = true;
  info.version = avformat_version();
  info.movMuxer = av_guess_format("mov", nullptr, nullptr) != nullptr;
  info.h264Encoder = avcodec_find_encoder(AV_CODEC_ID_H264) != nullptr;
  info.mjpegEncoder = avcodec_find_encoder(AV_CODEC_ID_MJPEG) != nullptr;
  return info;
}

bool MovieWriterAvailable() {
  const MediaLibraryInfo info = QueryMediaLibrary();
  // Either encoder will do, but the muxer is required.
  return info.present && info.movMuxer && (info.h264Encoder || info.mjpegEncoder);
}

void HideMediaLibrary(bool hidden) { gHidden = hidden; }

}  // namespace media
