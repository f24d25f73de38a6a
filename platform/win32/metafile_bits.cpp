#include "platform/win32/metafile_bits.h"

#include <iconv.h>
#include <uwmf.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fonts/font_numbers.h"
#include "platform/fonts/script_fonts.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/grafprocs.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/packed_dib.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/region_shape.h"
#include "platform/quickdraw/regions.h"
#include "platform/text/mac_roman.h"
#include "platform/text/script_text.h"
#include "platform/win32/gdi.h"

namespace w32 {

namespace {

constexpr int kPointsPerInch = 72;
// WMF's META_SETTEXTALIGN: its three words by hand.
constexpr std::uint16_t kSetTextAlign = 0x012E;
// WMF's META_CREATEREGION, written by hand: the library's region setter
// counts a scan's coordinates in pairs and leaves out the count that closes
// each scan.
constexpr std::uint16_t kCreateRegion = 0x06FF;
// Rectangles of a region in one polygon-set record, well inside the
// format's counts.
constexpr std::size_t kRectsPerRecord = 4000;

// A record of the function and the words after it, in a block of its own
// for the library to append.
char* RecordOf(std::uint16_t function, const std::vector<std::uint16_t>& words) {
  const std::uint32_t size = std::uint32_t(3 + words.size());
  auto* rec = static_cast<char*>(std::malloc(size * 2));
  if (!rec) return nullptr;
  std::memcpy(rec, &size, 4);
  std::memcpy(rec + 4, &function, 2);
  if (!words.empty()) std::memcpy(rec + 6, words.data(), words.size() * 2);
  return rec;
}

bool Same(const U_COLORREF& a, const U_COLORREF& b) {
  return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue && a.Reserved == b.Reserved;
}

U_COLORREF Colour(const tb::RGBColor& c) {
  return U_RGB(std::uint8_t(c.red >> 8), std::uint8_t(c.green >> 8), std::uint8_t(c.blue >> 8));
}

// A pattern of more set bits than clear ones reads as its fore colour.
bool MostlySet(const tb::Pattern& p) {
  int bits = 0;
  for (std::uint8_t b : p.pat) bits += std::popcount(b);
  return bits >= 32;
}

// The character of a Mac Roman code in the Windows Latin code page the
// metafile's fonts use; '?' where it has none.
char WindowsLatin(std::uint8_t macRoman) {
  const char32_t c = tb::MacRomanToUnicode(macRoman);
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return char(c);
  static constexpr struct {
    char32_t unicode;
    std::uint8_t code;
  } kHigh[] = {{0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85},
               {0x2020, 0x86}, {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A},
               {0x2039, 0x8B}, {0x0152, 0x8C}, {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92},
               {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95}, {0x2013, 0x96}, {0x2014, 0x97},
               {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B}, {0x0153, 0x9C},
               {0x017E, 0x9E}, {0x0178, 0x9F}};
  for (const auto& h : kHigh)
    if (h.unicode == c) return char(h.code);
  return '?';
}

// The Windows character set and code page of the fonts of a script other
// than Roman (ANSI and '?' for the Roman script).
struct WindowsCharset {
  std::uint8_t charset;
  const char* codePage;
};
WindowsCharset CharsetOf(int script) {
  switch (tb::TextScriptOf(script)) {
    case tb::kCentralEuroScript:
      return {238, "CP1250"};
    case tb::kGreekScript:
      return {161, "CP1253"};
    case tb::kCyrillicScript:
      return {204, "CP1251"};
    case tb::kJapaneseScript:
      return {128, "CP932"};
    case tb::kKoreanScript:
      return {129, "CP949"};
    case tb::kSimpChineseScript:
      return {134, "CP936"};
    case tb::kTradChineseScript:
      return {136, "CP950"};
    case tb::kHebrewScript:
      return {177, "CP1255"};
    case tb::kArabicScript:
      return {178, "CP1256"};
    case tb::kThaiScript:
      return {222, "CP874"};
    default:
      return {U_ANSI_CHARSET, nullptr};
  }
}

// A text of a script's font in the script's Windows code page, character by
// character; '?' for those it has no code for.
std::string WindowsText(int script, const char* codePage, std::string_view bytes) {
  std::string out;
  iconv_t cd = iconv_open(codePage, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(bytes.size(), '?');
  for (std::size_t i = 0; i < bytes.size();) {
    const std::uint16_t code = tb::NextScriptChar(script, bytes, i);
    std::string utf8 = tb::ScriptToUtf8(
        code > 0xFF ? std::string{char(code >> 8), char(code & 0xFF)} : std::string(1, char(code)),
        script);
    char buf[8];
    char* ip = utf8.data();
    char* op = buf;
    std::size_t il = utf8.size(), ol = sizeof buf;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (code == 0 || iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0)
      out.push_back('?');
    else
      out.append(buf, sizeof buf - ol);
  }
  iconv_close(cd);
  return out;
}

// Writes the records while a picture plays through the procedures below.
class MetafileWriter {
 public:
  MetafileWriter(WMFTRACK* wt, WMFHANDLES* wht, const tb::Rect& frame, int scale)
      : wt_(wt), wht_(wht), frame_(frame), scale_(scale) {}

  bool ok() const { return ok_; }

  U_POINT16 P(tb::Point p) const { return P(p.h, p.v); }
  U_POINT16 P(std::int32_t h, std::int32_t v) const {
    return U_POINT16{Clamp((h - frame_.left) * long(scale_)),
                     Clamp((v - frame_.top) * long(scale_))};
  }
  U_RECT16 R(const tb::Rect& r) const {
    const U_POINT16 a = P(tb::Point{r.top, r.left}), b = P(tb::Point{r.bottom, r.right});
    return U_RECT16{a.x, a.y, b.x, b.y};
  }
  static std::int16_t Clamp(long v) { return std::int16_t(std::clamp(v, -32767L, 32767L)); }

  bool Append(char* rec) {
    if (!rec) return ok_ = false;
    if (wmf_append(reinterpret_cast<U_METARECORD*>(rec), wt_, 1) != 0) ok_ = false;
    return ok_;
  }

  // The pen and brush for a shape drawn with the verb; false for verbs that
  // leave no mark a metafile can hold (inverting).
  bool Prepare(tb::GrafVerb verb) {
    const tb::CGrafPort& port = *tb::GetQDPort();
    switch (verb) {
      case tb::kFrame:
        Pen(true, port.rgbFgColor, port.pnSize.h);
        Brush(false, {});
        return port.pnVis >= 0;
      case tb::kPaint:
        Pen(false, {}, 0);
        Brush(true, MostlySet(port.pnPat) ? port.rgbFgColor : port.rgbBkColor);
        return port.pnVis >= 0;
      case tb::kFill:
        Pen(false, {}, 0);
        Brush(true, MostlySet(port.fillPat) ? port.rgbFgColor : port.rgbBkColor);
        return port.pnVis >= 0;
      case tb::kErase:
        Pen(false, {}, 0);
        Brush(true, port.rgbBkColor);
        return port.pnVis >= 0;
      case tb::kInvert:
        return false;
    }
    return false;
  }

  void Line(tb::Point to) {
    const tb::CGrafPort& port = *tb::GetQDPort();
    if (port.pnVis < 0) return;
    Pen(true, port.rgbFgColor, std::max(port.pnSize.h, port.pnSize.v));
    Append(U_WMRMOVETO_set(P(port.pnLoc)));
    Append(U_WMRLINETO_set(P(to)));
  }

  void Text(std::int16_t count, const void* bytes, tb::Point numer, tb::Point denom) {
    const tb::CGrafPort& port = *tb::GetQDPort();
    if (port.pnVis < 0 || count <= 0) return;
    std::string text;
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    // A font of another script writes its characters in that script's code
    // page, with the character set that names it.
    const int script = tb::TextScriptOf(tb::ScriptOfFont(port.txFont));
    const WindowsCharset charset = CharsetOf(script);
    if (charset.codePage) {
      text = WindowsText(script, charset.codePage,
                         {reinterpret_cast<const char*>(in), static_cast<std::size_t>(count)});
    } else if (script == tb::kRomanScript) {
      for (std::int16_t i = 0; i < count; ++i) text.push_back(WindowsLatin(in[i]));
    } else {
      // A script no Windows code page holds (the Indic ones) keeps its ASCII.
      for (std::int16_t i = 0; i < count; ++i) text.push_back(in[i] < 0x80 ? char(in[i]) : '?');
    }
    tb::Str255 name;
    tb::GetFontName(port.txFont, name);
    const double vScale = denom.v ? double(numer.v) / denom.v : 1.0;
    const int size = port.txSize > 0 ? port.txSize : 12;
    const auto height = std::int16_t(-std::lround(size * vScale * scale_));
    FontKey key{height,
                std::int16_t((port.txFace & tb::bold) ? 700 : 400),
                std::uint8_t((port.txFace & tb::italic) ? 1 : 0),
                std::uint8_t((port.txFace & tb::underline) ? 1 : 0),
                tb::MacRomanToUtf8(name.Str()),
                charset.charset};
    if (!font_ || !(key == fontKey_)) {
      std::string face = key.face.substr(0, 31);
      U_FONT* f = U_FONT_set(key.height, 0, 0, 0, key.weight, key.italic, key.underline, 0,
                             key.charset, U_OUT_DEFAULT_PRECIS, U_CLIP_DEFAULT_PRECIS,
                             U_DEFAULT_QUALITY, U_DEFAULT_PITCH | U_FF_DONTCARE, face.data());
      if (!f) {
        ok_ = false;
        return;
      }
      Select(U_WMRCREATEFONTINDIRECT_set(f), &font_);
      std::free(f);
      fontKey_ = key;
    }
    const U_COLORREF colour = Colour(port.rgbFgColor);
    if (!textColourSet_ || !Same(colour, textColour_)) {
      Append(U_WMRSETTEXTCOLOR_set(colour));
      textColour_ = colour;
      textColourSet_ = true;
    }
    Append(U_WMRTEXTOUT_set(P(port.pnLoc), text.data()));
  }

  // Before each primitive: the port's clip (with the mask of an image)
  // goes out as a clip region when it differs from the one in force. A
  // clip that holds the whole frame is no clip.
  void SyncClip(tb::RgnHandle mask = tb::RgnHandle()) {
    const tb::CGrafPort& port = *tb::GetQDPort();
    std::optional<tb::RegionShape> clip =
        port.clipRgn ? tb::RegionShape::FromHandle(port.clipRgn) : std::nullopt;
    if (!clip) clip = tb::RegionShape::FromRect(-32768, -32768, 32767, 32767);
    if (mask) {
      if (const auto m = tb::RegionShape::FromHandle(mask))
        clip = tb::RegionShape::Combine(*clip, *m, tb::RegionShape::Op::kSect);
    }
    const tb::RegionShape whole = tb::RegionShape::FromRect(frame_);
    if (tb::RegionShape::Combine(whole, *clip, tb::RegionShape::Op::kDiff).Empty())
      clip = whole;
    else
      clip = tb::RegionShape::Combine(*clip, whole, tb::RegionShape::Op::kSect);
    if (clip_ ? *clip == *clip_ : *clip == whole) return;
    Select(RegionRecord(*clip), &clipHandle_, &U_WMRSELECTCLIPREGION_set);
    clip_ = std::move(*clip);
  }

  // A region drawn with a verb: its scan bands as a set of rectangles, a
  // frame as the band of pen size inside its edge, in the pen's colour.
  void Region(tb::GrafVerb verb, const tb::RegionShape& shape) {
    const tb::CGrafPort& port = *tb::GetQDPort();
    tb::RegionShape area = shape;
    if (verb == tb::kFrame) {
      if (port.pnVis < 0) return;
      area = tb::RegionShape::Combine(shape, shape.Inset(port.pnSize.h, port.pnSize.v),
                                      tb::RegionShape::Op::kDiff);
      Pen(false, {}, 0);
      Brush(true, port.rgbFgColor);
    } else if (!Prepare(verb)) {
      return;
    }
    std::vector<U_POINT16> points;
    std::vector<std::uint16_t> counts;
    auto flush = [&] {
      if (!counts.empty())
        Append(U_WMRPOLYPOLYGON_set(std::uint16_t(counts.size()), counts.data(), points.data()));
      points.clear();
      counts.clear();
    };
    for (const tb::RegionBand& band : area.Bands()) {
      for (std::size_t k = 0; k + 1 < band.xs.size(); k += 2) {
        const U_POINT16 a = P(band.xs[k], band.top), b = P(band.xs[k + 1], band.bottom);
        points.insert(points.end(), {a, U_POINT16{b.x, a.y}, b, U_POINT16{a.x, b.y}});
        counts.push_back(4);
        if (counts.size() == kRectsPerRecord) flush();
      }
    }
    flush();
  }

  // An image: the source rectangle's pixels as a 24-bit device-independent
  // bitmap stretched over the destination, with the raster operation that
  // matches the transfer mode.
  void Bits(tb::BitsRef src, const tb::Rect& srcRect, const tb::Rect& dstRect, std::int16_t mode) {
    const int width = srcRect.right - srcRect.left, height = srcRect.bottom - srcRect.top;
    if (width <= 0 || height <= 0 || dstRect.right <= dstRect.left || dstRect.bottom <= dstRect.top)
      return;
    const tb::CGrafPort& port = *tb::GetQDPort();
    const tb::RGBColor fore = port.rgbFgColor, back = port.rgbBkColor;
    // The pixels copied into a world of their own, colourized by the
    // port's colours as drawing them would.
    tb::CGrafPtr savedPort = nullptr;
    tb::GDHandle savedDevice = nullptr;
    tb::GetGWorld(&savedPort, &savedDevice);
    tb::GWorldPtr world = nullptr;
    const tb::Rect local{0, 0, std::int16_t(height), std::int16_t(width)};
    if (tb::NewGWorld(&world, 32, &local, tb::CTabHandle(), nullptr, 0) != 0 || !world) {
      ok_ = false;
      return;
    }
    tb::SetGWorld(world, nullptr);
    tb::RGBForeColor(&fore);
    tb::RGBBackColor(&back);
    tb::CopyBits(src, tb::GetPortBitMapForCopyBits(world), &srcRect, &local, tb::srcCopy,
                 tb::RgnHandle());
    tb::SetGWorld(savedPort, savedDevice);
    const tb::Handle dib = tb::PixMapToPackedDib(tb::GetGWorldPixMap(world));
    tb::DisposeGWorld(world);
    if (!dib) {
      ok_ = false;
      return;
    }
    // The 32-bit rows (blue, green, red, unused; from the bottom) as 24-bit
    // ones padded to whole words, the depth every reader draws.
    const auto* in = reinterpret_cast<const std::uint8_t*>(tb::Deref(dib));
    const std::size_t size = std::size_t(tb::GetHandleSize(dib));
    const std::size_t inStride = std::size_t(width) * 4;
    const std::size_t stride = (std::size_t(width) * 3 + 3) / 4 * 4;
    if (size >= std::size_t(tb::kBitmapInfoHeaderSize) + inStride * std::size_t(height)) {
      tb::BitmapInfoHeader header;
      std::memcpy(&header, in, sizeof header);
      header.biBitCount = 24;
      header.biSizeImage = std::uint32_t(stride * std::size_t(height));
      std::vector<char> pixels(stride * std::size_t(height), 0);
      for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = in + tb::kBitmapInfoHeaderSize + inStride * std::size_t(y);
        char* out = pixels.data() + stride * std::size_t(y);
        for (int x = 0; x < width; ++x) std::memcpy(out + 3 * x, row + 4 * x, 3);
      }
      const U_POINT16 at = P(tb::Point{dstRect.top, dstRect.left});
      const U_POINT16 end = P(tb::Point{dstRect.bottom, dstRect.right});
      Append(U_WMRSTRETCHDIB_set(
          at, U_POINT16{std::int16_t(end.x - at.x), std::int16_t(end.y - at.y)}, U_POINT16{0, 0},
          U_POINT16{std::int16_t(width), std::int16_t(height)}, U_DIB_RGB_COLORS, RasterOp(mode),
          reinterpret_cast<const U_BITMAPINFO*>(&header), std::uint32_t(pixels.size()),
          pixels.data()));
    }
    tb::DisposeHandle(dib);
  }

  void Finish() {
    if (clipHandle_) {
      Append(U_WMRDELETEOBJECT_set(std::uint16_t(clipHandle_ - 1)));
      wmf_htable_delete(&clipHandle_, wht_);
    }
    for (std::uint32_t* slot : {&pen_, &brush_, &font_}) {
      if (!*slot) continue;
      Append(U_WMRDELETEOBJECT_set(std::uint16_t(*slot - 1)));
      wmf_htable_delete(slot, wht_);
    }
    Append(U_WMREOF_set());
  }

 private:
  struct FontKey {
    std::int16_t height;
    std::int16_t weight;
    std::uint8_t italic;
    std::uint8_t underline;
    std::string face;
    std::uint8_t charset;
    bool operator==(const FontKey&) const = default;
  };

  // The region record: its object's head (next in chain, type 6, object
  // count, size in bytes, scan count, most coordinates in a scan, bounds),
  // then a scan for each band: its count of coordinates, top, bottom, the
  // left and right of each span and the count again.
  char* RegionRecord(const tb::RegionShape& shape) const {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    shape.Bounds(&left, &top, &right, &bottom);
    const U_POINT16 a = P(left, top), b = P(right, bottom);
    std::vector<std::uint16_t> scans;
    std::uint16_t most = 0;
    for (const tb::RegionBand& band : shape.Bands()) {
      const auto count = std::uint16_t(band.xs.size());
      most = std::max(most, count);
      scans.push_back(count);
      scans.push_back(std::uint16_t(P(0, band.top).y));
      scans.push_back(std::uint16_t(P(0, band.bottom).y));
      for (const std::int32_t x : band.xs) scans.push_back(std::uint16_t(P(x, 0).x));
      scans.push_back(count);
    }
    const std::size_t bytes = 22 + scans.size() * 2;
    // A region past the format's size clips to its bounds.
    if (bytes > 0x7FFF) return RegionRecord(tb::RegionShape::FromRect(left, top, right, bottom));
    std::vector<std::uint16_t> words = {0,
                                        6,
                                        0,
                                        0,
                                        std::uint16_t(bytes),
                                        std::uint16_t(shape.Bands().size()),
                                        most,
                                        std::uint16_t(a.x),
                                        std::uint16_t(a.y),
                                        std::uint16_t(b.x),
                                        std::uint16_t(b.y)};
    words.insert(words.end(), scans.begin(), scans.end());
    return RecordOf(kCreateRegion, words);
  }

  static std::uint32_t RasterOp(std::int16_t mode) {
    switch (mode & 0x3F) {
      case tb::srcOr:
        return U_SRCAND;  // black source pixels mark, white ones leave
      case tb::srcXor:
        return U_SRCINVERT;
      case tb::srcBic:
        return U_MERGEPAINT;  // black source pixels clear to white
      case tb::notSrcCopy:
        return U_NOTSRCCOPY;
      default:
        return U_SRCCOPY;
    }
  }

  // Makes an object, selects it (a region as the clip) and deletes the
  // one it replaces.
  void Select(char* create, std::uint32_t* slot,
              char* (*select)(std::uint16_t) = &U_WMRSELECTOBJECT_set) {
    std::uint32_t handle = 0;
    if (!create || wmf_htable_insert(&handle, wht_) != 0) {
      std::free(create);
      ok_ = false;
      return;
    }
    Append(create);
    Append(select(std::uint16_t(handle - 1)));
    if (*slot) {
      Append(U_WMRDELETEOBJECT_set(std::uint16_t(*slot - 1)));
      wmf_htable_delete(slot, wht_);
    }
    *slot = handle;
  }
  void Pen(bool visible, const tb::RGBColor& colour, int width) {
    const U_COLORREF c = Colour(colour);
    const auto w = std::uint16_t(std::max(1, width) * scale_);
    if (pen_ && penVisible_ == visible && (!visible || (Same(c, penColour_) && w == penWidth_)))
      return;
    Select(U_WMRCREATEPENINDIRECT_set(U_PEN_set(visible ? U_PS_SOLID : U_PS_NULL, w, c)), &pen_);
    penVisible_ = visible;
    penColour_ = c;
    penWidth_ = w;
  }
  void Brush(bool solid, const tb::RGBColor& colour) {
    const U_COLORREF c = Colour(colour);
    if (brush_ && brushSolid_ == solid && (!solid || Same(c, brushColour_))) return;
    Select(U_WMRCREATEBRUSHINDIRECT_set(U_WLOGBRUSH_set(solid ? U_BS_SOLID : U_BS_NULL, c, 0)),
           &brush_);
    brushSolid_ = solid;
    brushColour_ = c;
  }

  WMFTRACK* wt_;
  WMFHANDLES* wht_;
  tb::Rect frame_;
  int scale_;
  bool ok_ = true;
  std::uint32_t pen_ = 0, brush_ = 0, font_ = 0;
  bool penVisible_ = false, brushSolid_ = false, textColourSet_ = false;
  U_COLORREF penColour_{}, brushColour_{}, textColour_{};
  std::uint16_t penWidth_ = 0;
  FontKey fontKey_{};
  // The clip region in force (none: the whole frame) and its object.
  std::optional<tb::RegionShape> clip_;
  std::uint32_t clipHandle_ = 0;
};

MetafileWriter* gWriter = nullptr;

void WriteText(std::int16_t count, const void* bytes, tb::Point numer, tb::Point denom) {
  gWriter->SyncClip();
  gWriter->Text(count, bytes, numer, denom);
}
void WriteLine(tb::Point to) {
  gWriter->SyncClip();
  gWriter->Line(to);
}
void WriteRect(tb::GrafVerb verb, const tb::Rect* r) {
  gWriter->SyncClip();
  if (gWriter->Prepare(verb)) gWriter->Append(U_WMRRECTANGLE_set(gWriter->R(*r)));
}
void WriteRRect(tb::GrafVerb verb, const tb::Rect* r, std::int16_t ovalWidth,
                std::int16_t ovalHeight) {
  gWriter->SyncClip();
  if (!gWriter->Prepare(verb)) return;
  const U_POINT16 corner = gWriter->P(tb::Point{ovalHeight, ovalWidth});
  const U_POINT16 zero = gWriter->P(tb::Point{0, 0});
  gWriter->Append(U_WMRROUNDRECT_set(std::int16_t(corner.x - zero.x),
                                     std::int16_t(corner.y - zero.y), gWriter->R(*r)));
}
void WriteOval(tb::GrafVerb verb, const tb::Rect* r) {
  gWriter->SyncClip();
  if (gWriter->Prepare(verb)) gWriter->Append(U_WMRELLIPSE_set(gWriter->R(*r)));
}
// An arc's angles run clockwise from twelve o'clock; a metafile's arc runs
// counter-clockwise from its first radial point to its second.
void WriteArc(tb::GrafVerb verb, const tb::Rect* r, std::int16_t startAngle,
              std::int16_t arcAngle) {
  gWriter->SyncClip();
  if (!gWriter->Prepare(verb)) return;
  const double cx = (r->left + r->right) / 2.0, cy = (r->top + r->bottom) / 2.0;
  const double rx = (r->right - r->left) / 2.0, ry = (r->bottom - r->top) / 2.0;
  auto at = [&](double degrees) {
    const double a = degrees * M_PI / 180.0;
    return gWriter->P(tb::Point{std::int16_t(std::lround(cy - ry * std::cos(a))),
                                std::int16_t(std::lround(cx + rx * std::sin(a)))});
  };
  const double from = arcAngle >= 0 ? startAngle + arcAngle : startAngle;
  const double to = arcAngle >= 0 ? startAngle : startAngle + arcAngle;
  const U_RECT16 box = gWriter->R(*r);
  gWriter->Append(verb == tb::kFrame ? U_WMRARC_set(at(from), at(to), box)
                                     : U_WMRPIE_set(at(from), at(to), box));
}
void WritePoly(tb::GrafVerb verb, tb::PolyHandle poly) {
  gWriter->SyncClip();
  if (!poly || !gWriter->Prepare(verb)) return;
  const auto* p = reinterpret_cast<const tb::Polygon*>(tb::Deref(poly));
  const std::int32_t count = std::max<std::int32_t>(0, (p->polySize - 10) / 4);
  if (count < 2) return;
  std::vector<U_POINT16> points;
  points.reserve(std::size_t(count));
  for (std::int32_t i = 0; i < count; ++i) points.push_back(gWriter->P(p->polyPoints[i]));
  const auto n = std::uint16_t(std::min<std::size_t>(points.size(), 0x7FFF));
  gWriter->Append(verb == tb::kFrame ? U_WMRPOLYLINE_set(n, points.data())
                                     : U_WMRPOLYGON_set(n, points.data()));
}
void WriteRgn(tb::GrafVerb verb, tb::RgnHandle rgn) {
  if (!rgn) return;
  if (tb::IsRegionRectangular(rgn)) {
    const tb::Rect bounds = tb::GetRegionBounds(rgn);
    WriteRect(verb, &bounds);
    return;
  }
  const std::optional<tb::RegionShape> shape = tb::RegionShape::FromHandle(rgn);
  if (!shape) return;
  gWriter->SyncClip();
  gWriter->Region(verb, *shape);
}
void WriteBits(tb::BitsRef src, const tb::Rect* srcRect, const tb::Rect* dstRect, std::int16_t mode,
               tb::RgnHandle mask) {
  if (!srcRect || !dstRect) return;
  gWriter->SyncClip(mask);
  gWriter->Bits(src, *srcRect, *dstRect, mode);
}
void SkipComment(std::int16_t, std::int16_t, tb::Handle) {}

char* TextAlignRecord(std::uint16_t mode) {
  auto* rec = static_cast<char*>(std::malloc(8));
  if (!rec) return nullptr;
  const std::uint32_t size = 4;
  std::memcpy(rec, &size, 4);
  std::memcpy(rec + 4, &kSetTextAlign, 2);
  std::memcpy(rec + 6, &mode, 2);
  return rec;
}

}  // namespace

std::vector<std::uint8_t> PictureToPlaceableMetafile(tb::PicHandle picture) {
  if (!picture || gWriter) return {};
  const tb::Rect frame = tb::GetPictureFrame(picture);
  const long width = std::max(1, frame.right - frame.left);
  const long height = std::max(1, frame.bottom - frame.top);
  const int scale = int(std::clamp(32767L / std::max(width, height), 1L, 20L));

  WMFTRACK* wt = nullptr;
  WMFHANDLES* wht = nullptr;
  if (wmf_start("/dev/null", 65536, 65536, &wt) != 0) return {};
  if (wmf_htable_create(32, 32, &wht) != 0) {
    wmf_free(&wt);
    return {};
  }
  MetafileWriter writer(wt, wht, frame, scale);
  U_PAIRF size{float(double(width) / kPointsPerInch), float(double(height) / kPointsPerInch)};
  char* header = U_WMRHEADER_set(&size, unsigned(kPointsPerInch * scale));
  bool ok = header && wmf_header_append(reinterpret_cast<U_METARECORD*>(header), wt, 1) == 0;
  if (ok) {
    writer.Append(U_WMRSETWINDOWORG_set(U_POINT16{0, 0}));
    writer.Append(U_WMRSETWINDOWEXT_set(
        U_POINT16{MetafileWriter::Clamp(width * scale), MetafileWriter::Clamp(height * scale)}));
    writer.Append(U_WMRSETBKMODE_set(U_TRANSPARENT));
    writer.Append(U_WMRSETPOLYFILLMODE_set(U_ALTERNATE));
    writer.Append(TextAlignRecord(U_TA_BASELINE));

    // The picture plays into a one-pixel world: the procedures draw nothing.
    tb::CGrafPtr savedPort = nullptr;
    tb::GDHandle savedDevice = nullptr;
    tb::GetGWorld(&savedPort, &savedDevice);
    tb::GWorldPtr world = nullptr;
    const tb::Rect pixel{0, 0, 1, 1};
    if (tb::NewGWorld(&world, 32, &pixel, tb::CTabHandle(), nullptr, 0) != 0 || !world) {
      ok = false;
    } else {
      tb::QDProcs procs{&WriteText, &WriteLine, &WriteRect, &WriteRRect, &WriteOval,
                        &WriteArc,  &WritePoly, &WriteRgn,  &WriteBits,  &SkipComment,
                        nullptr,    nullptr,    nullptr};
      tb::SetGWorld(world, nullptr);
      world->grafProcs = &procs;
      gWriter = &writer;
      const tb::PictPlayResult played = tb::PlayPicture(picture, &frame);
      gWriter = nullptr;
      world->grafProcs = nullptr;
      tb::SetGWorld(savedPort, savedDevice);
      tb::DisposeGWorld(world);
      ok = played.err == 0;
    }
    writer.Finish();
    ok = ok && writer.ok();
  }

  std::vector<std::uint8_t> out;
  if (ok) {
    // The library finishes the header's counts and writes through its
    // stream, which here is a stream into memory.
    char* bytes = nullptr;
    std::size_t length = 0;
    FILE* memory = open_memstream(&bytes, &length);
    if (memory) {
      if (wt->fp) std::fclose(wt->fp);
      wt->fp = memory;
      if (wmf_finish(wt) == 0 && bytes) out.assign(bytes, bytes + length);
      std::free(bytes);
      // The metafile's size in words counts the metafile alone, not the
      // placeable header ahead of it (the library counts both).
      if (out.size() >= kPlaceableHeaderSize + 18) {
        const auto words = std::uint32_t((out.size() - kPlaceableHeaderSize) / 2);
        std::memcpy(out.data() + kPlaceableHeaderSize + 6, &words, 4);
      }
    }
  }
  wmf_htable_free(&wht);
  wmf_free(&wt);
  return out;
}

UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT size, void* buffer) {
  const tb::PicHandle picture = MetaFilePicture(metafile);
  if (!picture) return 0;
  const std::vector<std::uint8_t> file = PictureToPlaceableMetafile(picture);
  if (file.size() <= kPlaceableHeaderSize) return 0;
  const auto needed = UINT(file.size() - kPlaceableHeaderSize);
  if (!buffer || size < needed) return needed;
  std::memcpy(buffer, file.data() + kPlaceableHeaderSize, needed);
  return needed;
}

}  // namespace w32
