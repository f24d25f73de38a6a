/*
 * Plays picture opcodes into the current port, scaled from the picture's frame to a destination
 * rectangle. The entry points check the header and pass the opcode bytes to Play, which saves the
 * port's drawing state, publishes the reader through gPlaying and runs a Player. The player reads
 * one opcode at a time, updates its own state or the port's, and draws through the toolbox calls
 * or the port's replaceable procedures. Damage and toolbox failures travel as exceptions inside
 * and leave as a PictPlayResult, after which the saved state is put back.
 */
#include "platform/quickdraw/picture_playback.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "platform/fonts/font_numbers.h"
#include "platform/fonts/script_fonts.h"
#include "platform/quickdraw/copybits_internal.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/grafprocs.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/pict_bytes.h"
#include "platform/quickdraw/pict_opcodes.h"
#include "platform/quickdraw/pict_pixels.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/picture_region_map.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/quickdraw/text_drawing.h"

namespace tb {
namespace {

// The picture being played, for StdGetPic.
PictReader* gPlaying = nullptr;

const Pattern kBlack{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};

// The parts of a port that playing a picture changes, put back afterwards.
struct SavedPortState {
  // The copied port holds just the handle of the clip region, and playback rewrites that region's
  // contents in place. A separate region is therefore needed to remember the old shape.
  explicit SavedPortState(CGrafPort& p) : port(p), copy(p), clip(NewRgn()) {
    if (clip && p.clipRgn) CopyRgn(p.clipRgn, clip);
  }
  // Fields are restored one by one, so a port field that is not listed keeps whatever value it got
  // during playback.
  ~SavedPortState() {
    port.pnLoc = copy.pnLoc;
    port.pnSize = copy.pnSize;
    port.pnMode = copy.pnMode;
    port.pnPat = copy.pnPat;
    port.pnPixPat = copy.pnPixPat;
    port.fillPat = copy.fillPat;
    port.fillPixPat = copy.fillPixPat;
    port.bkPat = copy.bkPat;
    port.bkPixPat = copy.bkPixPat;
    port.txFont = copy.txFont;
    port.txFace = copy.txFace;
    port.txMode = copy.txMode;
    port.txSize = copy.txSize;
    port.spExtra = copy.spExtra;
    port.chExtra = copy.chExtra;
    port.fgColor = copy.fgColor;
    port.bkColor = copy.bkColor;
    port.rgbFgColor = copy.rgbFgColor;
    port.rgbBkColor = copy.rgbBkColor;
    port.rgbOpColor = copy.rgbOpColor;
    port.rgbHiliteColor = copy.rgbHiliteColor;
    if (clip) {
      if (port.clipRgn) CopyRgn(clip, port.clipRgn);
      DisposeRgn(clip);
    }
  }
  SavedPortState(const SavedPortState&) = delete;
  SavedPortState& operator=(const SavedPortState&) = delete;
  CGrafPort& port;
  CGrafPort copy;
  RgnHandle clip;
};

// The largest text size a picture may ask for.
constexpr std::int16_t kMaxPictureTextSize = 512;

// Scales a length with rounding to the nearest unit and keeps a positive length at 1 or more, so
// thin pens do not vanish. For example, 3 from 100 to 50 gives (150 + 50) / 100 = 2, and 1 from
// 300 to 100 computes 0 and is raised to 1. Negative lengths become 0, and a source extent of 0 or
// less leaves the length unscaled.
std::int16_t ScaleLength(std::int32_t len, std::int32_t from, std::int32_t to) {
  if (len <= 0) return static_cast<std::int16_t>(std::max(len, 0));
  if (from <= 0) return static_cast<std::int16_t>(len);
  std::int64_t v = (static_cast<std::int64_t>(len) * to + from / 2) / from;
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, 1, 32767));
}

// Reduces a ratio until both terms fit in 16 bits.
void FitRatio(std::int64_t& n, std::int64_t& d) {
  // Dividing by the common factor loses nothing, so it comes before the halving, which is
  // approximate. 100000/30000 becomes 10/3 here and needs no halving.
  std::int64_t g = std::gcd(n, d);
  if (g > 1) {
    n /= g;
    d /= g;
  }
  // Both terms are halved together, rounding up so that a positive term cannot reach 0.
  // 70000/30001 becomes 35000/15001 and then 17500/7501.
  while (n > 32767 || d > 32767) {
    n = (n + 1) / 2;
    d = (d + 1) / 2;
  }
  n = std::max<std::int64_t>(n, 1);
  d = std::max<std::int64_t>(d, 1);
}

