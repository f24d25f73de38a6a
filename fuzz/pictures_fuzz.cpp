// Pictures from outside (files, the clipboard, resources): played at their
// own size and into a small rectangle, and counted.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/offscreen.h"
#include "fuzz/fuzz_support.h"
#include "platform/failures/failures.h"
#include "platform/files/file_ops.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_info.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/polygons.h"
#include "platform/quickdraw/regions.h"
#include "platform/quickdraw/text_drawing.h"

namespace {

using namespace tb;

// A picture recorded by the drawing calls in `draw`, in file order.
template <class Draw>
orbfuzz::Bytes Record(const Rect& frame, Draw draw) {
  // Declared first and so destroyed last, after the picture has been closed and killed.
  orbfuzz::SmallWorld world;
  PicHandle pic = OpenPicture(&frame);
  draw();
  ClosePicture();
  // Must follow ClosePicture, when the recording is complete, and precede the copy: the target
  // expects file order and does its own conversion to host order.
  PictureToFileOrder(pic);
  auto bytes = tb::Bytes(pic);
  // The bytes are copied out before KillPicture frees the storage they come from.
  orbfuzz::Bytes out(bytes.begin(), bytes.end());
  KillPicture(pic);
  return out;
}

// A picture spooled into a picture file by the drawing calls in `draw`: the
// file's bytes after its 512-byte header. Empty when the spool fails.
template <class Draw>
orbfuzz::Bytes Spooled(const Rect& frame, Draw draw) {
  orbfuzz::SmallWorld world;
  FileSpecRecord spec;
  CGrafPtr port = nullptr;
  // A failed open returns an empty result, which MakeSeeds leaves out of the seeds.
  if (OpenSwapFile(&spec, &port, frame) != 0) return {};
  CGrafPtr old = nullptr;
  GDHandle device = nullptr;
  // The current port and device are saved so that SetGWorld can put both back once the drawing
  // calls have gone to the spool's port.
  GetGWorld(&old, &device);
  SetPort(port);
  draw();
  SetGWorld(old, device);
  // Ends the spool before the file is read back. An error is only noted here, not returned at
  // once, because the file still has to be deleted below.
  const std::int16_t err = EndPictureSpool();
  std::filesystem::path path;
  orbfuzz::Bytes out;
  if (FSpGetFullPath(ToFSSpec(spec), &path) == 0) {
    std::ifstream in(path, std::ios::binary);
    const orbfuzz::Bytes file{std::istreambuf_iterator<char>(in), {}};
    // The size must exceed the header, so a file of 512 bytes or fewer gives an empty result,
    // while one of 600 bytes gives 88 bytes of picture.
    if (err == 0 && file.size() > kPictFileHeaderSize)
      out.assign(file.begin() + kPictFileHeaderSize, file.end());
  }
  // Runs whether or not the spool succeeded, so that no temporary file is left behind.
  FSpDelete(ToFSSpec(spec));
  return out;
}

orbfuzz::Seeds MakeSeeds() {
  orbfuzz::Seeds seeds;
  // Rect fields run top, left, bottom, right, so this frame is 80 high and 100 wide.
  const Rect frame{0, 0, 80, 100};
  seeds.push_back(Record(frame, [] {
    PenSize(2, 3);
    MoveTo(5, 5);
    LineTo(90, 70);
    Rect r{10, 10, 40, 60};
    FrameRect(&r);
    PaintOval(&r);
    FillRoundRect(&r, 8, 8, &kGrayPat);
    PaintArc(&r, 30, 200);
  }));
  seeds.push_back(Record(frame, [] {
    // Until ClosePoly the line calls gather vertices instead of drawing, so the picture gets the
    // shape from FillPoly and FramePoly.
    PolyHandle poly = OpenPoly();
    MoveTo(10, 10);
    LineTo(80, 20);
    LineTo(40, 70);
    LineTo(10, 10);
    ClosePoly();
    FillPoly(poly, &kLtGrayPat);
    FramePoly(poly);
    KillPoly(poly);
    RgnHandle rgn = NewRgn();
    OpenRgn();
    Rect a{20, 20, 60, 60};
    FrameOval(&a);
    CloseRgn(rgn);
    InvertRgn(rgn);
    DisposeRgn(rgn);
  }));
  seeds.push_back(Record(frame, [] {
    TextSize(12);
    MoveTo(5, 30);
    DrawString(Str255("Plan 1:100"));
    RGBColor red{0xFFFF, 0, 0};
    RGBForeColor(&red);
    PixPatHandle pp = NewPixPat();
    RGBColor c{0x1234, 0x5678, 0x9ABC};
    MakeRGBPat(pp, &c);
    Rect r{40, 40, 70, 90};
    FillCRect(&r, pp);
    DisposePixPat(pp);
    // From here local coordinates are shifted, and the clip is given in the shifted system.
    // Clipping r, {40, 40, 70, 90}, to {0, 0, 50, 50} leaves only the 10 by 10 square {40, 40, 50,
    // 50} to paint.
    SetOrigin(-10, -5);
    Rect clip{0, 0, 50, 50};
    ClipRect(&clip);
    PaintRect(&r);
    SetOrigin(0, 0);
  }));
  seeds.push_back(Record(frame, [] {
    // A bit copy of the world into itself.
    CGrafPtr port;
    GDHandle device;
    GetGWorld(&port, &device);
    // Both rectangles are 20 high and 30 wide, so nothing is scaled, and they do not overlap
    // although source and destination are the same pixels.
    Rect src{0, 0, 20, 30}, dst{30, 30, 50, 60};
    PaintRect(&src);
    const PixMap* pm = GetPortBitMapForCopyBits(port);
    CopyBits(BitsRef(pm), BitsRef(pm), &src, &dst, srcCopy, kNoHandle);
  }));
  // Spooled pictures: many lines and a text, and a bit copy of an offscreen
  // image, as the large-picture conversion records it.
  for (auto spooled : {Spooled(frame,
                               [] {
                                 // The x position sweeps 0 to 99 four times; i = 30 draws from
                                 // (30, 0) to (69, 79).
                                 for (int i = 0; i < 400; ++i) {
                                   MoveTo(static_cast<std::int16_t>(i % 100), 0);
                                   LineTo(static_cast<std::int16_t>(99 - i % 100), 79);
                                 }
                                 MoveTo(5, 40);
                                 DrawString(Str255("Spooled"));
                               }),
                       Spooled(frame, [] {
                         OffscreenRecord image;
                         NewOffscreen(&image, 32, Rect{0, 0, 80, 100});
                         const RGBColor grey{0x8000, 0x8000, 0x8000};
                         FillOffscreen(&image, grey);
                         image.transferMode = transparent;
                         CopyOffscreenToWindow(&image);
                         DisposeOffscreen(&image);
                       })}) {
    if (!spooled.empty()) seeds.push_back(std::move(spooled));
  }
  return seeds;
}

}  // namespace

