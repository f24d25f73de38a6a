/*
 * Carries drawings out to pictures and pictures into drawings through one exchange object. On
 * export, AddNeededDiskSpace records the drawing into the picture handle, and only then can
 * DoWrite put it in the file. On import, DoRead loads the file into the same handle and passes it
 * to ConvertPictureToElements; the two handle functions do the same work without a file. The steps
 * share the status: once it is set, the later ones do nothing or fail with it, and for file
 * transfers the destructor reports it.
 */
#include "exchange/pict_document.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "context/output_state.h"
#include "core/alerts.h"
#include "core/layout.h"
#include "document/clipboard_document.h"
#include "document/element_kind.h"
#include "document/exchange_dispatch.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/output_render.h"
#include "platform/failures/failures.h"
#include "platform/framework/application.h"
#include "platform/framework/file.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"

ORB_FW_DEFINE_CLASS(TExpImpPICT, TExportParamTextDoc)

namespace {

// Message items of 'STR#' 162 for a status reported at destruction.
constexpr std::int16_t kPictFileMessage = 100;
constexpr std::int16_t kPictMemoryMessage = 103;
constexpr std::int16_t kPictOtherMessage = 107;

std::uint16_t Swap16(std::uint16_t v) { return std::uint16_t((v >> 8) | (v << 8)); }

// Answers the status a failure carries (-108 without a code).
std::int16_t StatusOf(const tb::FailureError& f) { return f.code() != 0 ? f.code() : -108; }

}  // namespace

// Swaps the size word and the four frame sides in place, so a word of 0x0102 becomes 0x0201. The
// swap is its own inverse: a second call undoes the first, so a handle must pass through once per
// direction. A null handle or one shorter than the header stays as it is.
void SwapPictureHeader(tb::PicHandle picture) {
  if (!picture || tb::GetHandleSize(picture) < tb::kPictHeaderSize) return;
  auto* words = reinterpret_cast<std::uint16_t*>(tb::Deref(picture));
  for (int i = 0; i < 5; ++i) words[i] = Swap16(words[i]);
}

TExpImpPICT::TExpImpPICT() = default;

TExpImpPICT::TExpImpPICT(TMainDocument& drawing) {
  status = 0;
  statusCopy = 0;
  mode = -1;
  // The early return leaves document null and attributesSaved_ false, so nothing is recorded later
  // and the destructor has no pen to restore.
  if (!drawing.toolHandler || !drawing.currentSpace || !drawing.layout) {
    status = tb::kMemFullErr;
    return;
  }
  BindToDocument(&drawing);
  toolHandler = drawing.toolHandler;
  layerHandler = drawing.currentSpace;
  layout = drawing.layout;
  document = &drawing;
  conversion.regions[0] = tb::NewRgn();
  conversion.regions[1] = tb::NewRgn();
  // A failed region does not end the construction: the pen is still saved and changed below, and
  // the destructor undoes that and disposes of whichever region was made.
  if (!conversion.regions[0] || !conversion.regions[1]) status = tb::kMemFullErr;
  // The save must come before the pen fields change, since the destructor brings back what is
  // saved here.
  toolHandler->SaveAttributes();
  attributesSaved_ = true;
  // The elements the import makes are drawn with the first line weight and
  // line type, their strokes centred on their geometry, whatever the user's
  // pen; the user's pen comes back when the exchange ends.
  toolHandler->currentPen.lineWeight = 1;
  toolHandler->currentPen.lineType = 1;
  toolHandler->currentPen.lineAlignment = 0;
  elementCount = 0;
  conversion.counters[0] = conversion.counters[1] = 0;
  conversion.pictureTool = toolHandler->FindToolById(kPictureToolCommand);
}

// Gives back what the exchange still holds before it reports, so the user's pen is already
// restored when an alert appears. A caller that wants to keep the picture must clear the member
// first, as ExportPictHandle does.
TExpImpPICT::~TExpImpPICT() {
  if (attributesSaved_ && toolHandler) toolHandler->RestoreAttributes();
  for (tb::RgnHandle& r : conversion.regions) {
    if (r) tb::DisposeRgn(r);
    r = tb::RgnHandle();
  }
  if (picture) tb::DisposeHandle(picture);
  picture = tb::PicHandle();
  if (mode >= -1 && mode <= 2 && !gCurrentConverter && status != 0 && status != kPictUserAbort &&
      status != kPictSilent) {
    // For example, the -11005 of a wrong file type gives item 100, -108 gives 103, and the -39 of
    // a file too short gives 107.
    const std::int16_t item = (status >= kPictNotPictErr && status <= -11000) ? kPictFileMessage
                              : status == tb::kMemFullErr                     ? kPictMemoryMessage
                                                                              : kPictOtherMessage;
    status = 0;
    AlertErrorFromList(item);
  }
  if (fw::TApplication* app = fw::GetApplication()) app->InvalidateMenus();
}