// Interprets the opcodes of one picture. Positions used by relative opcodes stay in picture
// coordinates and are mapped only when drawn, so rounding does not build up from one opcode to the
// next.
class Player {
 public:
  Player(CGrafPort& port, const Rect& frame, const Rect& dst)
      : port_(port), frame_(frame), dst_(dst) {}
  // Patterns live until the player ends, because the port may go on using one through any number
  // of later opcodes.
  ~Player() {
    for (PixPatHandle pp : madePatterns_) DisposePixPat(pp);
    if (lastPoly_) DisposeHandle(lastPoly_);
    if (lastRgn_) DisposeRgn(lastRgn_);
    if (baseClip_) DisposeRgn(baseClip_);
  }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // These two are public so that Play can report where an exception struck. The offset is set
  // before the opcode is read, so it is right even when that read fails.
  std::uint16_t opcode = 0;
  std::size_t opcodeOffset = 0;

  void Play(PictReader& r) {
    Start();
    const std::size_t start = r.Offset();
    // Version 1 data: one-byte opcodes 0x11 0x01; version 2: 0x0011 0x02FF.
    r.Need(2, "picture has no version opcode");
    std::uint8_t b0 = r.U8(), b1 = r.U8();
    if (b0 == 0x11 && b1 == 0x01) {
      v2_ = false;
    } else if (b0 == 0x00 && b1 == 0x11 && r.U16() == pict::kVersion2) {
      v2_ = true;
    } else {
      throw PictDamage{start, "not a version 1 or 2 picture"};
    }
    for (;;) {
      // Version 2 opcodes are words at even distances from the start of the opcode data, while
      // version 1 opcodes are single bytes without padding.
      if (v2_) r.Align(start);
      opcodeOffset = r.Offset();
      if (r.AtEnd()) throw PictDamage{r.Offset(), "picture ends without its end opcode"};
      opcode = v2_ ? r.U16() : r.U8();
      if (opcode == pict::kOpEndPic) return;
      const std::size_t dataStart = r.Offset();
      Do(r, opcode);
      // Data of odd length in version 2 is followed by a pad byte, which is stepped over here,
      // counted from the start of this opcode's data.
      if (v2_) r.Align(dataStart);
    }
  }

 private:
  void Start() {
    // Playback starts from the defaults the recorder assumes.
    port_.pnLoc = MapP({0, 0});
    // Point order is vertical first. With a frame 72 high drawn 144 high, the one-unit pen becomes
    // (144 + 36) / 72 = 2 high.
    port_.pnSize = {ScaleLength(1, FrameH(), DstH()), ScaleLength(1, FrameW(), DstW())};
    port_.pnMode = patCopy;
    port_.pnPat = kBlack;
    port_.pnPixPat = kNoHandle;
    port_.fillPat = kBlack;
    port_.fillPixPat = kNoHandle;
    port_.bkPat = Pattern{};
    port_.bkPixPat = kNoHandle;
    port_.txFont = 0;
    port_.txFace = 0;
    port_.txMode = srcOr;
    port_.txSize = 0;
    port_.spExtra = 0;
    port_.chExtra = 0;
    port_.rgbFgColor = {0, 0, 0};
    port_.rgbBkColor = {0xFFFF, 0xFFFF, 0xFFFF};
    // Drawing stays inside the destination and the port's own clip.
    baseClip_ = NewRgn();
    if (!baseClip_) Failure(kMemFullErr);
    RectRgn(baseClip_, &dst_);
    // From here on the port's clip is the destination cut by the caller's clip. baseClip_ keeps
    // that shape, already in port coordinates, for later clip opcodes.
    if (port_.clipRgn) SectRgn(baseClip_, port_.clipRgn, baseClip_);
    if (port_.clipRgn) CopyRgn(baseClip_, port_.clipRgn);
  }

  std::int32_t FrameW() const { return frame_.right - frame_.left; }
  std::int32_t FrameH() const { return frame_.bottom - frame_.top; }
  std::int32_t DstW() const { return dst_.right - dst_.left; }
  std::int32_t DstH() const { return dst_.bottom - dst_.top; }

  // Takes the picture's origin away first and then scales from frame to destination. With origin
  // 10, a frame from 0 to 100 and a destination from 0 to 200, the coordinate 60 becomes 50 and
  // then 100.
  Point MapP(Point p) const {
    p.h = static_cast<std::int16_t>(p.h - origin_.h);
    p.v = static_cast<std::int16_t>(p.v - origin_.v);
    MapPt(&p, &frame_, &dst_);
    return p;
  }
  Rect MapR(Rect r) const {
    OffsetRect(&r, static_cast<std::int16_t>(-origin_.h), static_cast<std::int16_t>(-origin_.v));
    MapRect(&r, &frame_, &dst_);
    return r;
  }
  // Changes the region itself, so it must run once per region read; a second call would shift and
  // scale it again.
  void MapRgnInPlace(RgnHandle rgn) const {
    OffsetRgn(rgn, static_cast<std::int16_t>(-origin_.h), static_cast<std::int16_t>(-origin_.v));
    MapRegionBetween(rgn, frame_, dst_);
  }

