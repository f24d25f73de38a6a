/*
 * Lets the user edit a block of movie compression parameters in a modal dialog, with a test
 * picture drawn beside the choices. RunWalkCompressionDialog copies the walk-through settings into
 * such a block, lends the dialog a sample picture and copies the block back on OK. Pop-up items
 * are 1-based positions in the compressor and depth tables, so the tables and the items of the
 * view template must keep the same order.
 */
#include "render3d/export/compression_dialog.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "document/exchange_dispatch.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/control_slider.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "platform/media/movie_writer.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/resources/resource_manager.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"

namespace {

constexpr fw::IDType kDialogView = fw::MakeID("VW01");
constexpr fw::IDType kCompressorItem = fw::MakeID("Cdec");
constexpr fw::IDType kQualityItem = fw::MakeID("Qual");
constexpr fw::IDType kDepthItem = fw::MakeID("Dpth");
constexpr fw::IDType kFrameRateItem = fw::MakeID("FrRt");
constexpr fw::IDType kKeyFrameItem = fw::MakeID("KeyR");
constexpr fw::IDType kPreviewItem = fw::MakeID("Prev");
constexpr std::int16_t kSamplePictureId = 12800;

}  // namespace

ORB_FW_DEFINE_CLASS(TCompressionPreview, TView)

void TCompressionPreview::Draw(const fw::VRect& area) {
  fw::TView::Draw(area);
  const fw::VRect extent = GetExtent();
  const tb::Rect frame{std::int16_t(extent.top), std::int16_t(extent.left),
                       std::int16_t(extent.bottom), std::int16_t(extent.right)};
  // Clears what was drawn before, also when there is no picture and only the outline follows.
  tb::EraseRect(&frame);
  if (picture) {
    // Scaled to fit, in proportion, centred.
    const tb::Rect pf = tb::GetPictureFrame(picture);
    const double w = pf.right - pf.left, h = pf.bottom - pf.top;
    // The 4 leaves two pixels free on each side. In a frame 204 wide and 104 high, a picture of
    // 400 by 100 gets the factor min(0.5, 1) = 0.5, so it is drawn 200 by 50 at left 2 and top 27.
    const double fw = frame.right - frame.left - 4, fh = frame.bottom - frame.top - 4;
    // An empty picture frame would divide by zero below.
    if (w > 0 && h > 0) {
      const double k = std::min(fw / w, fh / h);
      const auto dw = std::int16_t(w * k), dh = std::int16_t(h * k);
      const auto left = std::int16_t(frame.left + (frame.right - frame.left - dw) / 2);
      const auto top = std::int16_t(frame.top + (frame.bottom - frame.top - dh) / 2);
      const tb::Rect place{top, left, std::int16_t(top + dh), std::int16_t(left + dw)};
      tb::DrawPicture(picture, &place);
    }
  }
  tb::FrameRect(&frame);
}

// The item is the table index plus one: 'png ' is second and gives 2. The fallback of 1 keeps the
// answer a valid item for a codec the table lacks.
std::int16_t CompressorItem(std::uint32_t codecType) {
  for (std::size_t i = 0; i < std::size(kCompressorTypes); ++i)
    if (kCompressorTypes[i] == codecType) return std::int16_t(i + 1);
  return 1;
}

// Depth 8 gives item 3 and 40 gives item 4. An unlisted depth shows as the first entry, and an OK
// then stores that entry's 32.
std::int16_t DepthItem(std::int16_t depth) {
  for (std::size_t i = 0; i < std::size(kCompressionDepths); ++i)
    if (kCompressionDepths[i] == depth) return std::int16_t(i + 1);
  return 1;
}