fw::TFile* TExpImpPICT::CreateFileObject() {
  auto* file = new fw::TFile();
  file->IFile(kPictFileType, kPictFileCreator, true, fw::ResourceForkUsage::kNotUsed, false);
  return file;
}

std::int64_t TExpImpPICT::DoNeedDiskSpace(const fw::TFile&) { return AddNeededDiskSpace(0); }

// Does the recording itself, not just the count: past the early return, the member ends up holding
// the finished picture, or null with the status set. The local structs put the export flag and the
// resolution back on every way out, exceptions included.
std::int64_t TExpImpPICT::AddNeededDiskSpace(std::int64_t runningTotal) {
  struct ExportFlag {
    bool old = gExportDrawing;
    ExportFlag() { gExportDrawing = true; }
    ~ExportFlag() { gExportDrawing = old; }
  } exportFlag;
  // A mode still unset here becomes a file export; ExportPictHandle has set 4 beforehand and keeps
  // it.
  if (mode == -1) mode = 1;
  if (status != 0 || !document) return runningTotal;
  ExchangeSettings& settings = document->exchangeSettings;
  const std::int16_t savedResolution = settings.resolution;
  struct RestoreResolution {
    ExchangeSettings& s;
    std::int16_t value;
    ~RestoreResolution() { s.resolution = value; }
  } restore{settings, savedResolution};
  if (mode == 4) settings.resolution = 72;
  const std::int16_t resolution = settings.resolution > 0 ? settings.resolution : 72;
  const bool visibleOnly = settings.saveScope == 3;
  // A repeated count replaces the earlier recording, so the old handle goes before the member is
  // reused.
  if (picture) tb::DisposeHandle(picture);
  picture = tb::PicHandle();

  const std::int16_t drawingMode = document->displayState.documentMode;
  if (drawingMode == 1 || drawingMode == 2) {
    RealRect bounds = OutputBounds(*document, visibleOnly);
    ExportRenderScope grown(*document, bounds, resolution, layout->drawingScale);
    // Three pixels more on the far sides (right and bottom on the page), so
    // that the outer pen strokes stay inside the frame.
    tb::Rect frame = grown.PixelRect();
    frame.bottom = std::int16_t(frame.bottom + 3);
    frame.right = std::int16_t(frame.right + 3);
    tb::OpenCPicParams header;
    MakeExtendedPictureHeader(&header, frame, resolution, resolution);
    // The picture is recorded on a port of its own; nothing is drawn into it
    // while the picture is open (the pen is hidden).
    tb::GWorldPtr world = nullptr;
    const tb::Rect one{0, 0, 1, 1};
    tb::CGrafPtr savedPort = nullptr;
    tb::GDHandle savedDevice = nullptr;
    tb::GetGWorld(&savedPort, &savedDevice);
    status = tb::NewGWorld(&world, 1, &one, tb::kNoHandle, nullptr, 0);
    if (status == 0) {
      tb::SetGWorld(world, nullptr);
      try {
        picture = tb::OpenCPicture(&header);
        if (!picture) {
          status = tb::QDError() ? tb::QDError() : tb::kMemFullErr;
        } else {
          // The world was made one pixel in size, so its port and clip are widened to the frame;
          // otherwise the recording would be limited to that pixel.
          world->portRect = frame;
          tb::ClipRect(&frame);
          OutputStateScope printing(PrintingFlag, false);
          OutputStateScope recording(PictureRecordingFlag, true);
          grown.Draw(frame);
          tb::ClosePicture();
          status = tb::QDError();
        }
      } catch (const tb::FailureError& f) {
        // The failure came with the picture still open, so it is closed before its port goes away.
        // The partial handle is freed further down, because StatusOf never answers 0.
        tb::ClosePicture();
        status = StatusOf(f);
      }
      tb::SetGWorld(savedPort, savedDevice);
      tb::DisposeGWorld(world);
    }
  } else {
    // The 3D view exports what its display shows, at the display's size;
    // with no display to picture, an empty picture of the 3D window's size.
    if (const auto display = CurrentClipboardServices().picture3DDisplay) {
      try {
        picture = display(*document);
      } catch (const tb::FailureError& f) {
        status = StatusOf(f);
      }
    }
    // Reached only when no picture came and nothing failed; a failure in the display keeps its
    // status. The frame is 320 wide and 240 high, centred on the origin.
    if (!picture && status == 0) {
      const tb::Rect frame{-120, -160, 120, 160};
      tb::OpenCPicParams header;
      MakeExtendedPictureHeader(&header, frame, resolution, resolution);
      tb::GWorldPtr world = nullptr;
      tb::CGrafPtr savedPort = nullptr;
      tb::GDHandle savedDevice = nullptr;
      tb::GetGWorld(&savedPort, &savedDevice);
      const tb::Rect one{0, 0, 1, 1};
      status = tb::NewGWorld(&world, 1, &one, tb::kNoHandle, nullptr, 0);
      if (status == 0) {
        tb::SetGWorld(world, nullptr);
        picture = tb::OpenCPicture(&header);
        if (picture) tb::ClosePicture();
        status = picture ? tb::QDError() : tb::kMemFullErr;
        tb::SetGWorld(savedPort, savedDevice);
        tb::DisposeGWorld(world);
      }
    }
  }
  if (status != 0 && picture) {
    tb::DisposeHandle(picture);
    picture = tb::PicHandle();
  }
  if (mode == 1 && picture) {
    // A picture of 10000 bytes needs 10512 in the file.
    textLength = std::int32_t(tb::GetHandleSize(picture)) + tb::kPictFileHeaderSize;
    runningTotal += textLength;
  }
  return runningTotal;
}

