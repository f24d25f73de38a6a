#include "fuzz/dwg_import_support.h"

#include "core/alerts.h"
#include "document/main_document.h"
#include "exchange/dwg/dwg_import.h"
#include "exchange/exp_imp_ad.h"
#include "fuzz/drawing_support.h"
#include "platform/failures/failures.h"

namespace orbfuzz {

void SetUpDwgImport() {
  SetUpDrawingUnits();
  InitDwgExchangeUnit();
  SetAlertPresenter(
      [](const AlertRequest& r) { return r.cancelButton != 0 ? r.cancelButton : std::int16_t(1); });
}

void ImportIntoNewDrawing(const std::filesystem::path& file) {
  DocumentScope d;
  auto* transfer = new TExpImpAD(nullptr, file, &*d);
  try {
    ImportDwgDrawing(*transfer);
  } catch (const tb::FailureError&) {
    // refused with its code
  }
  transfer->Free();
}

}  // namespace orbfuzz
