// The PTF converter that the exchange document runs.
#include "exchange/exchange_text_document.h"
#include "platform/failures/failures.h"

// Stand-in until the PTF writer and reader exist: counting, writing and
// reading the text raise failure 1, and nothing is written or read.
namespace {
[[noreturn]] void ParamTextUnavailable() { tb::Failure(1, 0, "PTF is not available yet"); }
}  // namespace

std::int32_t CountParamText(TExportParamTextDoc&, const fw::TFile&) { ParamTextUnavailable(); }
void WriteParamText(TExportParamTextDoc&, fw::TFile&) { ParamTextUnavailable(); }
void ReadParamText(TExportParamTextDoc&, fw::TFile&) { ParamTextUnavailable(); }