  // Sets a pattern field pair from any of the three forms a pixel pattern opcode can yield. A
  // ready-made pixel pattern is taken over, an RGB pattern gets a new one built for it, and
  // otherwise the plain 8-byte pattern stands alone.
  void SetPattern(Pattern& pat, PixPatHandle& pixPat, const PictPattern& p) {
    pat = p.pat1;
    pixPat = kNoHandle;
    if (p.pixPat) {
      madePatterns_.push_back(p.pixPat);
      pixPat = p.pixPat;
    } else if (p.patType == kRGBPatType) {
      PixPatHandle pp = NewPixPat();
      if (!pp) Failure(kMemFullErr);
      // Recorded before it is filled in, so the destructor disposes of it even if the next call
      // fails.
      madePatterns_.push_back(pp);
      MakeRGBPat(pp, &p.rgb);
      pixPat = pp;
    }
  }

  // Handles one shape opcode. When same is set, the shape comes from the previous opcode of its
  // kind and is not in the data; rectangles, round rectangles, ovals and arcs share a single
  // remembered rectangle.
  void Shape(std::uint16_t base, GrafVerb verb, PictReader& r, bool same) {
    switch (base) {
      case pict::kRectBase:
      case pict::kRRectBase:
      case pict::kOvalBase:
      case pict::kArcBase: {
        if (!same) lastRect_ = r.ReadRect();
        Rect m = MapR(lastRect_);
        std::int16_t start = 0, arc = 0;
        if (base == pict::kArcBase) {
          // The angles are read even for a same-shape arc, since only the rectangle is reused.
          // They are passed on without scaling.
          start = r.I16();
          arc = r.I16();
        }
        DrawShape(base, verb, m, start, arc);
        return;
      }
      case pict::kPolyBase: {
        if (!same) ReadPoly(r);
        if (lastPoly_) DrawPoly(verb);
        return;
      }
      case pict::kRgnBase: {
        if (!same) {
          if (lastRgn_) DisposeRgn(lastRgn_);
          // Cleared before reading, because if ReadRegionBE throws, the destructor would otherwise
          // dispose of the old region a second time.
          lastRgn_ = kNoHandle;
          lastRgn_ = ReadRegionBE(r);
          MapRgnInPlace(lastRgn_);
        }
        if (lastRgn_) DrawRgn(verb);
        return;
      }
      default:
        return;
    }
  }

  void DrawShape(std::uint16_t base, GrafVerb verb, const Rect& m, std::int16_t start,
                 std::int16_t arc) {
    const Pattern* fp = &port_.fillPat;
    PixPatHandle fpp = port_.fillPixPat;
    // The corner size is kept in picture units and scaled at drawing time. A corner width of 16 in
    // a frame 100 wide drawn 50 wide gives (800 + 50) / 100 = 8.
    std::int16_t ow = ScaleLength(ovSize_.h, FrameW(), DstW());
    std::int16_t oh = ScaleLength(ovSize_.v, FrameH(), DstH());
    // The fill calls get this copy rather than a pointer into the port, so they may store to the
    // port's fillPat while their argument stays intact.
    Pattern fillCopy = *fp;
    switch (base) {
      case pict::kRectBase:
        switch (verb) {
          case kFrame:
            FrameRect(&m);
            break;
          case kPaint:
            PaintRect(&m);
            break;
          case kErase:
            EraseRect(&m);
            break;
          case kInvert:
            InvertRect(&m);
            break;
          case kFill:
            fpp ? FillCRect(&m, fpp) : FillRect(&m, &fillCopy);
            break;
        }
        break;
      case pict::kRRectBase:
        switch (verb) {
          case kFrame:
            FrameRoundRect(&m, ow, oh);
            break;
          case kPaint:
            PaintRoundRect(&m, ow, oh);
            break;
          case kErase:
            EraseRoundRect(&m, ow, oh);
            break;
          case kInvert:
            InvertRoundRect(&m, ow, oh);
            break;
          case kFill:
            fpp ? FillCRoundRect(&m, ow, oh, fpp) : FillRoundRect(&m, ow, oh, &fillCopy);
            break;
        }
        break;
      case pict::kOvalBase:
        switch (verb) {
          case kFrame:
            FrameOval(&m);
            break;
          case kPaint:
            PaintOval(&m);
            break;
          case kErase:
            EraseOval(&m);
            break;
          case kInvert:
            InvertOval(&m);
            break;
          case kFill:
            fpp ? FillCOval(&m, fpp) : FillOval(&m, &fillCopy);
            break;
        }
        break;
      case pict::kArcBase:
        switch (verb) {
          case kFrame:
            FrameArc(&m, start, arc);
            break;
          case kPaint:
            PaintArc(&m, start, arc);
            break;
          case kErase:
            EraseArc(&m, start, arc);
            break;
          case kInvert:
            InvertArc(&m, start, arc);
            break;
          case kFill:
            fpp ? FillCArc(&m, start, arc, fpp) : FillArc(&m, start, arc, &fillCopy);
            break;
        }
        break;
      default:
        break;
    }
  }

