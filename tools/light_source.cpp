// The light-source tools and their elements.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/alerts.h"
#include "core/angle_helpers.h"
#include "core/byte_flips.h"
#include "core/geometry_numerics.h"
#include "core/layout.h"
#include "document/element_edits.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/stream_fields.h"
#include "platform/framework/control.h"
#include "platform/framework/control_text.h"
#include "platform/framework/view_server.h"
#include "platform/resources/resource_strings.h"
#include "platform/text/byte_order.h"
#include "tools/fixed_tool_settings.h"
#include "tools/options_dialog.h"
#include "tools/tool_kinds.h"
#include "ui/dialogs/entry_fields.h"
#include "ui/dialogs/my_dial_view.h"

namespace {

constexpr std::int16_t kSpotCommand = 2572;

void FlipShort(std::int16_t& v) {
  const auto u = static_cast<std::uint16_t>(v);
  v = static_cast<std::int16_t>(static_cast<std::uint16_t>((u >> 8) | (u << 8)));
}

void FlipReals(MeshVertex& p) {
  tb::ReverseEightBytesAt(&p.x);
  tb::ReverseEightBytesAt(&p.y);
  tb::ReverseEightBytesAt(&p.z);
}

void Widen(double box[6], double x, double y, double z) {
  const double p[3] = {x, y, z};
  for (int a = 0; a < 3; ++a) {
    if (p[a] < box[a]) box[a] = p[a];
    if (p[a] > box[a + 3]) box[a + 3] = p[a];
  }
}

bool CountsFitKind(const LightElement& l, std::int16_t vertexCount) {
  if (l.lightKind == kSpotLightKind)
    return vertexCount == 2 && l.symbolVertexCount == 5 && l.faceCount == 4;
  if (l.lightKind == kPointLightKind)
    return vertexCount == 1 && l.symbolVertexCount == 6 && l.faceCount == 8;
  return false;
}

}  // namespace

void SwapLightElement(LightElement& l) {
  FlipSpaceRecord(l.header);
  FlipReals(l.position);
  FlipReals(l.target);
  FlipShort(l.faceCount);
  for (MeshLoopRecord& f : l.faces) {
    FlipShort(f.first);
    FlipShort(f.last);
    FlipShort(f.mark);
  }
  for (std::int16_t& i : l.indices) FlipShort(i);
  FlipShort(l.symbolVertexCount);
  for (MeshVertex& v : l.symbol) FlipReals(v);
  tb::ReverseFourBytesAt(&l.power);
  tb::ReverseFourBytesAt(&l.coneAngle);
  tb::ReverseFourBytesAt(&l.symbolSize);
  FlipShort(l.lightKind);
  for (int i = 0; i < 3; ++i) tb::ReverseFourBytesAt(&l.coefficients[i]);
}

void SwapLightToolSettings(LightToolSettings& s) {
  tb::ReverseFourBytesAt(&s.power);
  tb::ReverseFourBytesAt(&s.coneAngle);
  tb::ReverseFourBytesAt(&s.symbolSize);
  FlipShort(s.lightKind);
  for (int i = 0; i < 3; ++i) tb::ReverseFourBytesAt(&s.coefficients[i]);
}

void SetLightAngles(LightAngles& record, double a, double b) {
  record.first = a;
  record.second = b;
  constexpr double kRad = 3.141592653589793 / 180.0;
  const double ca = std::cos(a * kRad);
  record.direction[0] = ca * -std::cos((180.0 - b) * kRad);
  record.direction[1] = ca * std::sin((180.0 - b) * kRad);
  record.direction[2] = std::sin(a * kRad);
}

ORB_FW_DEFINE_CLASS(TLightSourceTool, TTool3D)

void TLightSourceTool::InitDefaults() {
  TTool3D::InitDefaults();
  handleStyle = 3;
  completionCode = 3;
  settings = LightToolSettings{};
  if (commandNumber == kSpotCommand) {
    capacity = 2;
    minimumPoints = 2;
  } else {
    settings.coneAngle = 130.0f;
    settings.lightKind = kPointLightKind;
    capacity = 1;
    minimumPoints = 1;
  }
}

void TLightSourceTool::WriteToolSettings(std::int16_t file) {
  WriteFixedToolSettings(*this, file, &settings, std::int32_t(sizeof settings));
}