ORB_FUZZ_SETUP(
    "pictures", [] {}, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orbfuzz::SmallWorld world;
  // Ten bytes are a 2-byte size and four 2-byte frame fields, the last of which be16(8) reads at
  // indexes 8 and 9. Shorter input would be read past its end.
  if (!world.ok() || size < 10) return 0;
  std::span<const std::uint8_t> bytes(data, size);
  // At the picture's own frame, as a viewer shows it, and into a small box.
  const auto be16 = [&](std::size_t at) {
    // The cast restores the sign: bytes FF F6 give 0xFFF6, which becomes -10.
    return static_cast<std::int16_t>((data[at] << 8) | data[at + 1]);
  };
  // The size word at offset 0 is skipped. A seed's frame of {0, 0, 80, 100} is stored as 00 00 00
  // 00 00 50 00 64 from offset 2.
  const Rect own{be16(2), be16(4), be16(6), be16(8)};
  const Rect box{4, 4, 60, 90};
  // Static, so the environment is looked up once per process and not on each input.
  static const bool verbose = std::getenv("ORB_FUZZ_VERBOSE") != nullptr;
  for (const Rect* dst : {&own, &box}) {
    const PictPlayResult res = PlayPictureBytes(bytes, dst);
    if (verbose)
      std::fprintf(stderr, "  played: %d %s at %zu (opcode %04X)\n", res.err, res.what, res.offset,
                   res.opcode);
  }
  // Counted, as the import code does.
  Handle pic;
  // The conversion to host order works on the handle's contents, so it gets a copy; the input
  // buffer is const and belongs to the caller.
  if (PtrToHand(data, &pic, static_cast<Size>(size)) == kNoErr) {
    PictureToHostOrder(pic);
    // Zeroed first, because the result of GetPictInfo is not checked and its handles are disposed
    // below whatever it did.
    PictInfo info{};
    GetPictInfo(pic, &info);
    DisposeHandle(info.commentHandle);
    DisposeHandle(info.fontHandle);
    DisposeHandle(info.fontNamesHandle);
    DisposeHandle(pic);
  }
  return 0;
}
