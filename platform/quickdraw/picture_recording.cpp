/*
 * Turns drawing on a port into version 2 picture opcodes. OpenCPicture creates the handle with its
 * 10 header bytes, builds a PictRecorder, hangs it on the port as picSave and files it under the
 * port in one shared map. Each recorded shape builds its bytes in a PictWriter: first the opcodes
 * for port state that differs from what the picture last set, then the shape itself. Emit then
 * sends those bytes to the handle or to the port's own putPicProc. ClosePicture adds the end
 * opcode, fills in the size word, detaches the recorder and leaves the handle with the caller.
 */
#include "platform/quickdraw/picture_recording.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/grafprocs.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/pict_bytes.h"
#include "platform/quickdraw/pict_opcodes.h"
#include "platform/quickdraw/pict_pixels.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/quickdraw/text_drawing.h"

namespace tb {
namespace {

// A one-bit pattern opcode with its data.
std::vector<std::uint8_t> PatternOpcode(std::uint16_t op, const Pattern& pat) {
  PictWriter w;
  w.U16(op);
  for (auto b : pat.pat) w.U8(b);
  return std::move(w.Bytes());
}

// The state every recorded primitive depends on, as last written to the
// picture. Playback starts from the same defaults.
struct RecordedState {
  Point pnSize{1, 1};
  std::int16_t pnMode = patCopy;
  // The pattern opcodes last written (opcode and data), one per pattern.
  std::vector<std::uint8_t> pnPat = PatternOpcode(pict::kPnPat, kBlackPat);
  std::vector<std::uint8_t> fillPat = PatternOpcode(pict::kFillPat, kBlackPat);
  std::vector<std::uint8_t> bkPat = PatternOpcode(pict::kBkPat, kWhitePat);
  RGBColor fg{0, 0, 0};
  RGBColor bk{0xFFFF, 0xFFFF, 0xFFFF};
  std::int16_t txFont = 0;
  Style txFace = 0;
  std::int16_t txMode = srcOr;
  std::int16_t txSize = 0;
  Fixed spExtra = 0;
  std::int16_t chExtra = 0;  // whole pixels, as the opcode holds them
  Point ovSize{0, 0};
  std::vector<std::uint8_t> clip;  // big-endian region bytes; empty: none yet
  // Starts at -1, not at 0 like txFont, so that the first text in font 0 still looks up and writes
  // the font's name although no font number opcode is due.
  std::int16_t namedFont = -1;     // the font whose name was last written
};

// The Sync methods update state_ as soon as they write into a PictWriter, before anything reaches
// the picture. A method that has synced must therefore go on to Emit that same writer, or later
// shapes will rely on state the picture never received. This is why the early returns for
// outlines, bad polygons, bad regions and empty text all stand before the first Sync call.
class PictRecorder final : public PictureRecorder {
 public:
  PictRecorder(CGrafPort& port, PicHandle pic) : port_(port), pic_(pic) {}

  // Stays set once an append to the handle fails. Later appends are then skipped, so the handle
  // holds an unbroken run of opcodes up to the failure and not a stream with a hole in it.
  bool failed = false;
  // Counts bytes on both routes, handle and putPicProc. ClosePicture derives the size word from
  // it.
  std::int64_t written = 0;  // opcode bytes, header not included

  // Takes the finished opcodes of one call, pads them to an even length because version 2 opcodes
  // start on word boundaries, and empties the writer. The route is chosen anew on each call, so a
  // putPicProc installed or removed during recording affects the opcodes that follow.
  void Emit(PictWriter& w) {
    w.PadToWord();
    auto& b = w.Bytes();
    if (!(port_.grafProcs && port_.grafProcs->putPicProc)) {
      // Straight into the picture: the handle grows once for the whole
      // opcode, not once for each piece of a large one.
      written += static_cast<std::int64_t>(b.size());
      if (!failed && !b.empty() &&
          PtrAndHand(b.data(), pic_, static_cast<std::int32_t>(b.size())) != kNoErr) {
        failed = true;
        SetQDError(kMemFullErr);
      }
      b.clear();
      return;
    }
    // A putPicProc takes a signed 16-bit count, so large opcodes go in pieces of at most 0x4000
    // bytes: 40000 bytes go as 16384, 16384 and 7232. The receiver must join the pieces in order,
    // as a cut can fall anywhere inside an opcode.
    for (std::size_t off = 0; off < b.size();) {
      auto n = static_cast<std::int16_t>(std::min<std::size_t>(b.size() - off, 0x4000));
      Put(b.data() + off, n);
      off += static_cast<std::size_t>(n);
    }
    b.clear();
  }

