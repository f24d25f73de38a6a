// The PTF converter that the exchange document runs: the writer's counting
// and writing passes and the reader, on the document's file.
#include "document/main_document.h"
#include "exchange/exchange_text_document.h"
#include "exchange/ptf_reader.h"
#include "exchange/ptf_writer.h"
#include "platform/failures/failures.h"
#include "platform/framework/file.h"

namespace {

TMainDocument& Drawing(TExportParamTextDoc& document) {
  if (!document.boundDocument) tb::Failure(tb::kParamErr);
  return *document.boundDocument;
}

}  // namespace

std::int32_t CountParamText(TExportParamTextDoc& document, const fw::TFile&) {
  return CountPtfText(Drawing(document));
}

void WriteParamText(TExportParamTextDoc& document, fw::TFile& file) {
  TMainDocument& drawing = Drawing(document);
  // The length the disk-space count found; counted again when the write
  // comes without it.
  const std::int32_t length = document.textLength > 0 ? document.textLength : CountPtfText(drawing);
  WritePtfTextTo(drawing, length, [&](const void* bytes, std::int32_t count) {
    file.WriteData(0, bytes, count);
    file.SetDataLength(count);
  });
}

void ReadParamText(TExportParamTextDoc& document, fw::TFile& file) {
  std::int32_t result = 0;
  const std::int16_t err = ReadPtfFromFrameworkFile(Drawing(document), file, &result);
  document.result = result;
  if (err != 0) tb::Failure(err);
}