// Another length: the block is read and dropped, the defaults stay.
void TLightSourceTool::ReadToolSettings(std::int16_t file) {
  LightToolSettings read;
  if (!ReadFixedToolSettings(*this, file, &read, std::int32_t(sizeof read))) return;
  if (ForeignByteOrderFlag) SwapLightToolSettings(read);
  settings = read;
}

bool TLightSourceTool::IsValidElement(tb::Handle element) const {
  const LightElement* l = LightOf(element);
  if (!l) return false;
  const std::int16_t own = commandNumber == kSpotCommand ? kSpotLightKind : kPointLightKind;
  return l->lightKind == own && CountsFitKind(*l, ElementHeader(element)->pointCount);
}

bool TLightSourceTool::RemapAttributeIndex(tb::Handle element, std::int16_t table,
                                           std::int16_t oldIndex, std::int16_t newIndex,
                                           const tb::RGBColor* colour) {
  if (table == kMaterialsTable) return false;
  return TTool3D::RemapAttributeIndex(element, table, oldIndex, newIndex, colour);
}

void TLightSourceTool::MeasureElement(tb::Handle, bool, double& length, bool, double& area,
                                      double& third) const {
  length = area = third = 0;
}

bool TLightSourceTool::StoredSizeFits(tb::Handle element, bool foreign) const {
  const LightElement* l = LightOf(element);
  if (!l) return false;
  // The counts and the kind, read in the file's order, must fit this tool.
  LightElement copy;
  std::memcpy(static_cast<void*>(&copy), l, sizeof copy);
  std::int16_t vertexCount = ElementHeader(element)->pointCount;
  if (foreign) {
    SwapLightElement(copy);
    FlipShort(vertexCount);
  }
  const std::int16_t own = commandNumber == kSpotCommand ? kSpotLightKind : kPointLightKind;
  return copy.lightKind == own && CountsFitKind(copy, vertexCount);
}

void TLightSourceTool::SwapElementByteOrder(tb::Handle element) {
  if (LightElement* l = LightOf(element)) SwapLightElement(*l);
}

std::int16_t TLightSourceTool::VertexCount(tb::Handle element) const {
  const LightElement* l = LightOf(element);
  return l ? ElementHeader(element)->pointCount : 0;
}

void TLightSourceTool::ComputeElementBounds(tb::Handle element) {
  LightElement* l = LightOf(element);
  if (!l) return;
  const bool spot = l->lightKind == kSpotLightKind;
  const MeshVertex& p = l->position;
  double box[6] = {p.x, p.y, p.z, p.x, p.y, p.z};
  if (spot) Widen(box, l->target.x, l->target.y, l->target.z);
  const double s = l->symbolSize;
  double local[6][3] = {{0, 0, 0}, {s, s, -s}, {s, s, s}, {s, -s, s}, {s, -s, -s}, {2 * s, 0, 0}};
  double azimuth = 0, tilt = 0;
  if (spot) {
    const double dx = l->target.x - p.x, dy = l->target.y - p.y, dz = l->target.z - p.z;
    azimuth = AngleOfVector(dy, dx);
    tilt = AngleOfVector(dz, std::sqrt(dx * dx + dy * dy));
  } else {
    for (auto& v : local) v[0] -= 0.5 * s;
  }
  Coord3 u, v, w;
  PlaneAxesFromAngles(-tilt, azimuth, u, v, w);
  const int count = spot ? 5 : 6;
  for (int k = 0; k < 6; ++k) {
    MeshVertex& out = l->symbol[k];
    if (k >= count) {
      out = MeshVertex{};
      continue;
    }
    const double* q = local[k];
    out.x = p.x + (u[0] * q[0] + u[1] * q[1] + u[2] * q[2]);
    out.y = p.y + (w[0] * q[0] + w[1] * q[1] + w[2] * q[2]);
    out.z = p.z + (v[0] * q[0] + v[1] * q[1] + v[2] * q[2]);
    out.selected = 0;
    out.reserved = 0;
    Widen(box, out.x, out.y, out.z);
  }
  std::memcpy(MeshFieldsOf(element)->box, box, sizeof box);
  ProjectBoundsTo2D(element);
}

