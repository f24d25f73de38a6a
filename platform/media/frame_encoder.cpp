/*
 * Compresses pictures one at a time into a movie codec's bytes through libavcodec. Open finds the
 * codec type in a table, sets up the encoder and keeps it in State with one frame, packet and
 * pixel converter that later calls reuse. Encode converts the caller's words into that frame and
 * copies out the packet it yields. It needs a successful Open first, and a new Open drops the
 * previous encoder even when it fails.
 */
#include "platform/media/frame_encoder.h"

#include <algorithm>

#include "platform/media/movie_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace media {

struct FrameEncoder::State {
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scale = nullptr;
  std::int32_t width = 0, height = 0;
  std::int64_t pts = 0;
  // Also runs on a half-built State when Open returns early; FFmpeg's free functions accept null
  // pointers.
  ~State() {
    sws_freeContext(scale);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
  }
};

namespace {

struct Choice {
  std::uint32_t type;
  AVCodecID id;
  AVPixelFormat format;
};
constexpr Choice kChoices[] = {
    {MovieCodec("jpeg"), AV_CODEC_ID_MJPEG, AV_PIX_FMT_YUVJ420P},
    {MovieCodec("png "), AV_CODEC_ID_PNG, AV_PIX_FMT_RGB24},
    {MovieCodec("raw "), AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_RGB24},
    {MovieCodec("rle "), AV_CODEC_ID_QTRLE, AV_PIX_FMT_RGB24},
    {MovieCodec("cvid"), AV_CODEC_ID_CINEPAK, AV_PIX_FMT_RGB24},
};

}  // namespace

FrameEncoder::FrameEncoder() = default;
// Defined here, where State is complete, as unique_ptr needs in order to delete it.
FrameEncoder::~FrameEncoder() = default;

std::int16_t FrameEncoder::Open(std::uint32_t codecType, std::int32_t width, std::int32_t height,
                                std::int32_t quality) {
  state_.reset();
  if (width <= 0 || height <= 0) return kMovieParamErr;
  const Choice* choice = nullptr;
  for (const Choice& c : kChoices)
    if (c.type == codecType) choice = &c;
  const AVCodec* codec = choice ? avcodec_find_encoder(choice->id) : nullptr;
  if (!codec) return kNoMovieWriterErr;
  auto state = std::make_unique<State>();
  state->codec = avcodec_alloc_context3(codec);
  state->frame = av_frame_alloc();
  state->packet = av_packet_alloc();
  if (!state->codec || !state->frame || !state->packet) return kMovieFileErr;
  AVCodecContext* c = state->codec;
  c->width = width;
  c->height = height;
  c->time_base = AVRational{1, 600};
  c->pix_fmt = choice->format;
  c->gop_size = 1;  // every sample stands alone
  c->max_b_frames = 0;
  if (choice->id == AV_CODEC_ID_MJPEG) {
    const std::int32_t q = std::clamp<std::int32_t>(quality, 0, 1023);
    c->flags |= AV_CODEC_FLAG_QSCALE;
    // Maps quality to a quantiser scale where lower is better: 0 gives 31, 512 gives 31 - 15871 /
    // 1023 = 16, and 1023 gives 1.
    c->global_quality = FF_QP2LAMBDA * (31 - (q * 30 + 511) / 1023);
  }
  if (avcodec_open2(c, codec, nullptr) != 0) return kNoMovieWriterErr;
  state->frame->format = c->pix_fmt;
  state->frame->width = width;
  state->frame->height = height;
  if (av_frame_get_buffer(state->frame, 0) < 0) return kMovieFileErr;
  state->scale = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, c->pix_fmt,
                                SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!state->scale) return kMovieFileErr;
  state->width = width;
  state->height = height;
  // Stored only once everything is ready, so a failed Open leaves state_ empty and Encode answers
  // kMovieFileErr.
  state_ = std::move(state);
  return 0;
}

std::int16_t FrameEncoder::Encode(const std::vector<std::uint32_t>& pixels, EncodedSample* sample) {
  if (!state_) return kMovieFileErr;
  State& s = *state_;
  if (pixels.size() != std::size_t(s.width) * std::size_t(s.height)) return kMovieParamErr;
  // The encoder may still hold a reference to the last picture's buffer; writing into it without
  // this could change that picture.
  if (av_frame_make_writable(s.frame) < 0) return kMovieFileErr;
  const std::uint8_t* source[1] = {reinterpret_cast<const std::uint8_t*>(pixels.data())};
  const int stride[1] = {s.width * 4};
  // Only the pixel format changes, as both sizes are equal. On a little-endian host 0xAARRGGBB
  // words lie in memory as B, G, R, A, the BGRA source format.
  sws_scale(s.scale, source, stride, 0, s.height, s.frame->data, s.frame->linesize);
  s.frame->pts = s.pts++;
  if (avcodec_send_frame(s.codec, s.frame) < 0) return kMovieFileErr;
  // The codecs chosen here have no delay: each frame gives its packet now.
  const int r = avcodec_receive_packet(s.codec, s.packet);
  if (r < 0) return kMovieFileErr;
  // Copied, because the unref below releases the packet's bytes.
  sample->bytes.assign(s.packet->data, s.packet->data + s.packet->size);
  sample->key = (s.packet->flags & AV_PKT_FLAG_KEY) != 0;
  av_packet_unref(s.packet);
  return 0;
}

std::int16_t FrameEncoder::Depth() const { return 24; }

}  // namespace media