  // Emit calls this when a putPicProc is installed. The port is looked at again for each piece, so
  // if the routine is removed between two pieces the rest goes to the handle.
  void Put(const void* p, std::int16_t n) {
    written += n;
    if (port_.grafProcs && port_.grafProcs->putPicProc) {
      port_.grafProcs->putPicProc(p, n);
      return;
    }
    if (failed) return;
    if (PtrAndHand(p, pic_, n) != kNoErr) {
      failed = true;
      SetQDError(kMemFullErr);
    }
  }

  void Header(const OpenCPicParams& params) {
    PictWriter w;
    w.U16(pict::kVersion);
    w.U16(pict::kVersion2);
    w.U16(pict::kHeaderOp);
    // The opcode wants the version and the first reserved word ahead of the resolutions and the
    // rectangle, which is not the order of the struct, so the fields are written one by one.
    w.I16(params.version);
    w.I16(params.reserved1);
    w.U32(static_cast<std::uint32_t>(params.hRes));
    w.U32(static_cast<std::uint32_t>(params.vRes));
    w.WriteRect(params.srcRect);
    w.U32(static_cast<std::uint32_t>(params.reserved2));
    w.U16(pict::kDefHilite);
    Emit(w);
  }

  // Must run before the size word is worked out, because these bytes count in `written` too.
  void End() {
    PictWriter w;
    w.U16(pict::kOpEndPic);
    Emit(w);
  }