tb::Handle TLightSourceTool::MakeLight(const Coord3* points, std::int16_t count) {
  const bool spot = settings.lightKind == kSpotLightKind;
  tb::Handle element = tb::NewHandleClear(kLightElementSize);
  if (!element) tb::Failure(tb::kMemFullErr);
  InitElementStyle(element);
  LightElement* l = LightOf(element);
  ElementHeader(element)->pointCount = spot ? 2 : 1;
  l->symbolVertexCount = spot ? 5 : 6;
  l->faceCount = spot ? 4 : 8;
  MeshVertex* vertices[2] = {&l->position, &l->target};
  for (std::int16_t i = 0; i < count && i < (spot ? 2 : 1); ++i) {
    vertices[i]->x = points[i][0];
    vertices[i]->y = points[i][1];
    vertices[i]->z = points[i][2];
  }
  static constexpr std::int16_t kIndices[32] = {1, 2, 3, 1, 1, 3, 4, 1, 1, 4, 5, 1, 1, 5, 2, 1,
                                                6, 2, 3, 6, 6, 3, 4, 6, 6, 4, 5, 6, 6, 5, 2, 6};
  for (std::int16_t k = 1; k <= 8; ++k) {
    l->faces[k - 1] = MeshLoopRecord{std::int16_t(4 * k - 3), std::int16_t(4 * k), -1, 0, 0};
  }
  std::memcpy(l->indices, kIndices, sizeof kIndices);
  l->power = static_cast<std::int32_t>(std::trunc(settings.power));
  l->coneAngle = static_cast<std::int32_t>(std::trunc(settings.coneAngle));
  l->symbolSize = settings.symbolSize;
  l->lightKind = settings.lightKind;
  std::memcpy(l->coefficients, settings.coefficients, sizeof l->coefficients);
  ComputeElementBounds(element);
  return element;
}

tb::Handle TLightSourceTool::BuildResult() {
  const ToolPoint* clicks = Points();
  if (!clicks || clickedCount < 1) return tb::kNoHandle;
  Coord3 points[2];
  const std::int16_t n = clickedCount < 2 ? clickedCount : 2;
  for (std::int16_t i = 0; i < n; ++i) {
    if (layerHandler) {
      layerHandler->ViewPointTo3D(RealPair{clicks[i].v, clicks[i].h}, points[i], 1);
    } else {
      points[i] = Coord3{{clicks[i].v, clicks[i].h, 0}};
    }
  }
  return MakeLight(points, n);
}

tb::Handle TLightSourceTool::CreateFromPoints(const Coord3* points, std::int16_t count) {
  return MakeLight(points, count);
}

bool TLightSourceTool::ApplyLightSettings(tb::Handle element, BeforeChangeProc before,
                                          void* userData) {
  if (before) before(element, userData);
  LightElement* l = LightOf(element);
  if (!l) return true;
  l->power = static_cast<std::int32_t>(std::trunc(settings.power));
  l->coneAngle = static_cast<std::int32_t>(std::trunc(settings.coneAngle));
  l->symbolSize = settings.symbolSize;
  ComputeElementBounds(element);
  return true;
}

bool TLightSourceTool::ApplyTransform(tb::Handle* element, TransformRecord& record,
                                      BeforeChangeProc before, void* userData) {
  if (!element || !*element) return false;
  if (std::abs(record.code) != kLightSettingsRecordKind)
    return TTool3D::ApplyTransform(element, record, before, userData);
  TLightSourceTool* source = this;
  const auto kind = static_cast<std::int16_t>(record.parameter);
  if (kind != 0 && toolHandler) {
    if (auto* t = dynamic_cast<TLightSourceTool*>(toolHandler->ToolOfKind(kind))) source = t;
  }
  // The settings are the source tool's; the element stays in this tool's
  // hands (its kind and coefficients are its own).
  const LightToolSettings own = settings;
  settings = source->settings;
  const bool done = ApplyLightSettings(*element, before, userData);
  settings = own;
  return done;
}

// ---- The options dialog and the properties panel ------------------------------

namespace {

constexpr std::int16_t kLightPanelView = 21016;
constexpr std::int16_t kPointLightPicture = 29450;
constexpr std::int16_t kMessageList = 162;
constexpr std::int16_t kApplyToSelectionMessage = 20;
const fw::IDType kAngleField = fw::MakeID("Angl");
const fw::IDType kAngleLabel = fw::MakeID("StAn");
const fw::IDType kPowerField = fw::MakeID("Powe");
const fw::IDType kSizeField = fw::MakeID("Size");
const fw::IDType kPicture = fw::MakeID("LPic");

void ShowItem(fw::TView& panel, fw::IDType id, bool shown) {
  if (fw::TView* v = panel.FindSubviewById(id)) v->Show(shown, false);
}

std::int32_t WholeOf(double value) { return static_cast<std::int32_t>(std::trunc(value)); }

}  // namespace

