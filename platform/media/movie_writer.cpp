#include "platform/media/movie_writer.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/media/media_library.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace media {
namespace {

struct CodecContextFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScaleFree {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
// The output context with its file: closed (and the file with it) once.
struct Output {
  AVFormatContext* format = nullptr;
  bool fileOpen = false;
  ~Output() {
    if (!format) return;
    if (fileOpen) avio_closep(&format->pb);
    avformat_free_context(format);
  }
};

struct CodecChoice {
  std::uint32_t type;
  AVCodecID id;
  AVPixelFormat format;
  bool qscale;  // quality is a quantiser scale 31 (worst) .. 1 (best)
};

constexpr CodecChoice kCodecs[] = {
    {MovieCodec("jpeg"), AV_CODEC_ID_MJPEG, AV_PIX_FMT_YUVJ420P, true},
    {MovieCodec("png "), AV_CODEC_ID_PNG, AV_PIX_FMT_RGB24, false},
    {MovieCodec("raw "), AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_RGB24, false},
    {MovieCodec("rle "), AV_CODEC_ID_QTRLE, AV_PIX_FMT_RGB24, false},
    {MovieCodec("cvid"), AV_CODEC_ID_CINEPAK, AV_PIX_FMT_RGB24, true},
    {MovieCodec("smc "), AV_CODEC_ID_SMC, AV_PIX_FMT_PAL8, false},
    {MovieCodec("mp4v"), AV_CODEC_ID_MPEG4, AV_PIX_FMT_YUV420P, true},
};

const CodecChoice* FindCodec(std::uint32_t type) {
  for (const CodecChoice& c : kCodecs)
    if (c.type == type) return &c;
  return nullptr;
}

// The quantiser scale 31..1 for a spatial quality 0..1023.
int QualityScale(std::int32_t quality) {
  const std::int32_t q = std::clamp<std::int32_t>(quality, 0, 1023);
  return 31 - (q * 30 + 511) / 1023;
}

void SetTiming(AVCodecContext* c, const MovieParameters& p) {
  if (p.timeScale > 0) {
    c->time_base = AVRational{1, p.timeScale};
  } else {
    c->time_base = AVRational{1, p.framesPerSecond};
  }
  c->framerate = AVRational{p.framesPerSecond, 1};
}

// Opens the encoder the parameters name.
std::unique_ptr<AVCodecContext, CodecContextFree> OpenChosenEncoder(const MovieParameters& p,
                                                                    bool globalHeader) {
  const CodecChoice* choice = FindCodec(p.codecType);
  if (!choice) return nullptr;
  const AVCodec* codec = avcodec_find_encoder(choice->id);
  if (!codec) return nullptr;
  std::unique_ptr<AVCodecContext, CodecContextFree> c(avcodec_alloc_context3(codec));
  if (!c) return nullptr;
  c->width = p.width;
  c->height = p.height;
  SetTiming(c.get(), p);
  c->gop_size = 12;
  c->max_b_frames = 0;
  c->pix_fmt = choice->format;
  if (choice->qscale && p.spatialQuality >= 0) {
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * QualityScale(p.spatialQuality);
  }
  if (globalHeader) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(c.get(), codec, nullptr) != 0) return nullptr;
  return c;
}

// Opens the encoder for the size: H.264 first (even sizes only, as its 4:2:0
// pixels need), Motion JPEG when that is missing or will not open.
std::unique_ptr<AVCodecContext, CodecContextFree> OpenEncoder(const MovieParameters& p,
                                                              bool globalHeader) {
  if (p.codecType != 0) return OpenChosenEncoder(p, globalHeader);
  const bool even = p.width % 2 == 0 && p.height % 2 == 0;
  const AVCodecID ids[] = {AV_CODEC_ID_H264, AV_CODEC_ID_MJPEG};
  for (const AVCodecID id : ids) {
    if (id == AV_CODEC_ID_H264 && !even) continue;
    const AVCodec* codec = avcodec_find_encoder(id);
    if (!codec) continue;
    std::unique_ptr<AVCodecContext, CodecContextFree> c(avcodec_alloc_context3(codec));
    if (!c) continue;
    c->width = p.width;
    c->height = p.height;
    SetTiming(c.get(), p);
    c->gop_size = 12;
    // Without reordered frames every frame keeps its own time from the
    // first on (a reordering encoder shifts the start past frame 1).
    c->max_b_frames = 0;
    c->pix_fmt = id == AV_CODEC_ID_MJPEG ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    if (id == AV_CODEC_ID_MJPEG) {
      c->flags |= AV_CODEC_FLAG_QSCALE;
      c->global_quality =
          FF_QP2LAMBDA * (p.spatialQuality >= 0 ? QualityScale(p.spatialQuality) : 3);
    }
    if (globalHeader) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c.get(), codec, nullptr) == 0) return c;
  }
  return nullptr;
}

// Sends one frame (or the end, with null) and writes every packet it gives.
int Encode(AVCodecContext* c, AVFrame* frame, AVFormatContext* format, AVStream* stream,
           AVPacket* packet, std::int64_t duration) {
  int r = avcodec_send_frame(c, frame);
  if (r < 0) return r;
  for (;;) {
    r = avcodec_receive_packet(c, packet);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
    if (r < 0) return r;
    // Each frame lasts its duration: without it the container's edit list
    // ends at the last frame's start and players drop that frame.
    if (packet->duration == 0) packet->duration = duration;
    av_packet_rescale_ts(packet, c->time_base, stream->time_base);
    packet->stream_index = stream->index;
    r = av_interleaved_write_frame(format, packet);
    av_packet_unref(packet);
    if (r < 0) return r;
  }
}