  // ---- PictureRecorder ----------------------------------------------------
  void RecordLine(CGrafPort& port, Point from, Point to) override {
    if (Outlining(port)) return;
    PictWriter w;
    // State opcodes go ahead of the shape in the same writer, since playback applies opcodes in
    // the order it meets them.
    SyncPen(port, w);
    SyncClip(port, w);
    w.U16(pict::kLine);
    w.WritePoint(from);
    w.WritePoint(to);
    Emit(w);
  }
  void RecordRect(CGrafPort& port, GrafVerb verb, const Rect& r) override {
    // The verb matters here: painting, erasing or filling while a region or polygon is open is
    // still recorded, and just the frame is taken as outline.
    if (verb == kFrame && Outlining(port)) return;
    PictWriter w;
    SyncFor(port, verb, w);
    // The opcodes of one shape family are numbered from its base in verb order, so the numeric
    // values of GrafVerb are part of the picture format and must not be rearranged.
    w.U16(static_cast<std::uint16_t>(pict::kRectBase + verb));
    w.WriteRect(r);
    Emit(w);
  }
  void RecordRRect(CGrafPort& port, GrafVerb verb, const Rect& r, std::int16_t ovalWidth,
                   std::int16_t ovalHeight) override {
    if (verb == kFrame && Outlining(port)) return;
    PictWriter w;
    SyncFor(port, verb, w);
    Point ov{ovalHeight, ovalWidth};
    // The oval size is carried over between round rectangles, so a run of them with equal corners
    // writes it once.
    if (!(ov == state_.ovSize)) {
      w.U16(pict::kOvSize);
      w.WritePoint(ov);
      state_.ovSize = ov;
    }
    w.U16(static_cast<std::uint16_t>(pict::kRRectBase + verb));
    w.WriteRect(r);
    Emit(w);
  }
  void RecordOval(CGrafPort& port, GrafVerb verb, const Rect& r) override {
    if (verb == kFrame && Outlining(port)) return;
    PictWriter w;
    SyncFor(port, verb, w);
    w.U16(static_cast<std::uint16_t>(pict::kOvalBase + verb));
    w.WriteRect(r);
    Emit(w);
  }
  void RecordArc(CGrafPort& port, GrafVerb verb, const Rect& r, std::int16_t startAngle,
                 std::int16_t arcAngle) override {
    if (verb == kFrame && Outlining(port)) return;
    PictWriter w;
    SyncFor(port, verb, w);
    w.U16(static_cast<std::uint16_t>(pict::kArcBase + verb));
    w.WriteRect(r);
    w.I16(startAngle);
    w.I16(arcAngle);
    Emit(w);
  }
  void RecordPoly(CGrafPort& port, GrafVerb verb, PolyHandle poly) override {
    if (verb == kFrame && Outlining(port)) return;
    auto bytes = Bytes(poly);
    if (bytes.size() < kPolygonHeaderSize) return;
    auto* words = reinterpret_cast<const std::int16_t*>(bytes.data());
    // The polygon's own size word is held between the bare header and the real length of its
    // block, so the loop below cannot read past the block.
    std::int32_t size = std::clamp<std::int32_t>(words[0], kPolygonHeaderSize,
                                                 static_cast<std::int32_t>(bytes.size()));
    // Drops a trailing partial point, as a point takes 4 bytes. With a 10-byte header, a size of
    // 25 leaves 15 bytes of points, 15 % 4 is 3, and 22 bytes with three whole points are written.
    size -= (size - kPolygonHeaderSize) % 4;
    PictWriter w;
    SyncFor(port, verb, w);
    w.U16(static_cast<std::uint16_t>(pict::kPolyBase + verb));
    w.I16(static_cast<std::int16_t>(size));
    // Starts at word 1 because word 0, the size, was just written in its corrected form. Going
    // word by word turns host order into big-endian.
    for (std::int32_t i = 1; i < size / 2; ++i) w.I16(words[i]);
    Emit(w);
  }
  void RecordRgn(CGrafPort& port, GrafVerb verb, RgnHandle rgn) override {
    if (verb == kFrame && Outlining(port)) return;
    if (!IsValidRgn(rgn)) return;
    PictWriter w;
    SyncFor(port, verb, w);
    w.U16(static_cast<std::uint16_t>(pict::kRgnBase + verb));
    WriteRegionBE(rgn, w);
    Emit(w);
  }
  void RecordBits(CGrafPort& port, BitsRef srcBits, const Rect& srcRect, const Rect& dstRect,
                  std::int16_t mode, RgnHandle maskRgn) override {
    PictWriter w;
    // Colours are synced but no pattern is: one-bit images are drawn in the foreground and
    // background colours, and no pen or fill pattern takes part.
    SyncColors(port, w);
    SyncClip(port, w);
    const bool hasMask = maskRgn && IsValidRgn(maskRgn);
    WriteBitsOpcode(w, srcBits, srcRect, dstRect, mode, hasMask ? maskRgn : kNoHandle);
    Emit(w);
  }
  void RecordText(CGrafPort& port, std::int16_t byteCount, const void* textBuf, Point numer,
                  Point denom) override {
    if (byteCount <= 0 || !textBuf) return;
    PictWriter w;
    SyncColors(port, w);
    SyncText(port, w);
    SyncClip(port, w);
    // The ratio is not kept in state_. It is written with each scaled text call and left out at
    // 1:1.
    if (!(numer == Point{1, 1}) || !(denom == Point{1, 1})) {
      w.U16(pict::kTxRatio);
      w.WritePoint(numer);
      w.WritePoint(denom);
    }
    auto* text = static_cast<const std::uint8_t*>(textBuf);
    Point at = port.pnLoc;
    // Runs longer than 255 bytes go in pieces, each at its own pen location.
    for (std::int16_t done = 0; done < byteCount;) {
      // The opcode holds its count in one byte, so 600 bytes become runs of 255, 255 and 90.
      auto n = static_cast<std::int16_t>(std::min<int>(byteCount - done, 255));
      w.U16(pict::kLongText);
      w.WritePoint(at);
      w.U8(static_cast<std::uint8_t>(n));
      w.Append({text + done, static_cast<std::size_t>(n)});
      // Several text opcodes can share this writer and Emit pads just the end, so each run is
      // padded here. A run of 4 bytes takes 2 + 4 + 1 + 4 = 11 bytes and is padded to 12.
      w.PadToWord();
      // The measuring routine gets pointers to the ratio, so it works on fresh copies and each
      // piece starts from the caller's values.
      Point nu = numer, de = denom;
      at.h = static_cast<std::int16_t>(at.h + StdTxMeas(n, text + done, &nu, &de, nullptr));
      done = static_cast<std::int16_t>(done + n);
    }
    Emit(w);
  }
  void RecordOrigin(CGrafPort&, std::int16_t dh, std::int16_t dv) override {
    PictWriter w;
    w.U16(pict::kOrigin);
    w.I16(dh);
    w.I16(dv);
    Emit(w);
    // Keeps the running total that SyncClip needs to find the frame in local coordinates. Two
    // moves of 10 to the right put a frame of 0..100 at 20..120.
    origin_.h = static_cast<std::int16_t>(origin_.h + dh);
    origin_.v = static_cast<std::int16_t>(origin_.v + dv);
    // The clip keeps its local coordinates, so it moves over the picture:
    // it is written again before the next shape.
    state_.clip.clear();
  }
  void RecordComment(CGrafPort&, std::int16_t kind, std::int16_t dataSize,
                     Handle dataHandle) override {
    PictWriter w;
    auto data = Bytes(dataHandle);
    // A negative size counts as zero and one larger than the block is cut to the block. With
    // nothing left, the short form without a length is written.
    std::size_t n =
        dataHandle ? std::min<std::size_t>(std::max<std::int16_t>(dataSize, 0), data.size()) : 0;
    if (n == 0) {
      w.U16(pict::kShortComment);
      w.I16(kind);
    } else {
      w.U16(pict::kLongComment);
      w.I16(kind);
      w.I16(static_cast<std::int16_t>(n));
      w.Append(data.first(n));
    }
    Emit(w);
  }

