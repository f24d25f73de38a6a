// TExpImp3DMF: the exchange document of a 3DMF export. It is bound to the
// drawing document being exported (its tool handler, current drawing space
// and layout) and stands for the destination file (type '3DMF', creator
// 'ttxt'); it writes nothing itself, the 3DMF writer does. The 3DMF unit
// registers the export and the import of exchange kind 5 at start-up.
#pragma once

#include <cstdint>
#include <filesystem>

#include "exchange/exchange_text_document.h"
#include "platform/framework/document.h"

class TMainDocument;
class TToolHandler;
class TLayerHandler;
class TLayOut;

inline constexpr std::uint32_t kThreeDMFFileType = 0x33444D46;  // '3DMF'
inline constexpr std::uint32_t kThreeDMFCreator = 0x74747874;   // 'ttxt'

class TExpImp3DMF : public TExportParamTextDoc {
  ORB_FW_DECLARE_CLASS(TExpImp3DMF)
 public:
  TExpImp3DMF() = default;
  explicit TExpImp3DMF(TMainDocument& document);

  fw::TFile* CreateFileObject() override;
  // The writer works on the destination itself: nothing to add or write.
  std::int64_t DoNeedDiskSpace(const fw::TFile&) override { return 0; }
  void DoWrite(fw::TFile&, bool) override {}

  TToolHandler* toolHandler = nullptr;    // not owned
  TLayerHandler* layerHandler = nullptr;  // not owned
  TLayOut* layout = nullptr;              // not owned
  std::int32_t value = 0;
};

// Configures the exchange document as a file-based document of type
// '3DMF' on `file` (or none).
void Bind3DMFFile(TExpImp3DMF& document, fw::TFile* file);

// The export and import of kind 5, as the exchange dispatch calls them.
std::int16_t Export3DMFForDispatch(TMainDocument& document, const std::filesystem::path& path);
std::int16_t Import3DMFForDispatch(TMainDocument& document, const std::filesystem::path& path);

// Registers the 3DMF writer and reader with the exchange dispatch and
// marks the 3DMF codec as present.
void InitThreeDMFUnit();