fw::TView* TLightSourceTool::CreateParamView() {
  fw::TView* panel = fw::CreateViewsFromTemplate(kLightPanelView, nullptr);
  if (!panel) return nullptr;
  const bool spot = commandNumber == kSpotCommand;
  ShowItem(*panel, kAngleField, spot);
  ShowItem(*panel, kAngleLabel, spot);
  if (auto* picture = dynamic_cast<fw::TPicture*>(panel->FindSubviewById(kPicture))) {
    picture->SetPictureId(spot ? 0 : kPointLightPicture, false);
    picture->Show(!spot, false);
  }
  return panel;
}

void TLightSourceTool::ExchangeParamView(std::int16_t direction, fw::TView* view,
                                         tb::Handle element) {
  LightElement* l = LightOf(element);
  if (!view || !l) return;
  auto* dialog = dynamic_cast<TMyDialView*>(view);
  auto* size = dynamic_cast<TUUEditText*>(view->FindSubviewById(kSizeField));
  const bool spot = l->lightKind == kSpotLightKind;
  auto setNumber = [&](fw::IDType id, std::int32_t value) {
    if (auto* f = dynamic_cast<fw::TNumberText*>(view->FindSubviewById(id)))
      f->SetValue(value, false);
  };
  auto getNumber = [&](fw::IDType id, std::int32_t fallback) {
    auto* f = dynamic_cast<fw::TNumberText*>(view->FindSubviewById(id));
    return f ? f->GetValue() : fallback;
  };
  (void)dialog;
  if (direction == 1) {
    if (spot) setNumber(kAngleField, l->coneAngle);
    setNumber(kPowerField, l->power);
    if (size) size->SetLength(l->symbolSize, layout);
  } else if (direction == 2) {
    if (spot) l->coneAngle = getNumber(kAngleField, l->coneAngle);
    l->power = getNumber(kPowerField, l->power);
    if (size) l->symbolSize = static_cast<float>(size->GetLength());
    ComputeElementBounds(element);
  }
}

void TLightSourceTool::SetUpOptions(bool fromCommand) {
  TTool::SetUpOptions(fromCommand);
  if (!fromCommand) return;
  const bool spot = commandNumber == kSpotCommand;
  const bool accepted = RunToolOptionsDialog(
      *this,
      [&](TMyDialView& dialog) {
        fw::TView* panel = dialog.FindSubviewById(fw::MakeID("PARM"));
        auto setNumber = [&](fw::IDType id, std::int32_t value) {
          if (auto* f =
                  dynamic_cast<fw::TNumberText*>(panel ? panel->FindSubviewById(id) : nullptr))
            f->SetValue(value, false);
        };
        if (spot) setNumber(kAngleField, WholeOf(settings.coneAngle));
        setNumber(kPowerField, WholeOf(settings.power));
        if (auto* size =
                dynamic_cast<TUUEditText*>(panel ? panel->FindSubviewById(kSizeField) : nullptr))
          size->SetLength(settings.symbolSize, layout);
        dialog.FocusFieldById(kPowerField);
      },
      [&](TMyDialView& dialog) {
        fw::TView* panel = dialog.FindSubviewById(fw::MakeID("PARM"));
        auto getNumber = [&](fw::IDType id, double fallback) {
          auto* f = dynamic_cast<fw::TNumberText*>(panel ? panel->FindSubviewById(id) : nullptr);
          return f ? double(f->GetValue()) : fallback;
        };
        if (spot)
          settings.coneAngle = static_cast<float>(getNumber(kAngleField, settings.coneAngle));
        settings.power = static_cast<float>(getNumber(kPowerField, settings.power));
        if (auto* size =
                dynamic_cast<TUUEditText*>(panel ? panel->FindSubviewById(kSizeField) : nullptr))
          settings.symbolSize = static_cast<float>(size->GetLength());
      });
  if (!accepted) return;
  // The selected lights may take the new settings too.
  TLayerG* list = layerHandler ? layerHandler->list3D : nullptr;
  if (!list || !list->FindLastSelectedObject(false)) return;
  tb::Str255 message;
  tb::GetIndString(message, kMessageList, kApplyToSelectionMessage);
  if (AlertTwoButtonsSwapped(message) != 2) return;
  TransformRecord record;
  TransformRecordInit(record);
  record.code = kLightSettingsRecordKind;
  record.parameter = kind;
  layerHandler->ForEachSelectedWithUndo(record, true);
}