 private:
  // The opcode that sets a pattern: the one-bit opcode for a one-bit
  // pattern, else the pixel-pattern opcode with the pattern's own data.
  static std::vector<std::uint8_t> PatternBytes(CGrafPort& port, std::uint16_t patOp,
                                                std::uint16_t pixPatOp, PixPatHandle pp,
                                                const Pattern& pat) {
    const PixPat* p = pp ? DerefAs<PixPat>(pp) : nullptr;
    if (!p) return PatternOpcode(patOp, pat);
    // The one-bit pattern comes from the pixel pattern's own pat1Data here; the port's plain
    // pattern is used just when there is no pixel pattern.
    if (p->patType == kOneBitPatType) return PatternOpcode(patOp, p->pat1Data);
    PictWriter w;
    w.U16(pixPatOp);
    WritePixPatData(w, pp, port.rgbFgColor, port.rgbBkColor);
    w.PadToWord();
    return std::move(w.Bytes());
  }

  static void SyncPattern(CGrafPort& port, PictWriter& w, std::uint16_t patOp,
                          std::uint16_t pixPatOp, PixPatHandle pp, const Pattern& pat,
                          std::vector<std::uint8_t>& last) {
    auto bytes = PatternBytes(port, patOp, pixPatOp, pp, pat);
    // Both byte strings begin with their opcode, so a switch between a one-bit and a pixel pattern
    // counts as a change even if the data were alike. One `last` serves both forms because they
    // set the same pattern.
    if (bytes == last) return;
    w.Append(bytes);
    last = std::move(bytes);
  }

  void SyncColors(CGrafPort& port, PictWriter& w) {
    if (!(port.rgbFgColor == state_.fg)) {
      w.U16(pict::kRGBFgCol);
      w.WriteRGB(port.rgbFgColor);
      state_.fg = port.rgbFgColor;
    }
    if (!(port.rgbBkColor == state_.bk)) {
      w.U16(pict::kRGBBkCol);
      w.WriteRGB(port.rgbBkColor);
      state_.bk = port.rgbBkColor;
    }
  }

  void SyncPen(CGrafPort& port, PictWriter& w) {
    SyncColors(port, w);
    if (!(port.pnSize == state_.pnSize)) {
      w.U16(pict::kPnSize);
      w.WritePoint(port.pnSize);
      state_.pnSize = port.pnSize;
    }
    if (port.pnMode != state_.pnMode) {
      w.U16(pict::kPnMode);
      w.I16(port.pnMode);
      state_.pnMode = port.pnMode;
    }
    SyncPattern(port, w, pict::kPnPat, pict::kPnPixPat, port.pnPixPat, port.pnPat, state_.pnPat);
  }

  void SyncFill(CGrafPort& port, PictWriter& w) {
    SyncColors(port, w);
    SyncPattern(port, w, pict::kFillPat, pict::kFillPixPat, port.fillPixPat, port.fillPat,
                state_.fillPat);
  }

  void SyncBack(CGrafPort& port, PictWriter& w) {
    SyncColors(port, w);
    SyncPattern(port, w, pict::kBkPat, pict::kBkPixPat, port.bkPixPat, port.bkPat, state_.bkPat);
  }

  // Lines and frames drawn while a region or polygon is being traced only
  // make its outline; they are not part of the picture.
  static bool Outlining(const CGrafPort& port) {
    return static_cast<bool>(port.rgnSave) || static_cast<bool>(port.polySave);
  }

