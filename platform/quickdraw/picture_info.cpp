/*
 * Gathers statistics about a picture by playing it with drawing procedures that count instead of
 * draw. GetPictInfo decodes the version and extended header itself, then installs the Count
 * procedures in the current port and runs PlayPicture. The procedures have no context argument, so
 * the record and the two sets reach them through file-level pointers that are valid for the length
 * of that one call.
 */
#include "platform/quickdraw/picture_info.h"

#include <algorithm>
#include <set>

#include "platform/quickdraw/grafprocs.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"

namespace tb {
namespace {

// The record being filled; the counting procedures below add to it.
PictInfo* gInfo = nullptr;
std::set<std::int16_t>* gFonts = nullptr;
std::set<std::int16_t>* gComments = nullptr;

void CountText(std::int16_t, const void*, Point, Point) {
  ++gInfo->textCount;
  // The player has already set txFont when text arrives, so this is the font number after any font
  // name mapping, not necessarily the number stored in the picture.
  gFonts->insert(GetQDPort()->txFont);
}
void CountLine(Point) { ++gInfo->lineCount; }
void CountRect(GrafVerb, const Rect*) { ++gInfo->rectCount; }
void CountRRect(GrafVerb, const Rect*, std::int16_t, std::int16_t) { ++gInfo->rRectCount; }
void CountOval(GrafVerb, const Rect*) { ++gInfo->ovalCount; }
void CountArc(GrafVerb, const Rect*, std::int16_t, std::int16_t) { ++gInfo->arcCount; }
void CountPoly(GrafVerb, PolyHandle) { ++gInfo->polyCount; }
void CountRgn(GrafVerb, RgnHandle) { ++gInfo->regionCount; }
// Replacing bitsProc also makes the player read images without its clip-based row filter, so
// images outside the clip are counted too.
void CountBits(BitsRef src, const Rect*, const Rect*, std::int16_t, RgnHandle) {
  if (src.bitMap) {
    ++gInfo->bitMapCount;
    gInfo->depth = std::max<std::int16_t>(gInfo->depth, 1);
  } else if (src.pixMap) {
    ++gInfo->pixMapCount;
    gInfo->depth = std::max(gInfo->depth, src.pixMap->pixelSize);
  }
}
void CountComment(std::int16_t kind, std::int16_t, Handle) {
  ++gInfo->commentCount;
  gComments->insert(kind);
}

std::int16_t BE16(const std::uint8_t* p) { return static_cast<std::int16_t>((p[0] << 8) | p[1]); }
Fixed BE32(const std::uint8_t* p) {
  return static_cast<Fixed>((std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                            (std::uint32_t(p[2]) << 8) | p[3]);
}

}  // namespace

std::int16_t GetPictInfo(PicHandle pic, PictInfo* info, std::int16_t, std::int16_t, std::int16_t,
                         std::int16_t) {
  if (!info) return kParamErr;
  *info = PictInfo{};
  CGrafPort* port = GetQDPort();
  auto bytes = Bytes(pic);
  // The two extra bytes make d[10] and d[11], the version bytes, readable.
  if (!port || bytes.size() < static_cast<std::size_t>(kPictHeaderSize) + 2) return kParamErr;

  // The header: version 1 or 2, and the extended header's resolution and
  // source rect.
  const std::uint8_t* d = bytes.data();
  info->sourceRect = GetPictureFrame(pic);
  info->hRes = info->vRes = 72 << 16;
  if (d[10] == 0x11 && d[11] == 0x01) {
    info->version = 1;
  } else if (bytes.size() >= 14 && BE16(d + 10) == 0x0011 && BE16(d + 12) == 0x02FF) {
    info->version = 2;
    // The 40 bytes are 10 of picture header, 4 of version opcode, 2 of header opcode and its 24
    // data bytes. BE16 is signed, so -2 matches the word 0xFFFE.
    if (bytes.size() >= 40 && BE16(d + 14) == 0x0C00 && BE16(d + 16) == -2) {
      info->hRes = BE32(d + 20);
      info->vRes = BE32(d + 24);
      info->sourceRect = Rect{BE16(d + 28), BE16(d + 30), BE16(d + 32), BE16(d + 34)};
    }
  } else {
    return kParamErr;
  }

  // Walk the opcodes with procedures that count and draw nothing.
  QDProcs counting{&CountText, &CountLine, &CountRect, &CountRRect, &CountOval,
                   &CountArc,  &CountPoly, &CountRgn,  &CountBits,  &CountComment,
                   nullptr,    nullptr,    nullptr};
  std::set<std::int16_t> fonts, comments;
  // The outer pointers are kept so that a nested call can finish without disturbing the one around
  // it.
  PictInfo* outerInfo = gInfo;
  auto* outerFonts = gFonts;
  auto* outerComments = gComments;
  gInfo = info;
  gFonts = &fonts;
  gComments = &comments;
  QDProcs* saved = port->grafProcs;
  port->grafProcs = &counting;
  // Playing the frame onto itself gives a 1:1 scale.
  Rect frame = GetPictureFrame(pic);
  PictPlayResult res = PlayPicture(pic, &frame);
  // counting is a local, so the port must let go of it before this function returns.
  port->grafProcs = saved;
  gInfo = outerInfo;
  gFonts = outerFonts;
  gComments = outerComments;
  info->uniqueFonts = static_cast<std::int32_t>(fonts.size());
  info->uniqueComments = static_cast<std::int32_t>(comments.size());
  return res.err;
}

}  // namespace tb