// Needs the picture that AddNeededDiskSpace recorded and uses it up: the handle is freed at the
// end, so another write needs a new recording.
void TExpImpPICT::DoWrite(fw::TFile& file, bool makingCopy) {
  mode = 1;
  if (status != 0) tb::Failure(status, 0, "the picture was not recorded");
  if (!picture) tb::Failure(tb::kMemFullErr, 0, "the picture was not recorded");
  fw::TFileBasedDocument::DoWrite(file, makingCopy);
  const std::int32_t size = std::int32_t(tb::GetHandleSize(picture));
  // The vector starts out zeroed, which supplies the blank file header. The picture's header words
  // are swapped in this copy, so the handle itself stays in host order.
  std::vector<std::uint8_t> bytes(std::size_t(tb::kPictFileHeaderSize) + std::size_t(size), 0);
  std::memcpy(bytes.data() + tb::kPictFileHeaderSize, tb::Deref(picture), std::size_t(size));
  auto* header = reinterpret_cast<std::uint16_t*>(bytes.data() + tb::kPictFileHeaderSize);
  for (int i = 0; i < 5; ++i) header[i] = Swap16(header[i]);
  file.WriteData(0, bytes.data(), std::int32_t(bytes.size()));
  // Sets the length to exactly what was written, so the end of a longer earlier file cannot remain
  // behind the picture.
  file.SetDataLength(std::int32_t(bytes.size()));
  file.Flush();
  tb::DisposeHandle(picture);
  picture = tb::PicHandle();
}

// A tb::FailureError raised while reading or converting ends up in the status and is not thrown
// on, so callers have to look there.
void TExpImpPICT::DoRead(fw::TFile& file, bool) {
  mode = 0;
  if (status != 0) return;
  if (file.GetFileType() != kPictFileType) {
    status = kPictNotPictErr;
    return;
  }
  try {
    const std::int32_t length = file.GetDataLength();
    // A file too short to hold the 512-byte header and a picture header is
    // damaged: a file error, nothing allocated.
    if (length < tb::kPictFileHeaderSize + tb::kPictHeaderSize) {
      status = -39;
      return;
    }
    std::uint8_t start[10];
    file.ReadData(0, start, 10);
    tb::PicHandle data = tb::NewHandle(length - tb::kPictFileHeaderSize);
    if (!data) {
      status = tb::kMemFullErr;
      return;
    }
    // The picture member does not hold the handle yet, so a failed read must free it here before
    // the outer handler turns the failure into a status.
    try {
      file.ReadData(tb::kPictFileHeaderSize, tb::Deref(data), length - tb::kPictFileHeaderSize);
    } catch (...) {
      tb::DisposeHandle(data);
      throw;
    }
    SwapPictureHeader(data);
    picture = data;
    ConvertPictureToElements(*this);
  } catch (const tb::FailureError& f) {
    status = StatusOf(f);
  }
  // Covers a conversion that threw before it had freed the picture.
  if (picture) tb::DisposeHandle(picture);
  picture = tb::PicHandle();
}

