#include "tools/tool_kinds.h"

#include <cstring>
#include <string>

#include "document/stream_fields.h"

namespace {

// Own settings of a kind whose own class comes later: the bytes are checked
// against the data and skipped; the record is written with own length 0.
void SkipOwnSettings(TTool& tool, std::int16_t file) {
  std::int32_t ownLength = 0;
  tool.ReadToolSettingsHeader(file, ownLength);
  const std::int64_t left = stream_fields::BytesLeft();
  if (ownLength < 0 || (left >= 0 && ownLength > left)) {
    stream_fields::Damaged("tool settings of kind " + std::to_string(tool.kind) + ": own length " +
                           std::to_string(ownLength));
  }
  std::uint8_t scratch[256];
  while (ownLength > 0) {
    const std::int32_t n = ownLength < 256 ? ownLength : 256;
    stream_fields::ReadRaw(file, scratch, n);
    ownLength -= n;
  }
}

}  // namespace

ORB_FW_DEFINE_CLASS(TNotExtudeTool, TTool)

ORB_FW_DEFINE_CLASS(TSpinCenterTool, TTool)
void TSpinCenterTool::InitDefaults() {
  TTool::InitDefaults();
  capacity = 1;
  minimumPoints = 1;
  completionCode = 3;
}

ORB_FW_DEFINE_CLASS(TClippingPlanesTool, TTool)
void TClippingPlanesTool::InitDefaults() {
  TTool::InitDefaults();
  capacity = 2;
  minimumPoints = 2;
  completionCode = 6;
  extraCount = 1;
}

ORB_FW_DEFINE_CLASS(TWalkThrough, TTool3D)
void TWalkThrough::InitDefaults() {
  TTool::InitDefaults();
  capacity = 1024;
  minimumPoints = 2;
  completionCode = 3;
}
void TWalkThrough::ReadToolSettings(std::int16_t file) { SkipOwnSettings(*this, file); }
bool TWalkThrough::IsValidElement(tb::Handle element) const {
  const ElementRecord* e = ElementHeader(element);
  return e && e->pointCount >= 2 && tb::GetHandleSize(element) == ElementHandleSize(e->pointCount);
}
bool TWalkThrough::StoredSizeFits(tb::Handle element, bool foreign) const {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return false;
  std::uint16_t raw = static_cast<std::uint16_t>(e->pointCount);
  if (foreign) raw = static_cast<std::uint16_t>((raw >> 8) | (raw << 8));
  const std::int16_t n = static_cast<std::int16_t>(raw);
  return n >= 0 && tb::GetHandleSize(element) == ElementHandleSize(n);
}

ORB_FW_DEFINE_CLASS(TDummyTool, TTool)
void TDummyTool::InitDefaults() {
  TTool::InitDefaults();
  capacity = 1;
  minimumPoints = 3;
  completionCode = 6;
}


ORB_FW_DEFINE_CLASS(TXRefPublishTool, TNotExtudeTool)
void TXRefPublishTool::InitDefaults() {
  TTool::InitDefaults();
  capacity = 2;
  minimumPoints = 2;
  completionCode = 3;
}

ORB_FW_DEFINE_CLASS(TXRefSubscriTool, TXRefPublishTool)
void TXRefSubscriTool::InitDefaults() {
  TTool::InitDefaults();
  capacity = 1024;
  minimumPoints = 1;
  completionCode = 3;
}

ORB_FW_DEFINE_CLASS(THLimitPlaneTool, TTool)
void THLimitPlaneTool::InitDefaults() {
  TTool::InitDefaults();
  capacity = 4;
  minimumPoints = 4;
  completionCode = 6;
  extraCount = 1;
}

ORB_FW_DEFINE_CLASS(TVLimitPlaneTool, THLimitPlaneTool)
void TVLimitPlaneTool::InitDefaults() {
  THLimitPlaneTool::InitDefaults();
}

ORB_FW_DEFINE_CLASS(TSet3DViewPH, TTool)
void TSet3DViewPH::InitDefaults() {
  TTool::InitDefaults();
  capacity = 2;
  minimumPoints = 2;
  completionCode = 6;
}

ORB_FW_DEFINE_CLASS(TSet3DViewPV, TSet3DViewPH)
void TSet3DViewPV::InitDefaults() {
  TTool::InitDefaults();
  capacity = 2;
  minimumPoints = 2;
  completionCode = 6;
}

ORB_FW_DEFINE_CLASS(TSet3DViewPHV, TSet3DViewPH)
void TSet3DViewPHV::InitDefaults() {
  TTool::InitDefaults();
  capacity = 2;
  minimumPoints = 2;
  completionCode = 6;
}

ORB_FW_DEFINE_CLASS(TPasteSpecialTool, TTool)
void TPasteSpecialTool::InitDefaults() {
  TTool::InitDefaults();
  capacity = 1;
  minimumPoints = 1;
  completionCode = 4;
}

ORB_FW_DEFINE_CLASS(TSetUniversHeight, TSet3DViewPH)
void TSetUniversHeight::InitDefaults() {
  TTool::InitDefaults();
  capacity = 2;
  minimumPoints = 2;
  completionCode = 6;
}

ORB_FW_DEFINE_CLASS(TSetUniversAzimuth, TSet3DViewPH)
void TSetUniversAzimuth::InitDefaults() {
  TTool::InitDefaults();
  capacity = 2;
  minimumPoints = 2;
  completionCode = 6;
}

ORB_FW_DEFINE_CLASS(TSet3DSectionLine, TSet3DViewPH)
void TSet3DSectionLine::InitDefaults() {
  TTool::InitDefaults();
  capacity = 2;
  minimumPoints = 2;
  completionCode = 6;
}

bool TNotExtudeTool::TransformVertices(tb::Handle* element, TransformRecord& record,
                                       BeforeChangeProc before, void* userData) {
  if (record.code != 9) return TTool::TransformVertices(element, record, before, userData);
  if (!element || !*element) return false;
  if (before) before(*element, userData);
  DisposeElement(element);
  return true;
}