// The block is written only after an OK, so a missing window or item, or any other ending, leaves
// it untouched. The codec and temporalQuality fields are never changed here.
bool RunCompressionSettingsDialog(render3d::CompressionParams& params, tb::PicHandle testPicture) {
  fw::DialogScope scope{fw::NewWindowFromTemplate(kCompressionSettingsViewId),
                        fw::GetCurrentTarget()};
  if (!scope.window) return false;
  auto* view = dynamic_cast<TMyDialView*>(scope.window->FindSubviewById(kDialogView));
  if (!view) return false;
  auto* compressor = dynamic_cast<fw::TPopup*>(view->FindSubviewById(kCompressorItem));
  auto* depth = dynamic_cast<fw::TPopup*>(view->FindSubviewById(kDepthItem));
  auto* quality = dynamic_cast<fw::AGASliderMA*>(view->FindSubviewById(kQualityItem));
  if (!compressor || !depth || !quality) return false;
  // Codecs this build cannot write are dimmed; a block naming one shows the
  // first that can be written.
  std::int16_t current = CompressorItem(params.codecType);
  // Runs over the pop-up's own items, which may outnumber the table; those past its end are
  // dimmed. A current of 0 marks that the block's codec cannot be chosen.
  for (std::int16_t item = 1; item <= compressor->CountItems(); ++item) {
    const bool available = item <= std::int16_t(std::size(kCompressorTypes)) &&
                           media::MovieCodecAvailable(kCompressorTypes[std::size_t(item - 1)]);
    compressor->EnableItem(item, available);
    if (!available && item == current) current = 0;
  }
  if (current == 0) {
    for (std::int16_t item = 1; item <= compressor->CountItems() && current == 0; ++item)
      if (compressor->IsItemEnabled(item)) current = item;
    // With every item dimmed the first is still shown, but the check after OK refuses a dimmed
    // item and the block keeps its codec.
    if (current == 0) current = 1;
  }
  compressor->SetCurrentItem(current, false);
  quality->SetLimits(0, 1023, false);
  // Out-of-range values are pulled to the slider's ends: 2000 shows as 1023.
  quality->SetValue(std::clamp<std::int32_t>(params.spatialQuality, 0, 1023), false);
  depth->SetCurrentItem(DepthItem(params.depth), false);
  view->SetFormatRealById(kFrameRateItem, params.frameRate / 65536.0, tb::Str255(), 2);
  view->SetNumberById(kKeyFrameItem, params.keyFrameRate);
  if (auto* preview = dynamic_cast<TCompressionPreview*>(view->FindSubviewById(kPreviewItem)))
    preview->picture = testPicture;

  const fw::IDType ending = RunModalDialogView(scope.window);
  // The picture is only lent to the view. It is taken back on every ending, before the caller
  // releases it.
  if (auto* preview = dynamic_cast<TCompressionPreview*>(view->FindSubviewById(kPreviewItem)))
    preview->picture = tb::PicHandle{};
  if (ending != fw::kOkItem) return false;
  const std::int16_t chosen = compressor->GetCurrentItem();
  if (chosen >= 1 && chosen <= std::int16_t(std::size(kCompressorTypes)) &&
      compressor->IsItemEnabled(chosen)) {
    params.codecType = kCompressorTypes[std::size_t(chosen - 1)];
  }
  params.spatialQuality = std::clamp<std::int32_t>(quality->GetValue(), 0, 1023);
  const std::int16_t depthItem = depth->GetCurrentItem();
  if (depthItem >= 1 && depthItem <= std::int16_t(std::size(kCompressionDepths)))
    params.depth = kCompressionDepths[std::size_t(depthItem - 1)];
  // A frame rate of at least one frame a second and at most 60.
  const double rate = std::clamp(view->GetFormatRealById(kFrameRateItem), 1.0, 60.0);
  // Back to 16.16 fixed: 29.97 becomes 1964114. An entry of 0 was raised to 1.0 and is stored as
  // 65536.
  params.frameRate = std::int32_t(std::lround(rate * 65536.0));
  params.keyFrameRate = std::max<std::int32_t>(0, view->GetNumberById(kKeyFrameItem));
  params.flags = 1;
  return true;
}

bool RunWalkCompressionDialog(WalkCompression& settings) {
  // Fields that the walk-through settings do not carry keep the block's defaults and are dropped
  // afterwards.
  render3d::CompressionParams params;
  params.codecType = settings.codecType;
  params.spatialQuality = settings.spatialQuality;
  params.depth = settings.depth;
  params.frameRate = settings.frameRate;
  params.keyFrameRate = settings.keyFrameRate;
  // The same sample for every movie: the losses of the choices show on a
  // known picture. It is a resource, freed when the dialog is done.
  const tb::PicHandle sample = tb::GetPicture(kSamplePictureId);
  // Runs on both returns below, after the dialog has let go of the sample. A sample that failed to
  // load is null and leaves the preview an empty frame.
  tb::ScopeExit release([&] {
    if (sample) tb::ReleaseResource(sample);
  });
  if (!RunCompressionSettingsDialog(params, sample)) return false;
  settings.codecType = params.codecType;
  settings.spatialQuality = params.spatialQuality;
  settings.depth = params.depth;
  settings.frameRate = params.frameRate;
  settings.keyFrameRate = params.keyFrameRate;
  return true;
}