void BindPictFile(TExpImpPICT& document, fw::TFile* file) {
  document.IDocument(kPictFileType, kPictFileCreator);
  document.Configure(file, kPictFileType);
  document.SetChangeCount(0);
}

// On -1 the handle stays with the caller; past that check the exchange owns it and it is freed
// even when the binding failed. The returned status is read before release frees the exchange.
std::int16_t ImportPictHandle(tb::PicHandle data, TMainDocument& document) {
  if (!data || tb::GetHandleSize(data) == 0) return -1;
  auto* exchange = new TExpImpPICT(document);
  tb::ScopeExit release([exchange] { exchange->Free(); });
  exchange->mode = 3;
  exchange->picture = data;
  if (exchange->status != 0) {
    tb::DisposeHandle(exchange->picture);
    exchange->picture = tb::PicHandle();
    return exchange->status;
  }
  ConvertPictureToElements(*exchange);
  return exchange->status;
}

std::int16_t ExportPictHandle(tb::PicHandle* picture, TMainDocument& document) {
  if (!picture || *picture) return -1;
  auto* exchange = new TExpImpPICT(document);
  tb::ScopeExit release([exchange] { exchange->Free(); });
  exchange->mode = 4;
  exchange->AddNeededDiskSpace(0);
  *picture = exchange->picture;
  // Clearing the member passes ownership to the caller; otherwise the destructor would dispose of
  // the handle just given out.
  exchange->picture = tb::PicHandle();
  return exchange->status;
}

// Answers 0 even when the exchange holds a status, since its destructor does the reporting. Only a
// failure that left the status at 0 is thrown on.
std::int16_t ExportPictForDispatch(TMainDocument& document, const std::filesystem::path& path) {
  auto* exchange = new TExpImpPICT(document);
  tb::ScopeExit release([exchange] { exchange->Free(); });
  BindPictFile(*exchange, nullptr);
  if (exchange->status != 0) return 0;  // reported by the exchange itself
  exchange->SetFile(exchange->CreateFileObject());
  exchange->GetFile()->Specify(path);
  try {
    exchange->SaveDocument(fw::cSave);
  } catch (const tb::FailureError& f) {
    // A status the exchange reports itself is not reported twice.
    if (exchange->status != 0) return 0;
    throw;
  }
  return 0;
}

std::int16_t ImportPictForDispatch(TMainDocument& document, const std::filesystem::path& path) {
  auto* exchange = new TExpImpPICT(document);
  tb::ScopeExit release([exchange] { exchange->Free(); });
  auto* file = exchange->CreateFileObject();
  file->Specify(path);
  // The file's kind is its extension.
  const std::string ext = path.extension().string();
  std::string upper;
  // The cast keeps toupper defined for bytes above 127, and folding the case lets .pct pass as
  // .PCT.
  for (char c : ext) upper += char(std::toupper(static_cast<unsigned char>(c)));
  // With the type cleared, DoRead stops at its type check with kPictNotPictErr and reads nothing.
  if (upper != ".PCT" && upper != ".PICT" && upper != ".PIC") file->SetFileType(0);
  BindPictFile(*exchange, file);
  if (exchange->status != 0) return 0;
  try {
    exchange->ReadFromFile(false);
  } catch (const tb::FailureError& f) {
    // Takes what was thrown outside DoRead's own handler; kept in the status, it is reported when
    // release frees the exchange.
    exchange->status = StatusOf(f);
  }
  return 0;
}

void InitPictExchangeUnit() {
  (void)TExpImpPICT::ClassRecord();
  // A request without a document answers 0 and does nothing, here and in the reader.
  RegisterExchangeWriter(ExchangeRoute::kPicture, [](const ExchangeRequest& r) -> std::int16_t {
    return r.document ? ExportPictForDispatch(*r.document, r.path) : std::int16_t(0);
  });
  RegisterExchangeReader(ExchangeRoute::kPicture, [](const ExchangeRequest& r) -> std::int16_t {
    return r.document ? ImportPictForDispatch(*r.document, r.path) : std::int16_t(0);
  });
}