std::int16_t WriteFrames(const std::string& path, const MovieParameters& p,
                         const MovieFrameProc& frameProc, bool* created) {
  Output out;
  const std::int64_t duration = p.timeScale <= 0      ? 1
                                : p.frameDuration > 0 ? p.frameDuration
                                                      : p.timeScale / p.framesPerSecond;
  if (avformat_alloc_output_context2(&out.format, nullptr, "mov", path.c_str()) < 0 ||
      !out.format) {
    return kNoMovieWriterErr;
  }
  const bool globalHeader = (out.format->oformat->flags & AVFMT_GLOBALHEADER) != 0;
  auto codec = OpenEncoder(p, globalHeader);
  if (!codec) return kNoMovieWriterErr;
  AVStream* stream = avformat_new_stream(out.format, nullptr);
  if (!stream) return kMovieFileErr;
  stream->time_base = codec->time_base;
  if (avcodec_parameters_from_context(stream->codecpar, codec.get()) < 0) return kMovieFileErr;

  if (avio_open(&out.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return kMovieFileErr;
  out.fileOpen = true;
  *created = true;
  // A movie counted in its own time scale keeps that scale in the file
  // (the muxer would otherwise raise it to 10000 or more).
  AVDictionary* options = nullptr;
  if (p.timeScale > 0)
    av_dict_set(&options, "video_track_timescale", std::to_string(p.timeScale).c_str(), 0);
  const int header = avformat_write_header(out.format, &options);
  av_dict_free(&options);
  if (header < 0) return kMovieFileErr;

  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  if (!frame || !packet) return kMovieFileErr;
  frame->format = codec->pix_fmt;
  frame->width = p.width;
  frame->height = p.height;
  if (av_frame_get_buffer(frame.get(), 0) < 0) return kMovieFileErr;
  std::unique_ptr<SwsContext, ScaleFree> scale(
      sws_getContext(p.width, p.height, AV_PIX_FMT_BGRA, p.width, p.height, codec->pix_fmt,
                     SWS_BILINEAR, nullptr, nullptr, nullptr));
  if (!scale) return kMovieFileErr;

  std::vector<std::uint32_t> pixels;
  std::int64_t pts = 0;
  for (std::int32_t n = p.firstFrame; n <= p.lastFrame; ++n) {
    pixels.assign(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height),
                  0xFF000000u);
    const FrameAnswer answer = frameProc(n, pixels);
    if (answer == FrameAnswer::kCancel) return kMovieCancelled;
    if (answer == FrameAnswer::kNone) return kNoFrameErr;
    if (pixels.size() != static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height)) {
      return kMovieParamErr;
    }
    if (av_frame_make_writable(frame.get()) < 0) return kMovieFileErr;
    // 0xAARRGGBB words on a little-endian host lie in memory as B, G, R, A.
    if (p.grey) {
      // The luminance to the nearest of the depth's levels.
      const std::uint32_t top = (1u << std::clamp(p.greyBits, 1, 8)) - 1;
      for (std::uint32_t& px : pixels) {
        const std::uint32_t r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
        std::uint32_t y = (r * 77 + g * 150 + b * 29 + 128) >> 8;
        y = ((y * top + 127) / 255 * 255 + top / 2) / top;
        px = (px & 0xFF000000u) | y << 16 | y << 8 | y;
      }
    }
    const std::uint8_t* source[1] = {reinterpret_cast<const std::uint8_t*>(pixels.data())};
    const int sourceStride[1] = {p.width * 4};
    sws_scale(scale.get(), source, sourceStride, 0, p.height, frame->data, frame->linesize);
    frame->pts = pts;
    pts += duration;
    if (Encode(codec.get(), frame.get(), out.format, stream, packet.get(), duration) < 0)
      return kMovieFileErr;
  }
  if (Encode(codec.get(), nullptr, out.format, stream, packet.get(), duration) < 0)
    return kMovieFileErr;
  if (av_write_trailer(out.format) < 0) return kMovieFileErr;
  return 0;
}

}  // namespace

bool MovieCodecAvailable(std::uint32_t codecType) {
  const CodecChoice* choice = FindCodec(codecType);
  return choice && avcodec_find_encoder(choice->id) != nullptr;
}

std::int16_t WriteMovie(const std::string& path, const MovieParameters& p,
                        const MovieFrameProc& frame) {
  if (p.width <= 0 || p.height <= 0 || p.framesPerSecond <= 0 || p.lastFrame < p.firstFrame ||
      !frame || path.empty()) {
    return kMovieParamErr;
  }
  if (!MovieWriterAvailable()) return kNoMovieWriterErr;
  // The encoders' notes on the console are not the program's to show.
  av_log_set_level(AV_LOG_ERROR);
  if (p.timeScale < 0 || p.frameDuration < 0 ||
      (p.timeScale > 0 && p.frameDuration == 0 && p.timeScale / p.framesPerSecond < 1))
    return kMovieParamErr;
  // The movie goes into a temporary file in the target's folder (the mov
  // muxer chooses the container by the ".mov" the name ends in) and takes
  // the target's name only once complete.
  namespace fs = std::filesystem;
  const fs::path target(path);
  std::string temporary;
  for (unsigned n = 0;; ++n) {
    temporary = (target.parent_path() /
                 (".orbmovie-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".mov"))
                    .string();
    std::error_code ec;
    if (!fs::exists(temporary, ec) || n > 1000) break;
  }
  bool created = false;
  std::int16_t result = WriteFrames(temporary, p, frame, &created);
  std::error_code ec;
  if (result == 0) {
    fs::rename(temporary, target, ec);
    if (ec) result = kMovieFileErr;
  }
  if (result != 0 && created) fs::remove(temporary, ec);
  return result;
}

}  // namespace media
