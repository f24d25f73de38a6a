// The picture element (kind 34, TPictureTool, command 940): a stored
// picture ('PICT' data) placed between two corner points.
//
// The record (PictureElement, 234 bytes) is a file format; its two handle
// words (the picture and the raster copy) mean nothing in a file, their
// contents travel in the element's extra data: the picture's length and
// bytes, the raster copy's length and bytes (both in the file's picture
// byte order, a length of 0 for none), then the base extra data. A picture
// larger than 512,000 bytes also keeps a raster copy: the picture played
// once into an offscreen image and kept as a picture of that one image,
// which the screen draws in its place (one image copy instead of replaying
// every drawing operation). Every element owns its own picture and raster
// copy: duplicates copy both, disposal frees both.
#pragma once

#include <cstddef>
#include <cstdint>

#include "document/element_kind.h"
#include "document/element_record.h"
#include "platform/quickdraw/qd_types.h"

#pragma pack(push, 2)

struct PictureElement {
  ElementRecord header;
  Point2DRecord corner1;  // first corner (18 bytes: x, y, flag, spare)
  Point2DRecord corner2;
  std::uint32_t picture = 0;  // handle of the 'PICT' data, native order
  std::uint32_t cleared150 = 0;
  double reserved154 = 0;
  double reserved162 = 0;
  double reserved170[3] = {0, 0, 0};
  double reserved194 = 0;
  double reserved202 = 0;
  std::uint8_t cleared210 = 0;
  std::uint8_t spare211 = 0;
  std::uint32_t raster = 0;  // raster copy of a large picture, or none
  double reserved216 = 0;
  double reserved224 = 0;
  std::uint8_t spare232[2] = {0, 0};
};

#pragma pack(pop)

static_assert(sizeof(PictureElement) == 234);
static_assert(offsetof(PictureElement, corner1) == 110);
static_assert(offsetof(PictureElement, corner2) == 128);
static_assert(offsetof(PictureElement, picture) == 146);
static_assert(offsetof(PictureElement, reserved154) == 154);
static_assert(offsetof(PictureElement, reserved170) == 170);
static_assert(offsetof(PictureElement, reserved194) == 194);
static_assert(offsetof(PictureElement, cleared210) == 210);
static_assert(offsetof(PictureElement, raster) == 212);
static_assert(offsetof(PictureElement, reserved216) == 216);
static_assert(offsetof(PictureElement, reserved224) == 224);

inline constexpr std::int32_t kPictureElementSize = 234;
// Pictures above this many bytes get a raster copy.
inline constexpr std::int32_t kRasterCopyThreshold = 512000;
inline constexpr std::int16_t kPictureSizeView = 1038;
inline constexpr std::int16_t kPictureUnitNames = 1012;  // 'STR#'
inline constexpr std::int16_t kUnitsMenu = 114;

// The record of a handle, or null when the block is too small.
PictureElement* PictureRecord(tb::Handle element);

class TPictureTool : public TTool {
  ORB_FW_DECLARE_CLASS(TPictureTool)

 public:
  // The unit of the size panel: 1-based item of the units menu.
  std::int16_t sizeUnit = 1;

  void InitDefaults() override;
  bool IsPicture() const override { return true; }

  // ---- Storage ----
  std::int32_t ElementHandleSize(std::int32_t, std::int32_t = 0, std::int32_t = 0) const override {
    return kPictureElementSize;
  }
  bool StoredSizeFits(tb::Handle element, bool foreign) const override;
  bool IsValidElement(tb::Handle element) const override;
  void InitElementStyle(tb::Handle element) override;
  void WriteExtraHandle(tb::Handle element, std::int16_t file) override;
  void ReadExtraHandle(tb::Handle element, std::int16_t file) override;
  void SkipStoredExtraData(std::int16_t file) override;
  void ClearStoredHandles(tb::Handle element) override;
  void SwapElementByteOrder(tb::Handle element) override;
  void DuplicateElement(tb::Handle* element) override;
  // The light copy handed to transfers: the record with a picture of its
  // own (a 100 by 100 frame with its outline) and no raster copy.
  void DuplicateElementForTransfer(tb::Handle* element) override;
  void DisposeElement(tb::Handle* element) override;
  tb::Handle UpgradeElement(tb::Handle element) override { return element; }

  // ---- Geometry, drawing, picking ----
  void ComputeElementBounds(tb::Handle element) override;
  void DrawElement(tb::Handle element) override;
  bool HitTest(tb::Handle element, PickRecord& record) override;
  bool GetCentre(tb::Handle element, tb::Point screen, double centre[2]) const override;
  bool ProjectPointOnElement(tb::Handle, const double[2], double*, double[2]) const override {
    return false;
  }
  void IntersectWithSegment(tb::Handle, const ToolPoint&, const ToolPoint&, IntersectionResult*,
                            std::int16_t& count) override {
    count = 0;
  }
  void IntersectWithArc(tb::Handle, const PickRecord&, IntersectionResult*,
                        std::int16_t& count) override {
    count = 0;
  }
  void IntersectWithQuadratic(tb::Handle, const PickRecord&, IntersectionResult*,
                              std::int16_t& count) override {
    count = 0;
  }
  bool RemapAttributeIndex(tb::Handle element, std::int16_t table, std::int16_t oldIndex,
                           std::int16_t newIndex, const tb::RGBColor* colour) override;
  void ExportElementText(std::int16_t, tb::Handle, bool) override {}

  // ---- Building ----
  // From the first two points of the point buffer and the picture handle
  // in the first four bytes of the third point.
  tb::Handle BuildResult() override;

  // ---- The size panel (view 1038) ----
  fw::TView* CreateParamView() override;
  void ExchangeParamView(std::int16_t direction, fw::TView* view, tb::Handle element) override;
};

// A new picture element of the tool's style. With a picture the element
// takes its own copy of it; its frame is then set (SetPictureElementFrame).
tb::Handle NewPictureElement(TPictureTool& tool, tb::PicHandle picture, bool atOrigin);
// The same for a caller that made the picture itself: the element keeps
// `picture` (no copy), and `rasterCopy`, when given, as its raster copy
// (the caller made it from the image it still held, instead of the
// element playing the picture again). Both belong to the element from the
// call on, also when it fails.
tb::Handle NewPictureElementTaking(TPictureTool& tool, tb::PicHandle picture, bool atOrigin,
                                   tb::PicHandle rasterCopy);
// Places the corners from the picture's frame converted to world units
// through the tool's layout: at the origin, (0, 0) to the frame's size;
// otherwise the frame's own place. Then the bounds, and a raster copy when
// the element has none and the picture is large.
void SetPictureElementFrame(TPictureTool& tool, tb::Handle element, bool atOrigin);
// Gives the element its own copy of `picture` in place of its picture and
// raster copy (a new raster copy when the picture is large); the corners
// stay. False without a picture or a picture element.
bool ReplacePictureOfElement(tb::Handle element, tb::PicHandle picture);
// A new copy of the element's picture, or none.
tb::PicHandle GetPictureElementPicture(TPictureTool& tool, tb::Handle element);
// Makes the raster copy of a picture larger than 512,000 bytes (or of any
// picture when forced) into *raster, replacing nothing already there.
void MakeRasterCopyOfLargePicture(tb::PicHandle picture, std::uint32_t* raster, bool forced);

// Set while the drawing is drawn for a raster EPS file, while the
// clipboard's picture is rendered, and on one further output path: the
// picture elements then draw their pictures, not the raster copies.
inline bool gRasterEPSOutput = false;
inline bool gClipboardPictureOutput = false;
inline bool gFullPictureOutput = false;