  void ReadPoly(PictReader& r) {
    const std::size_t at = r.Offset();
    // The size counts its own word, the bounding box and 4 bytes a point. With a 10-byte header,
    // 22 bytes hold (22 - 10) / 4 = 3 points.
    std::int32_t size = r.U16();
    if (size < kPolygonHeaderSize || (size - kPolygonHeaderSize) % 4 != 0)
      throw PictDamage{at, "polygon size is impossible"};
    // Two bytes fewer, because the size word is already read. Checking before the old polygon is
    // dropped means that data cut short throws with that polygon still intact.
    r.Need(static_cast<std::size_t>(size - 2), "polygon data ends early");
    if (lastPoly_) DisposeHandle(lastPoly_);
    lastPoly_ = NewHandle(size);
    if (!lastPoly_) Failure(kMemFullErr);
    auto* words = DerefAs<std::int16_t>(lastPoly_);
    words[0] = static_cast<std::int16_t>(size);
    // Box and points are stored already mapped, so drawing the same polygon again needs no further
    // scaling.
    Rect box = MapR(r.ReadRect());
    std::memcpy(words + 1, &box, sizeof box);
    for (std::int32_t i = 0; i < (size - kPolygonHeaderSize) / 4; ++i) {
      Point p = MapP(r.ReadPoint());
      words[5 + 2 * i] = p.v;
      words[6 + 2 * i] = p.h;
    }
  }

  void DrawPoly(GrafVerb verb) {
    Pattern fillCopy = port_.fillPat;
    switch (verb) {
      case kFrame:
        FramePoly(lastPoly_);
        break;
      case kPaint:
        PaintPoly(lastPoly_);
        break;
      case kErase:
        ErasePoly(lastPoly_);
        break;
      case kInvert:
        InvertPoly(lastPoly_);
        break;
      case kFill:
        port_.fillPixPat ? FillCPoly(lastPoly_, port_.fillPixPat) : FillPoly(lastPoly_, &fillCopy);
        break;
    }
  }

  void DrawRgn(GrafVerb verb) {
    Pattern fillCopy = port_.fillPat;
    switch (verb) {
      case kFrame:
        FrameRgn(lastRgn_);
        break;
      case kPaint:
        PaintRgn(lastRgn_);
        break;
      case kErase:
        EraseRgn(lastRgn_);
        break;
      case kInvert:
        InvertRgn(lastRgn_);
        break;
      case kFill:
        port_.fillPixPat ? FillCRgn(lastRgn_, port_.fillPixPat) : FillRgn(lastRgn_, &fillCopy);
        break;
    }
  }

  // Draws count bytes at the current text position. The picture's text ratio and the
  // frame-to-destination scale are multiplied into one fraction per axis for the text procedure. A
  // frame 100 high drawn 150 high with a ratio of 2/1 gives 300/100, reduced to 3/1.
  void Text(PictReader& r, std::size_t count) {
    // Taken before any early return, so the reader stays in step with the opcodes even when no
    // text is drawn.
    auto bytes = r.Take(count);
    std::int64_t nv = static_cast<std::int64_t>(DstH()) * ratioN_.v;
    std::int64_t dv = static_cast<std::int64_t>(std::max(FrameH(), 1)) * ratioD_.v;
    std::int64_t nh = static_cast<std::int64_t>(DstW()) * ratioN_.h;
    std::int64_t dh = static_cast<std::int64_t>(std::max(FrameW(), 1)) * ratioD_.h;
    if (nv <= 0 || nh <= 0) return;
    FitRatio(nv, dv);
    FitRatio(nh, dh);
    Point numer{static_cast<std::int16_t>(nv), static_cast<std::int16_t>(nh)};
    Point denom{static_cast<std::int16_t>(dv), static_cast<std::int16_t>(dh)};
    // The pen is set afresh from textLoc_ for each run. The procedure may move the port's pen, but
    // textLoc_ still holds the start of this run.
    port_.pnLoc = MapP(textLoc_);
    QDTextProcPtr proc =
        (port_.grafProcs && port_.grafProcs->textProc) ? port_.grafProcs->textProc : &StdText;
    proc(static_cast<std::int16_t>(count), bytes.data(), numer, denom);
  }

