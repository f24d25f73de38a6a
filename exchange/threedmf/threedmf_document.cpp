#include "exchange/threedmf/threedmf_document.h"

#include "core/file_kinds.h"
#include "core/memory_blocks.h"
#include "core/picture_helpers.h"
#include "document/exchange_dispatch.h"
#include "document/main_document.h"
#include "exchange/threedmf/threedmf_export.h"
#include "exchange/threedmf/threedmf_import.h"
#include "platform/framework/file.h"

ORB_FW_DEFINE_CLASS(TExpImp3DMF, TExportParamTextDoc)

TExpImp3DMF::TExpImp3DMF(TMainDocument& document) {
  toolHandler = document.toolHandler;
  layerHandler = document.currentSpace;
  layout = document.layout;
  BindToDocument(&document);
  value = 0;
}

fw::TFile* TExpImp3DMF::CreateFileObject() {
  auto* file = new fw::TFile();
  file->IFile(kThreeDMFFileType, kThreeDMFCreator, true, fw::ResourceForkUsage::kNotUsed, false);
  return file;
}

void Bind3DMFFile(TExpImp3DMF& document, fw::TFile* file) {
  document.Configure(file, kThreeDMFFileType);
}

std::int16_t Export3DMFForDispatch(TMainDocument& document, const std::filesystem::path& path) {
  auto* exchange = new TExpImp3DMF(document);
  Bind3DMFFile(*exchange, nullptr);
  std::int32_t result = 0;
  try {
    result = Export3DMFFile(document, path);
  } catch (...) {
    exchange->Free();
    throw;
  }
  exchange->Free();
  if (result == 0) {
    auto* destination = new fw::TFile();
    destination->IFile(kThreeDMFFileType, kThreeDMFCreator, true, fw::ResourceForkUsage::kNotUsed,
                       false);
    destination->Specify(path);
    MarkFileHookStub(destination, 1, 512, 0);
    destination->Free();
  }
  LargestFreeBlock();
  return std::int16_t(result);
}

std::int16_t Import3DMFForDispatch(TMainDocument& document, const std::filesystem::path& path) {
  // The import shows its own alerts; the dispatch has nothing to add.
  Import3DMFFile(document, path);
  LargestFreeBlock();
  return 0;
}

void InitThreeDMFUnit() {
  RegisterExchangeWriter(ExchangeRoute::k3dmf, [](const ExchangeRequest& r) -> std::int16_t {
    return r.document ? Export3DMFForDispatch(*r.document, r.path) : std::int16_t(0);
  });
  RegisterExchangeReader(ExchangeRoute::k3dmf, [](const ExchangeRequest& r) -> std::int16_t {
    return r.document ? Import3DMFForDispatch(*r.document, r.path) : std::int16_t(0);
  });
  SetQuickDraw3DExchangeRegistered(true);
}
