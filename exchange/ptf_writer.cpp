// The parametric text writer: the export options mapped onto the element
// store's text description, and its two passes.
#include "exchange/ptf_writer.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "attributes/materials_handler.h"
#include "core/stream_stack.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/text_fields.h"
#include "platform/failures/failures.h"
#include "platform/files/file_io.h"
#include "platform/files/file_ops.h"
#include "platform/files/file_spec.h"

namespace {

// The document whose line ends the text lines take while it is written.
const TMainDocument* gWriting = nullptr;

std::int16_t WritingLineEnd() { return gWriting ? gWriting->exchangeSettings.textPlatform : 0; }

// The name of a drawing's material n as its table gives it.
std::string MaterialName(TMainDocument& document, std::int16_t n) {
  auto* materials = dynamic_cast<TMaterialsHandler*>(document.attributeTables[0]);
  if (!materials || n < 1 || n > materials->CountEntries()) return {};
  tb::Str255 name;
  materials->GetEntryName(n, name);
  return name.Str();
}

// The export options in force for one pass, the description's own settings
// and the line ends restored when it ends, also by a failure.
class OptionsScope {
 public:
  explicit OptionsScope(TMainDocument& document)
      : document_(document), saved_(document.textFormat), previousWriting_(gWriting) {
    const ExchangeSettings& e = document.exchangeSettings;
    document.textFormat.unitsFormat = e.textCoordinates == 1 ? 1 : 0;
    document.textFormat.secondUnitNames = e.textAbsolute ? 1 : 0;
    document.textFormat.indentedText = e.textIndex ? 1 : 0;
    gWriting = &document;
    previousLineEnd_ = SetLineEndSettingProc(WritingLineEnd);
    previousOrientation_ = SetTextPointsInStandardOrientation(e.textFlip != 0);
    previousMaterialName_ = SetTextMaterialNameProc(MaterialName);
  }
  ~OptionsScope() {
    SetTextPointsInStandardOrientation(previousOrientation_);
    SetTextMaterialNameProc(previousMaterialName_);
    SetLineEndSettingProc(previousLineEnd_);
    gWriting = previousWriting_;
    const std::uint8_t writing = document_.textFormat.writingDefinitions;
    document_.textFormat = saved_;
    document_.textFormat.writingDefinitions = writing;
  }
  OptionsScope(const OptionsScope&) = delete;
  OptionsScope& operator=(const OptionsScope&) = delete;

 private:
  TMainDocument& document_;
  TextFormatSettings saved_;
  const TMainDocument* previousWriting_;
  LineEndSettingProc previousLineEnd_ = nullptr;
  bool previousOrientation_ = false;
  TextMaterialNameProc previousMaterialName_ = nullptr;
};

// Only visible elements when the export's element choice is 3.
bool VisibleOnly(const TMainDocument& document) { return document.exchangeSettings.saveScope == 3; }

TLayerHandler& Store(TMainDocument& document) {
  if (!document.currentSpace) tb::Failure(tb::kParamErr);
  return *document.currentSpace;
}

}  // namespace

std::int32_t CountPtfText(TMainDocument& document) {
  TLayerHandler& store = Store(document);
  const OptionsScope options(document);
  StreamScope count(0, 0, kStreamCount, false);
  store.WriteTextDescription(0, VisibleOnly(document));
  return StreamCurrentContext().position;
}

void WritePtfTextTo(TMainDocument& document, std::int32_t length,
                    const std::function<void(const void* bytes, std::int32_t count)>& put) {
  TLayerHandler& store = Store(document);
  const OptionsScope options(document);
  tb::Handle block;
  {
    StreamScope write(1, length, kStreamWrite, false);
    store.WriteTextDescription(1, VisibleOnly(document));
    if (StreamCurrentContext().position != length) tb::Failure(1);
    block = StreamAttachHandle(tb::kNoHandle);
  }
  tb::ScopeExit free([&] { tb::DisposeHandle(block); });
  put(block ? tb::Deref(block) : nullptr, length);
}

namespace {

// Gathers the text a block at a time into pieces of about a megabyte: a
// large drawing's text is kept without being copied again as it grows.
class TextSink final : public StreamSink {
 public:
  explicit TextSink(std::vector<std::string>& pieces) : pieces_(pieces) {}
  void Put(const void* bytes, std::int32_t count) override {
    if (count <= 0) return;
    if (pieces_.empty() || pieces_.back().size() + std::size_t(count) > kPieceSize) {
      pieces_.emplace_back();
      pieces_.back().reserve(std::max(kPieceSize, std::size_t(count)));
    }
    pieces_.back().append(static_cast<const char*>(bytes), std::size_t(count));
  }

 private:
  static constexpr std::size_t kPieceSize = 1 << 20;
  std::vector<std::string>& pieces_;
};

constexpr std::int32_t kTextBlockSize = 64 * 1024;

// The drawing's text, made in one walk of the drawing: a file needs no
// length before its text, so no counting pass goes first.
std::vector<std::string> BuildPtfText(TMainDocument& document) {
  TLayerHandler& store = Store(document);
  const OptionsScope options(document);
  std::vector<std::string> pieces;
  TextSink sink(pieces);
  StreamScope write(0, 0, kStreamWrite, false);
  tb::Handle block = tb::NewHandle(kTextBlockSize);
  if (!block) tb::Failure(tb::kMemFullErr);
  // The context frees the block when it closes.
  StreamWriteInBlocks(&sink, block, 0);
  store.WriteTextDescription(1, VisibleOnly(document));
  StreamFlushToFile(1);
  std::int64_t length = 0;
  for (const std::string& piece : pieces) length += std::int64_t(piece.size());
  if (StreamCurrentContext().position != length) tb::Failure(1);
  return pieces;
}

}  // namespace

std::int16_t WritePtfFile(TMainDocument& document, const std::filesystem::path& path) {
  tb::FSSpec spec;
  tb::OSErr err = tb::PathToFSSpec(path, &spec);
  if (err != tb::kNoErr && err != tb::kFnfErr) return err;
  std::int16_t fileRef = 0;
  bool created = false;
  err = tb::CatchFailure([&] {
    // The text is made whole before the file is touched: a failure while
    // it is made leaves an existing file as it was.
    const std::vector<std::string> text = BuildPtfText(document);
    tb::FSpDelete(spec);
    tb::FailOSErr(tb::FSpCreate(spec, tb::FourCC("ttxt"), tb::FourCC("TEXT"), 0));
    created = true;
    tb::FailOSErr(tb::FSpOpenDF(spec, tb::fsRdWrPerm, &fileRef));
    std::int32_t length = 0;
    for (const std::string& piece : text) {
      const std::int32_t size = std::int32_t(piece.size());
      std::int32_t count = size;
      tb::FailOSErr(tb::FSWrite(fileRef, &count, piece.data()));
      if (count != size) tb::Failure(tb::kIoErr);
      length += size;
    }
    tb::FailOSErr(tb::SetEOF(fileRef, length));
  });
  if (fileRef != 0) tb::FSClose(fileRef);
  if (err != tb::kNoErr && created) tb::FSpDelete(spec);
  return err;
}