  void Bits(PictReader& r, std::uint16_t op) {
    PictImage img;
    // Drawn by the standard bits procedure into a port that records
    // nothing, an image needs only the source rows that its destination
    // rows inside the clip take (each the row under its centre): the others
    // are passed over unread, and an image wholly outside the clip is not
    // read at all. A picture played band by band thus unpacks, for each
    // band, only the image rows that the band shows.
    const bool standard =
        !(port_.grafProcs && port_.grafProcs->bitsProc && port_.grafProcs->bitsProc != &StdBits);
    BitsWanted wanted;
    // A port that is recording needs the full image, because the recorded picture may be drawn
    // later under another clip.
    if (standard && !port_.picSave && port_.clipRgn) {
      const Rect clip = GetRegionBounds(port_.clipRgn);
      // Answers a half-open range of source rows. With source rows 0 to 100, a mapped destination
      // from 0 to 200 and a clip from 50 to 100, destination rows 50 and 99 fall on source rows 25
      // and 49, so the answer is {25, 50}.
      wanted = [this, clip](const Rect& srcRect, const Rect& dstRect) -> WantedRows {
        const Rect mapped = MapR(dstRect);
        Rect meet;
        const std::int32_t sh = srcRect.bottom - srcRect.top;
        const std::int32_t dh = mapped.bottom - mapped.top;
        if (sh <= 0 || !SectRect(&mapped, &clip, &meet)) return {};
        return {srcRect.top + SourceSample(meet.top - mapped.top, dh, sh),
                srcRect.top + SourceSample(meet.bottom - 1 - mapped.top, dh, sh) + 1};
      };
    }
    ReadBitsOpcode(r, op, img, wanted);
    if (img.skipped) return;
    Rect dst = MapR(img.dstRect);
    // The mask is in picture coordinates like the destination rectangle, so it needs the same
    // mapping; the source rectangle belongs to the image and is left as it is.
    if (img.maskRgn) MapRgnInPlace(img.maskRgn);
    QDBitsProcPtr proc =
        (port_.grafProcs && port_.grafProcs->bitsProc) ? port_.grafProcs->bitsProc : &StdBits;
    proc(img.Source(), &img.srcRect, &dst, img.mode, img.maskRgn);
  }

  // Passes a comment to the port's comment procedure. A short comment, or a long one of size 0,
  // arrives with size 0 and a null handle.
  void Comment(PictReader& r, bool isLong) {
    std::int16_t kind = r.I16();
    QDCommentProcPtr proc = (port_.grafProcs && port_.grafProcs->commentProc)
                                ? port_.grafProcs->commentProc
                                : &StdComment;
    if (!isLong) {
      proc(kind, 0, kNoHandle);
      return;
    }
    std::int32_t size = r.U16();
    auto data = r.Take(static_cast<std::size_t>(size));
    OwnedHandle h;
    if (size > 0) {
      Handle made;
      if (PtrToHand(data.data(), &made, size) != kNoErr) Failure(kMemFullErr);
      h.reset(made);
    }
    // The handle belongs to this function and is released on return, so a procedure that wants the
    // data later must copy it.
    proc(kind, static_cast<std::int16_t>(size), h.get());
  }

  void SetClipFrom(PictReader& r) {
    RgnHandle rgn = ReadRegionBE(r);
    OwnedHandle owned(rgn);
    MapRgnInPlace(rgn);
    // Cutting with baseClip_ keeps a clip opcode from opening up anything outside the destination
    // or the caller's clip. It starts from the base and not from the current clip, so a later clip
    // opcode can widen an earlier one.
    SectRgn(rgn, baseClip_, rgn);
    if (port_.clipRgn) CopyRgn(rgn, port_.clipRgn);
  }

  // The length does not include its own bytes, unlike polygon and region sizes: a length of 4
  // passes over 6 bytes in all.
  void SkipWordLength(PictReader& r) { r.Skip(r.U16()); }
  void SkipLongLength(PictReader& r) { r.Skip(r.U32()); }

