// The record shared by publication frames and external references, the
// status of a reference against its source file, and the drawing scale its
// members are drawn with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "document/element_record.h"
#include "document/symbol_tables.h"
#include "platform/framework/file.h"
#include "platform/memory/memory.h"

class TMainDocument;

#pragma pack(push, 1)

// The 578-byte record in its 2D form. Drawings store it byte for byte, so
// the offsets below are part of the file format. The 3D form keeps four
// 26-byte vertices from offset 110 on; the fields from 214 on are shared.
struct XRefElementRecord {
  ElementRecord header;              // 0: point count 3 (2D) or 4 (3D)
  Point2DRecord vertices[3];         // 110: origin, origin + y, origin + x
  std::int16_t scaleWithSource = 0;  // 164: 2D form only
  std::uint8_t unused166[40] = {};   // kept as found
  double displayScale = 0;           // 206: 2D form only
  std::int16_t sourceIndex = 0;      // 214: view, publication or DWG unit code
  double sourceScale = 0;            // 216
  double factor = 1.0;               // 224: placement factor
  std::uint8_t layerMask[256] = {};  // 232
  NamedEntryRecord source;           // 488: file, date (558), status (562)
  std::uint32_t kind = 0;            // 566: 'XRFR', 'XR2D', 'VIEL', 'DWG ', 'DXF '
  std::uint32_t frame = 0;           // 570: clip outline of an 'XR2D' reference
  std::uint32_t member = 0;          // 574: the group of copied elements
};

#pragma pack(pop)

inline constexpr std::int32_t kXRefRecordSize = 578;
static_assert(sizeof(XRefElementRecord) == kXRefRecordSize);
static_assert(offsetof(XRefElementRecord, vertices) == 110);
static_assert(offsetof(XRefElementRecord, scaleWithSource) == 164);
static_assert(offsetof(XRefElementRecord, displayScale) == 206);
static_assert(offsetof(XRefElementRecord, sourceIndex) == 214);
static_assert(offsetof(XRefElementRecord, sourceScale) == 216);
static_assert(offsetof(XRefElementRecord, factor) == 224);
static_assert(offsetof(XRefElementRecord, layerMask) == 232);
static_assert(offsetof(XRefElementRecord, source) == 488);
static_assert(offsetof(XRefElementRecord, source) + offsetof(NamedEntryRecord, modificationDate) ==
              558);
static_assert(offsetof(XRefElementRecord, source) + offsetof(NamedEntryRecord, definition) == 562);
static_assert(offsetof(XRefElementRecord, kind) == 566);
static_assert(offsetof(XRefElementRecord, frame) == 570);
static_assert(offsetof(XRefElementRecord, member) == 574);

inline constexpr std::uint32_t kXRefFrameKind = tb::FourCC("XRFR");
inline constexpr std::uint32_t kXRefPublicationKind = tb::FourCC("XR2D");
inline constexpr std::uint32_t kXRefViewKind = tb::FourCC("VIEL");
inline constexpr std::uint32_t kXRefDwgKind = tb::FourCC("DWG ");
inline constexpr std::uint32_t kXRefDxfKind = tb::FourCC("DXF ");

// Whether a reference's source can be found and whether it changed since
// the reference's copy was read.
enum XRefStatus : std::int16_t {
  kXRefMissing = 0,  // the source file cannot be found
  kXRefChanged = 1,  // its modification date differs from the stored one
  kXRefUpToDate = 2,
};

// The record of an element handle, or null when the block is too short.
XRefElementRecord* XRefRecord(tb::Handle element);

// Whether the element names a source file (a non-empty file name).
bool XRefHasSource(tb::Handle element);

// A native-drawing file object for the element's source file; null for a
// null element. The caller owns it. When the stored folder id does not
// resolve (a drawing made on another machine) and `receiving` is given, a
// file of the stored name in the receiving drawing's folder is taken.
std::unique_ptr<fw::TFile> MakeXRefSourceFile(tb::Handle element,
                                              const TMainDocument* receiving = nullptr);

// The source's modification date, seconds since 1904; 0 when the file
// cannot be found.
std::uint32_t XRefSourceDate(const fw::TFile& file);

// The status of the reference. With *date 0 the source's current date is
// looked up and given back in *date; a non-zero *date is taken as that date
// (a caller painting several references to one source looks it up once).
// `receiving` is handed to MakeXRefSourceFile.
XRefStatus CheckXRefSource(tb::Handle element, std::uint32_t* date,
                           const TMainDocument* receiving = nullptr);

// With the scale-with-source flag set, sets the layout's drawing scale to
// source scale x placement factor. Returns the scale to restore afterwards.
double ApplyXRefScale(TMainDocument& document, tb::Handle element);

// Hands the source drawing's attribute tables over to `receiving` for the
// copied elements of the references (their members), so that they use the
// receiving drawing's entries. With `source` its tables serve all the
// references; without, each reference's own source file is read. Nothing
// for DWG and DXF references (see HandOverXRefAttributesFrom).
void HandOverXRefAttributes(TMainDocument& receiving, std::span<const tb::Handle> references,
                            const fw::TFile* source);
// The same from the tables of `source`, the drawing the references'
// members were read into (a DWG or DXF file imported into a hidden
// drawing): the line types, colours, hatches ... the file brought are
// found or added in `receiving`, and the members renumbered to them.
void HandOverXRefAttributesFrom(TMainDocument& receiving, TMainDocument& source,
                                std::span<const tb::Handle> references);