  // Writes just the state that the verb draws with, then the clip. A verb outside the three
  // branches, such as invert, gets the clip alone, without colours or patterns.
  void SyncFor(CGrafPort& port, GrafVerb verb, PictWriter& w) {
    if (verb == kFrame || verb == kPaint)
      SyncPen(port, w);
    else if (verb == kErase)
      SyncBack(port, w);
    else if (verb == kFill)
      SyncFill(port, w);
    SyncClip(port, w);
  }

  void SyncText(CGrafPort& port, PictWriter& w) {
    if (port.txFont != state_.namedFont) {
      // The family's name goes with its number, so that a reader elsewhere
      // finds the same family under its own number.
      std::string name = FontNameOf(port.txFont);
      if (!name.empty()) {
        w.U16(pict::kFontName);
        // The length covers the font number (2 bytes), the count byte and the letters, but neither
        // itself nor the padding: a name of 6 letters gives 9.
        w.I16(static_cast<std::int16_t>(3 + name.size()));
        w.I16(port.txFont);
        w.U8(static_cast<std::uint8_t>(name.size()));
        w.Append({reinterpret_cast<const std::uint8_t*>(name.data()), name.size()});
        w.PadToWord();
      }
      // Noted even when no name was found, so the lookup is not repeated for each text in the same
      // font. Going from one font to another and back writes the first name again.
      state_.namedFont = port.txFont;
    }
    if (port.txFont != state_.txFont) {
      w.U16(pict::kTxFont);
      w.I16(port.txFont);
      state_.txFont = port.txFont;
    }
    if (port.txFace != state_.txFace) {
      w.U16(pict::kTxFace);
      w.U8(port.txFace);
      w.PadToWord();
      state_.txFace = port.txFace;
    }
    if (port.txMode != state_.txMode) {
      w.U16(pict::kTxMode);
      w.I16(port.txMode);
      state_.txMode = port.txMode;
    }
    if (port.txSize != state_.txSize) {
      w.U16(pict::kTxSize);
      w.I16(port.txSize);
      state_.txSize = port.txSize;
    }
    if (port.spExtra != state_.spExtra) {
      w.U16(pict::kSpExtra);
      w.U32(static_cast<std::uint32_t>(port.spExtra));
      state_.spExtra = port.spExtra;
    }
    // The shift rounds down: 1.5 becomes 1 and -0.5 becomes -1. A change in the fraction alone
    // writes no opcode.
    const auto chExtra = static_cast<std::int16_t>(port.chExtra >> 16);
    if (chExtra != state_.chExtra) {
      w.U16(pict::kChExtra);
      w.I16(chExtra);
      state_.chExtra = chExtra;
    }
  }

  void SyncClip(CGrafPort& port, PictWriter& w) {
    if (!port.clipRgn || !IsValidRgn(port.clipRgn)) return;
    // The clip as far as it lies inside the frame: playback clips to the
    // frame anyway, and readers elsewhere take a wide-open clip rectangle
    // for the picture's size.
    RgnHandle inFrame = NewRgn();
    // The shape is then recorded without a clip opcode. state_.clip stays as it was, so the next
    // shape tries again.
    if (!inFrame) return;
    OwnedHandle owned(inFrame);
    // The frame in the port's present local coordinates.
    Rect frame = GetPictureFrame(pic_);
    OffsetRect(&frame, origin_.h, origin_.v);
    RectRgn(inFrame, &frame);
    SectRgn(inFrame, port.clipRgn, inFrame);
    PictWriter rw;
    WriteRegionBE(inFrame, rw);
    // Region bytes are never empty, as they hold at least a size and a box, so the cleared
    // state_.clip always differs and forces the clip out at the start and after RecordOrigin.
    if (rw.Bytes() == state_.clip) return;
    w.U16(pict::kClip);
    w.Append(rw.Bytes());
    state_.clip = rw.Bytes();
  }