  // Carries out one opcode and must consume exactly its data, apart from version 2 padding, or the
  // next opcode is read from the wrong place.
  void Do(PictReader& r, std::uint16_t op) {
    using namespace pict;
    if (op >= kRectBase && op <= 0x008F) {
      // The upper bits choose the shape, bit 3 asks for the previous shape and the low three bits
      // are the verb. 0x0039 splits into base 0x0030 and low 9, which is verb 1 on the remembered
      // rectangle.
      const std::uint16_t base = op & 0xFFF0;
      const std::uint16_t low = op & 0x000F;
      const bool same = low >= 8;
      const std::uint16_t verb = low & 7;
      if (verb <= 4) {
        Shape(base, static_cast<GrafVerb>(verb), r, same);
        return;
      }
      // Reserved shape opcodes: skip their data.
      if (base == kPolyBase || base == kRgnBase) {
        if (!same) {
          std::int32_t size = r.U16();
          // The size includes its own two bytes, so a smaller value would turn into a huge
          // unsigned skip below.
          if (size < 2) throw PictDamage{r.Offset(), "reserved opcode size is impossible"};
          r.Skip(static_cast<std::size_t>(size - 2));
        }
      } else if (!same) {
        // A rectangle takes 8 bytes, and an arc adds two 2-byte angles. A same-shape arc has just
        // the angles, hence the 4 below.
        r.Skip(base == kArcBase ? 12 : 8);
      } else if (base == kArcBase) {
        r.Skip(4);
      }
      return;
    }
    switch (op) {
      case kNOP:
      case kDefHilite:
      case kHiliteMode:
      case 0x0017:
      case 0x0018:
      case 0x0019:
        return;
      case kClip:
        SetClipFrom(r);
        return;
      case kBkPat:
        for (auto& b : port_.bkPat.pat) b = r.U8();
        port_.bkPixPat = kNoHandle;
        return;
      case kTxFont: {
        std::int16_t f = r.I16();
        // The first entry for a number wins when the picture names it more than once. A number
        // without an entry is used as it stands, so a font name has to come before the text that
        // relies on it.
        auto it = std::find_if(fontMap_.begin(), fontMap_.end(),
                               [f](const auto& e) { return e.first == f; });
        port_.txFont = it != fontMap_.end() ? it->second : f;
        return;
      }
      case kTxFace:
        port_.txFace = r.U8();
        return;
      case kTxMode:
        port_.txMode = r.I16();
        return;
      case kSpExtra:
        port_.spExtra = r.I32();
        return;
      case kPnSize: {
        Point p = r.ReadPoint();
        port_.pnSize = {ScaleLength(p.v, FrameH(), DstH()), ScaleLength(p.h, FrameW(), DstW())};
        return;
      }
      case kPnMode:
        port_.pnMode = r.I16();
        return;
      case kPnPat:
        for (auto& b : port_.pnPat.pat) b = r.U8();
        port_.pnPixPat = kNoHandle;
        return;
      case kFillPat:
        for (auto& b : port_.fillPat.pat) b = r.U8();
        // Fills prefer the pixel pattern whenever one is set, so it must be cleared for the new
        // plain pattern to show.
        port_.fillPixPat = kNoHandle;
        return;
      case kOvSize:
        ovSize_ = r.ReadPoint();
        return;
      case kOrigin: {
        // The offsets are stored horizontal first and add to the current origin. Later coordinates
        // have the sum subtracted by the mapping functions.
        std::int16_t dh = r.I16(), dv = r.I16();
        origin_.h = static_cast<std::int16_t>(origin_.h + dh);
        origin_.v = static_cast<std::int16_t>(origin_.v + dv);
        return;
      }
      case kTxSize:
        // A picture may not ask for text bigger than any drawing shows.
        port_.txSize = std::clamp<std::int16_t>(r.I16(), 0, kMaxPictureTextSize);
        return;
      case kFgColor:
        // ForeColor works on the current port, which is port_ because Play built the player from
        // GetQDPort.
        ForeColor(r.I32());
        return;
      case kBkColor:
        BackColor(r.I32());
        return;
      case kTxRatio:
        ratioN_ = r.ReadPoint();
        ratioD_ = r.ReadPoint();
        // One bad term resets the whole ratio to 1:1, which keeps the products in Text positive.
        if (ratioN_.h <= 0 || ratioN_.v <= 0 || ratioD_.h <= 0 || ratioD_.v <= 0)
          ratioN_ = ratioD_ = Point{1, 1};
        return;
      case kVersion:
        // A version opcode met again in the middle carries a word in version 2 and a byte in
        // version 1.
        if (v2_)
          r.U16();
        else
          r.U8();
        return;
      case kBkPixPat:
        SetPattern(port_.bkPat, port_.bkPixPat, ReadPixPatData(r));
        return;
      case kPnPixPat:
        SetPattern(port_.pnPat, port_.pnPixPat, ReadPixPatData(r));
        return;
      case kFillPixPat:
        SetPattern(port_.fillPat, port_.fillPixPat, ReadPixPatData(r));
        return;
      case kPnLocHFrac:
        r.U16();
        return;
      case kChExtra:
        port_.chExtra = static_cast<Fixed>(r.I16()) * 65536;
        return;
      case kRGBFgCol:
        port_.rgbFgColor = r.ReadRGB();
        return;
      case kRGBBkCol:
        port_.rgbBkColor = r.ReadRGB();
        return;
      case kHiliteColor:
        port_.rgbHiliteColor = r.ReadRGB();
        return;
      case kOpColor:
        port_.rgbOpColor = r.ReadRGB();
        return;
      case kLine: {
        Point a = r.ReadPoint(), b = r.ReadPoint();
        LineBetween(a, b);
        return;
      }
      case kLineFrom:
        LineBetween(penLoc_, r.ReadPoint());
        return;
      case kShortLine: {
        Point a = r.ReadPoint();
        // The offsets are signed bytes, horizontal first, so a short line reaches from -128 to 127
        // units each way; 0xFE means -2.
        auto dh = static_cast<std::int8_t>(r.U8());
        auto dv = static_cast<std::int8_t>(r.U8());
        LineBetween(
            a, Point{static_cast<std::int16_t>(a.v + dv), static_cast<std::int16_t>(a.h + dh)});
        return;
      }
      case kShortLineFrom: {
        auto dh = static_cast<std::int8_t>(r.U8());
        auto dv = static_cast<std::int8_t>(r.U8());
        LineBetween(penLoc_, Point{static_cast<std::int16_t>(penLoc_.v + dv),
                                   static_cast<std::int16_t>(penLoc_.h + dh)});
        return;
      }
      case kLongText: {
        textLoc_ = r.ReadPoint();
        Text(r, r.U8());
        return;
      }
      case kDHText: {
        // The offset counts from the start of the previous run, not from its end. After text at
        // 100, an offset of 30 starts the next run at 130 however wide the first one was.
        textLoc_.h = static_cast<std::int16_t>(textLoc_.h + r.U8());
        Text(r, r.U8());
        return;
      }
      case kDVText: {
        textLoc_.v = static_cast<std::int16_t>(textLoc_.v + r.U8());
        Text(r, r.U8());
        return;
      }
      case kDHDVText: {
        textLoc_.h = static_cast<std::int16_t>(textLoc_.h + r.U8());
        textLoc_.v = static_cast<std::int16_t>(textLoc_.v + r.U8());
        Text(r, r.U8());
        return;
      }
      case kFontName: {
        std::size_t len = r.U16();
        auto data = r.Take(len);
        // The data is a 2-byte font number, a length byte and the name. Anything shorter is passed
        // over without a mapping.
        if (len >= 3) {
          auto oldId = static_cast<std::int16_t>((data[0] << 8) | data[1]);
          // The name's length byte is held to the bytes really present, so a wrong length cannot
          // read past the data.
          std::size_t n = std::min<std::size_t>(data[2], len - 3);
          std::string name(reinterpret_cast<const char*>(data.data() + 3), n);
          // The family's number on this machine, in the script the
          // picture's number belongs to; a family unknown here keeps the
          // picture's number (drawn in the substitute font).
          std::int16_t here = FontNumberInScript(name, ScriptOfFont(oldId));
          // A result of 0 can mean either font 0 or an unknown name. It is accepted when the name
          // is that of font 0 or "System"; for other names the picture's own number is kept,
          // provided font 0 has a name to compare with.
          if (here == 0 && !FontNameOf(0).empty() && name != FontNameOf(0) && name != "System")
            here = oldId;
          fontMap_.emplace_back(oldId, here);
        }
        return;
      }
      case kBitsRect:
      case kBitsRgn:
      case kPackBitsRect:
      case kPackBitsRgn:
      case kDirectBitsRect:
      case kDirectBitsRgn:
        Bits(r, op);
        return;
      case kShortComment:
        Comment(r, false);
        return;
      case kLongComment:
        Comment(r, true);
        return;
      case kHeaderOp:
        // Playback takes its scale from the frame and the destination, so the extended header's
        // resolution and source rectangle are not needed.
        r.Skip(24);
        return;
      default:
        break;
    }
    // Opcodes without drawing: skipped by the lengths the format gives them.
    if ((op >= 0x0024 && op <= 0x0027) || (op >= 0x002D && op <= 0x002F) ||
        (op >= 0x0092 && op <= 0x0097) || (op >= 0x009C && op <= 0x009F) ||
        (op >= 0x00A2 && op <= 0x00AF)) {
      SkipWordLength(r);
    } else if (op >= 0x00B0 && op <= 0x00CF) {
      // no data
    } else if (op >= 0x00D0 && op <= 0x00FE) {
      SkipLongLength(r);
    } else if (op >= 0x0100 && op <= 0x7EFF) {
      // The high byte gives the data length in words: 0x0300 carries 3 * 2 = 6 bytes.
      r.Skip(static_cast<std::size_t>(op >> 8) * 2);
    } else if (op >= 0x7F00 && op <= 0x7FFF) {
      r.Skip(254);
    } else if (op >= 0x8000 && op <= 0x80FF) {
      // no data
    } else if (op >= 0x8100) {
      SkipLongLength(r);
    } else {
      // Without a known length the next opcode cannot be found, so playing stops here.
      throw PictDamage{opcodeOffset, "unknown opcode"};
    }
  }

  // Draws a line given in picture coordinates and remembers its unmapped end, from which the next
  // line-from opcode continues. The port's own pen is set anew each time, so drawing in between
  // does not matter.
  void LineBetween(Point a, Point b) {
    Point ma = MapP(a), mb = MapP(b);
    MoveTo(ma.h, ma.v);
    LineTo(mb.h, mb.v);
    penLoc_ = b;
  }

  CGrafPort& port_;
  Rect frame_, dst_;
  bool v2_ = true;
  Point origin_{0, 0};
  Point penLoc_{0, 0};
  Point textLoc_{0, 0};
  Point ovSize_{0, 0};
  Point ratioN_{1, 1}, ratioD_{1, 1};
  // Kept in picture coordinates and mapped at each use, whereas the polygon and region below are
  // kept already mapped.
  Rect lastRect_{};
  PolyHandle lastPoly_;
  RgnHandle lastRgn_;
  RgnHandle baseClip_;
  // Owns the pixel patterns put into the port; the port's fields merely refer to them.
  std::vector<PixPatHandle> madePatterns_;
  // Pairs of the picture's font number and the number to use on this machine.
  std::vector<std::pair<std::int16_t, std::int16_t>> fontMap_;
};

// Runs a player over the opcode bytes and turns exceptions into a result. base is the number of
// bytes before opcodes in the picture, added so that reported offsets count from the picture's
// first byte.
PictPlayResult Play(std::span<const std::uint8_t> opcodes, std::size_t base, const Rect& frame,
                    const Rect& dst) {
  PictPlayResult res;
  CGrafPort* port = GetQDPort();
  if (!port) {
    res.err = kParamErr;
    res.what = "no current port";
    return res;
  }
  if (EmptyRect(&frame) || EmptyRect(&dst)) {
    // Nothing to draw, but bytes that are no picture are still refused.
    const bool v1 = opcodes.size() >= 2 && opcodes[0] == 0x11 && opcodes[1] == 0x01;
    const bool v2 = opcodes.size() >= 4 && opcodes[0] == 0x00 && opcodes[1] == 0x11 &&
                    opcodes[2] == 0x02 && opcodes[3] == 0xFF;
    if (!v1 && !v2) {
      res.err = kParamErr;
      res.offset = res.opcodeOffset = base;
    }
    res.what = v1 || v2 ? "empty frame or destination" : "not a version 1 or 2 picture";
    return res;
  }
  // Declared before the player, so it is destroyed after it and puts the port's former patterns
  // and clip back last.
  SavedPortState saved(*port);
  PictReader reader(opcodes);
  Player player(*port, frame, dst);
  // Kept for nesting: a drawing procedure may play another picture, and afterwards StdGetPic must
  // read from this one again.
  PictReader* outer = gPlaying;
  gPlaying = &reader;
  try {
    player.Play(reader);
  } catch (const PictDamage& d) {
    res.err = kParamErr;
    res.offset = base + d.offset;
    res.opcodeOffset = base + player.opcodeOffset;
    res.opcode = player.opcode;
    res.what = d.what;
  } catch (const FailureError& f) {
    res.err = f.code();
    // A toolbox failure carries no data position, so the start of the failing opcode stands for
    // both offsets.
    res.offset = base + player.opcodeOffset;
    res.opcodeOffset = res.offset;
    res.opcode = player.opcode;
    res.what = "failure while playing";
  }
  gPlaying = outer;
  return res;
}

}  // namespace