  CGrafPort& port_;
  // Not owned. The handle belongs to the caller of OpenCPicture and outlives the recorder.
  PicHandle pic_;
  RecordedState state_;
  Point origin_{0, 0};  // how far SetOrigin has moved the local coordinates
};

// Owns the recorder, while the port's picSave is a plain pointer to the same object. That pointer
// must be cleared whenever the entry is erased.
struct OpenRecording {
  std::unique_ptr<PictRecorder> recorder;
  PicHandle pic;
};

// One table for all ports, with at most one open recording on each, so different ports can record
// at the same time.
std::map<CGrafPort*, OpenRecording>& Recordings() {
  static std::map<CGrafPort*, OpenRecording> open;
  return open;
}

}  // namespace

PicHandle OpenCPicture(const OpenCPicParams* params) {
  CGrafPort* port = GetQDPort();
  if (!port || !params) {
    SetQDError(kParamErr);
    return kNoHandle;
  }
  if (port->picSave) {
    SetQDError(kParamErr);
    return kNoHandle;
  }
  Handle pic = NewHandle(kPictHeaderSize);
  if (!pic) {
    SetQDError(kMemFullErr);
    return kNoHandle;
  }
  Picture header{kPictHeaderSize, params->srcRect};
  std::memcpy(Deref(pic), &header, sizeof header);
  auto rec = std::make_unique<PictRecorder>(*port, pic);
  // Cleared before the header is written, so that a memory error raised by Emit survives to the
  // caller of a failed open.
  SetQDError(kNoErr);
  rec->Header(*params);
  if (rec->failed) {
    DisposeHandle(pic);
    return kNoHandle;
  }
  // The pointer has to be taken before the next line moves the recorder into the table.
  port->picSave = rec.get();
  Recordings()[port] = {std::move(rec), pic};
  // Comes last, so that none of the failure returns leaves the pen hidden.
  HidePen();
  return pic;
}

PicHandle OpenPicture(const Rect* picFrame) {
  if (!picFrame) {
    SetQDError(kParamErr);
    return kNoHandle;
  }
  OpenCPicParams params{*picFrame, 72 << 16, 72 << 16, -2, 0, 0};
  return OpenCPicture(&params);
}

void ClosePicture() {
  CGrafPort* port = GetQDPort();
  auto it = port ? Recordings().find(port) : Recordings().end();
  if (it == Recordings().end()) return;
  PictRecorder& rec = *it->second.recorder;
  PicHandle pic = it->second.pic;
  rec.End();
  const bool custom = port->grafProcs && port->grafProcs->putPicProc;
  if (!custom) {
    // Just the low 16 bits fit: 70000 opcode bytes plus 10 give 70010, stored as 4474. Readers
    // cannot take this word for the full length of a large picture.
    if (auto* p = DerefAs<Picture>(pic))
      p->picSize = static_cast<std::int16_t>((rec.written + kPictHeaderSize) & 0xFFFF);
  }
  SetQDError(rec.failed ? kMemFullErr : kNoErr);
  // Detached before the erase destroys the recorder, so the port never holds a dangling pointer.
  port->picSave = nullptr;
  Recordings().erase(it);
  ShowPen();
}

void KillPicture(PicHandle pic) {
  for (auto& [port, open] : Recordings()) {
    if (open.pic == pic) {
      // Killing a picture that is still being recorded ends the recording
      // and shows the pen again.
      port->picSave = nullptr;
      // The recording may be on a port other than the current one, so its pen level is raised
      // directly; ShowPen would act on the current port.
      ++port->pnVis;
      // This invalidates the loop's iterator, so the loop must be left at once.
      Recordings().erase(port);
      break;
    }
  }
  DisposeHandle(pic);
}

void PicComment(std::int16_t kind, std::int16_t dataSize, Handle dataHandle) {
  CGrafPort* port = GetQDPort();
  if (!port) return;
  QDCommentProcPtr proc = (port->grafProcs && port->grafProcs->commentProc)
                              ? port->grafProcs->commentProc
                              : &StdComment;
  proc(kind, dataSize, dataHandle);
}

// Appends to the handle directly and leaves the recorder's count and failure flag alone; Put has
// already counted whatever it hands to a putPicProc.
void StdPutPic(const void* dataPtr, std::int16_t byteCount) {
  CGrafPort* port = GetQDPort();
  if (!port || byteCount <= 0 || !dataPtr) return;
  auto it = Recordings().find(port);
  if (it == Recordings().end()) return;
  if (PtrAndHand(dataPtr, it->second.pic, byteCount) != kNoErr) SetQDError(kMemFullErr);
}

Rect GetPictureFrame(PicHandle pic) {
  // A block too short for the header gives an empty rectangle, so nothing is read past its end.
  if (GetHandleSize(pic) < kPictHeaderSize) return {};
  return DerefAs<Picture>(pic)->picFrame;
}

std::int16_t GetPictureSizeWord(PicHandle pic) {
  if (GetHandleSize(pic) < kPictHeaderSize) return 0;
  return DerefAs<Picture>(pic)->picSize;
}

}  // namespace tb