PictPlayResult PlayPicture(PicHandle pic, const Rect* dstRect) {
  auto bytes = Bytes(pic);
  if (bytes.size() < static_cast<std::size_t>(kPictHeaderSize) || !dstRect) {
    PictPlayResult res;
    res.err = kParamErr;
    res.what = "not a picture";
    return res;
  }
  Picture header;
  // The header of a picture block is in host order and can be copied straight into the struct. The
  // opcodes are read in place, so the block must stay unchanged until playing ends.
  std::memcpy(&header, bytes.data(), sizeof header);
  return Play(bytes.subspan(kPictHeaderSize), kPictHeaderSize, header.picFrame, *dstRect);
}

PictPlayResult PlayPictureBytes(std::span<const std::uint8_t> picture, const Rect* dstRect) {
  PictPlayResult res;
  if (picture.size() < static_cast<std::size_t>(kPictHeaderSize) || !dstRect) {
    res.err = kParamErr;
    res.what = "not a picture";
    return res;
  }
  // These bytes are in file order, so the frame goes through the big-endian reader. The size word
  // is read past and not used; the span's own length sets the limit.
  PictReader r(picture);
  r.U16();
  Rect frame = r.ReadRect();
  return Play(picture.subspan(kPictHeaderSize), kPictHeaderSize, frame, *dstRect);
}

void DrawPicture(PicHandle pic, const Rect* dstRect) {
  PictPlayResult res = PlayPicture(pic, dstRect);
  SetQDError(res.err);
}

// Hands a drawing procedure the next bytes of the picture being played and moves the reader past
// them. When fewer bytes are left, or no picture is playing, the rest of the buffer is filled with
// zeros: a request for 10 with 6 left gives 6 bytes and 4 zeros.
void StdGetPic(void* dataPtr, std::int16_t byteCount) {
  if (!dataPtr || byteCount <= 0) return;
  auto* out = static_cast<std::uint8_t*>(dataPtr);
  std::size_t n = static_cast<std::size_t>(byteCount);
  std::size_t got = 0;
  if (gPlaying) {
    got = std::min(n, gPlaying->Left());
    auto s = gPlaying->Take(got);
    std::copy(s.begin(), s.end(), out);
  }
  std::fill(out + got, out + n, 0);
}

}  // namespace tb
