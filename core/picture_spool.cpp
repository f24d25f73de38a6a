// The picture spool and the checks around picture recording (declared in
// core/offscreen.h).
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/memory_blocks.h"
#include "core/offscreen.h"
#include "core/text_helpers.h"
#include "platform/failures/error_codes.h"
#include "platform/files/file_io.h"
#include "platform/files/file_ops.h"
#include "platform/files/special_folders.h"
#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/ports.h"

namespace {

// Records a QuickDraw picture straight into a file, so the picture's data need not gather in
// memory. Beginning a spool opens an offscreen port whose put routine is replaced; what the
// recorder emits then runs through a buffer into the file, behind a blank file header and a
// provisional picture header. Ending it closes the recording, flushes, and goes back to write the
// final picture header. One global record carries the state between these calls, so begin, draw
// and end must come in that order. The remaining functions build and read extended picture
// headers, load picture files and check recordings for errors.
constexpr tb::OSType kSpoolCreator = tb::FourCC("ogle");
constexpr tb::OSType kSpoolType = tb::FourCC("PICT");
constexpr std::size_t kSpoolBufferBytes = 64 * 1024;

// The active spool. Held in a fixed block; the write buffer lets the put
// routine gather the recorder's many small pieces into few file writes.
struct PictureSpoolRecord {
  std::int16_t fileRef = -1;
  // 0 while all goes well, 1 when the spool is abandoned and its file must be deleted, otherwise
  // the first error met.
  std::int16_t status = 0;
  tb::QDProcs* savedProcs = nullptr;
  std::int32_t reserved = 0;
  tb::QDPutPicProcPtr putRoutine = nullptr;
  tb::CGrafPort port;
  FileSpecRecord spec;
  tb::PicHandle picture;
  tb::QDProcs procs;
  tb::CGrafPtr savedPort = nullptr;
  // Picture bytes passed while recording starts, before the picture handle
  // is known; they count towards its size word once it is.
  bool recording = false;
  std::int32_t pendingBytes = 0;
  // Guards deletion: a file that was already there when creation failed does not belong to the
  // spool and is left alone.
  bool createdFile = false;
  std::vector<std::uint8_t> buffer;
};

PictureSpoolRecord* gSpool = nullptr;

void DefaultSpoolName(tb::Str255& name) { MakeTickNumberName(name); }
SpoolNameProc gSpoolName = &DefaultSpoolName;

// The size word has 16 bits and wraps: a stored 32760 plus 16 is 32776, which is kept as -32760,
// and a picture beyond 64K keeps just the low 16 bits of its length.
void AddToSizeWord(tb::PicHandle picture, std::int32_t count) {
  if (auto* p = tb::DerefAs<tb::Picture>(picture))
    p->picSize = static_cast<std::int16_t>((p->picSize + count) & 0xFFFF);
}

// The buffer is emptied even when the write fails or is skipped, so after an error it cannot keep
// growing.
void FlushSpool(PictureSpoolRecord& s) {
  if (s.buffer.empty()) return;
  if (s.status == 0) {
    auto count = static_cast<std::int32_t>(s.buffer.size());
    s.status = tb::FSWrite(s.fileRef, &count, s.buffer.data());
  }
  s.buffer.clear();
}

// QuickDraw passes no context to a put routine, so the spool is found through the global. After an
// error the bytes are dropped but still counted. One call brings at most 32767 bytes, so the
// buffer can pass 65536 for a moment before it is flushed.
void SpoolPutRoutine(const void* data, std::int16_t count) {
  PictureSpoolRecord* s = gSpool;
  if (!s || count <= 0) return;
  if (s->status == 0) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    s->buffer.insert(s->buffer.end(), bytes, bytes + count);
    if (s->buffer.size() >= kSpoolBufferBytes) FlushSpool(*s);
  }
  if (s->picture)
    AddToSizeWord(s->picture, count);
  else if (s->recording)
    s->pendingBytes += count;
}

// An empty name asks for a temporary file, and the name chosen is written back into `spec` for the
// caller. A given name is tried once; if it is taken, the duplicate error goes back and the
// existing file stays untouched.
std::int16_t CreateSpoolFile(PictureSpoolRecord& s, FileSpecRecord* spec) {
  if (spec->name.Empty()) {
    std::int16_t volume = 0;
    std::int32_t folder = 0;
    tb::OSErr err = tb::FindFolder(tb::kOnSystemDisk, tb::kTemporaryFolderType, tb::kCreateFolder,
                                   &volume, &folder);
    if (err != 0) return err;
    s.spec.vRefNum = 0;
    s.spec.parID = folder;
    // A taken name leads to another try, so the name routine has to give a different answer from
    // call to call.
    do {
      tb::Str255 name;
      name.Assign("VRELTempBuff");
      tb::Str255 number;
      gSpoolName(number);
      name.Assign(name.Str() + number.Str());
      s.spec.name.Assign(name.View().substr(0, 63));
      err = tb::FSpCreate(tb::ToFSSpec(s.spec), kSpoolCreator, kSpoolType, 0);
    } while (err == tb::kDupFNErr);
    spec->vRefNum = s.spec.vRefNum;
    spec->parID = s.spec.parID;
    spec->name = s.spec.name;
    return err;
  }
  s.spec.vRefNum = spec->vRefNum;
  s.spec.parID = spec->parID;
  s.spec.name.Assign(spec->name.View().substr(0, 63));
  return tb::FSpCreate(tb::ToFSSpec(s.spec), kSpoolCreator, kSpoolType, 0);
}

// The record was built by placement new in a raw block, so its destructor must run by hand to
// release the buffer before the block is freed. Needs an active spool.
void FreeSpool() {
  PictureSpoolRecord* s = gSpool;
  gSpool = nullptr;
  s->~PictureSpoolRecord();
  FreeFixedBlock(reinterpret_cast<tb::Ptr>(s));
}

}  // namespace

// Null puts the default back; the answer is the former routine, so a caller can restore it.
SpoolNameProc SetSpoolNameProc(SpoolNameProc proc) {
  SpoolNameProc old = gSpoolName;
  gSpoolName = proc ? proc : &DefaultSpoolName;
  return old;
}

namespace {
std::int16_t OpenSpool(FileSpecRecord* spec, tb::CGrafPtr* port, const tb::Rect& frame,
                       const tb::OpenCPicParams* header);
}  // namespace

std::int16_t OpenSwapFile(FileSpecRecord* spec, tb::CGrafPtr* port, const tb::Rect& frame) {
  return OpenSpool(spec, port, frame, nullptr);
}

std::int16_t BeginPictureSpool(FileSpecRecord* spec, tb::CGrafPtr* port,
                               const tb::OpenCPicParams& header) {
  return OpenSpool(spec, port, header.srcRect, &header);
}

namespace {
std::int16_t OpenSpool(FileSpecRecord* spec, tb::CGrafPtr* port, const tb::Rect& frame,
                       const tb::OpenCPicParams* header) {
  // One spool at a time: a second begin would lose the open file of the
  // first.
  if (gSpool) return kSpoolNotBegun;
  tb::Ptr block = nullptr;
  if (tb::OSErr err = TryAllocFixedBlock(&block, sizeof(PictureSpoolRecord)); err != 0) return err;
  gSpool = new (block) PictureSpoolRecord;
  PictureSpoolRecord& s = *gSpool;
  s.buffer.reserve(kSpoolBufferBytes);

  tb::GetPort(&s.savedPort);
  s.fileRef = -1;
  s.status = 0;
  s.putRoutine = &SpoolPutRoutine;
  // The spool port draws nowhere: its pixel map has no pixels, so only the
  // recording sees what is drawn into it.
  tb::PixMapHandle map = tb::NewPixMap();
  if (auto* pm = tb::DerefAs<tb::PixMap>(map)) pm->bounds = frame;
  tb::OpenCPort(&s.port, map);
  tb::DisposePixMap(map);
  tb::SetPort(&s.port);
  tb::ClipRect(&frame);
  if (port) *port = &s.port;
  s.savedProcs = s.port.grafProcs;
  s.picture = tb::kNoHandle;

  // The file must be open and both headers queued before recording starts, because opening the
  // picture already sends bytes, which have to land behind them.
  std::int16_t result = CreateSpoolFile(s, spec);
  if (result == 0) {
    s.createdFile = true;
    result = tb::FSpOpenDF(tb::ToFSSpec(s.spec), tb::fsWrPerm, &s.fileRef);
    if (result == 0) {
      s.status = 0;
      static const std::uint8_t kZeros[tb::kPictFileHeaderSize] = {};
      SpoolPutRoutine(kZeros, tb::kPictFileHeaderSize);
      // The size is 0 for now; EndPictureSpool overwrites this header when the real one is known.
      // The 512 + 10 = 522 bytes queued here precede `recording`, so they are not added to the
      // picture's size.
      tb::Picture header{0, frame};
      std::uint8_t bytes[tb::kPictHeaderSize];
      std::memcpy(bytes, &header, sizeof bytes);
      tb::FlipPictureHeader(bytes);
      SpoolPutRoutine(bytes, tb::kPictHeaderSize);
      result = s.status;
    } else {
      s.fileRef = -1;
    }
  }
  if (result == 0 && s.status == 0) {
    tb::SetStdCProcs(&s.procs);
    s.procs.putPicProc = s.putRoutine;
    // The port must carry the replaced routine before the picture is opened, or the first opcodes
    // would miss the file.
    s.port.grafProcs = &s.procs;
    s.recording = true;
    s.pendingBytes = 0;
    tb::PicHandle picture = header ? tb::OpenCPicture(header) : tb::OpenPicture(&frame);
    s.picture = picture;
    // Adds what arrived while the handle was still unknown; from here on the put routine adds to
    // the size word directly.
    if (picture) AddToSizeWord(picture, s.pendingBytes);
    // A missing picture reports QuickDraw's error if there is one, else the general code. With a
    // picture, a write error already noted is kept.
    s.status = picture ? s.status : tb::QDError() ? tb::QDError() : kPictureNotRecorded;
    result = s.status;
  }
  tb::SetPort(s.savedPort);
  if (result != 0) {
    // A spool that could not begin leaves no file behind; its error is the
    // answer.
    s.status = s.createdFile ? 1 : result;
    EndPictureSpool();
    // The port lived inside the record just freed, so the caller must not keep its address.
    if (port) *port = nullptr;
  }
  return result;
}
}  // namespace

// The answer is that of closing the file or, when abandoned, of deleting it. The port handed out
// at the start is gone afterwards, and the port that was current at the start is current again.
std::int16_t EndPictureSpool() {
  if (!gSpool) return kSpoolNotBegun;
  PictureSpoolRecord& s = *gSpool;
  std::int16_t result = 0;
  if (s.fileRef != -1) {
    if (s.picture && s.port.picSave) {
      // ClosePicture acts on the current port, and the caller may have switched to another. Its
      // closing bytes still pass through the put routine, so the flush has to come after it.
      tb::SetPort(&s.port);
      tb::ClosePicture();
    }
    FlushSpool(s);
    if (tb::SetFPos(s.fileRef, tb::fsFromStart, tb::kPictFileHeaderSize) == 0 && s.status != 1 &&
        s.picture) {
      std::uint8_t bytes[tb::kPictHeaderSize];
      // The handle's header now holds the accumulated size; it goes to offset 512, over the
      // provisional one, in file byte order.
      std::memcpy(bytes, tb::Deref(s.picture), sizeof bytes);
      tb::FlipPictureHeader(bytes);
      std::int32_t count = tb::kPictHeaderSize;
      const tb::OSErr err = tb::FSWrite(s.fileRef, &count, bytes);
      if (s.status == 0) s.status = err;
    }
    result = tb::FSClose(s.fileRef);
    s.fileRef = -1;
    // Deleting waits until the file has been closed.
    if (s.status == 1) result = tb::FSpDelete(tb::ToFSSpec(s.spec));
  } else {
    if (s.picture && s.port.picSave) {
      tb::SetPort(&s.port);
      tb::ClosePicture();
    }
    // A file made but never opened goes too when the spool is abandoned.
    if (s.status == 1 && s.createdFile) result = tb::FSpDelete(tb::ToFSSpec(s.spec));
  }
  // The replacement table lies in the record, so the port lets go of it before the record is
  // freed.
  s.port.grafProcs = s.savedProcs;
  s.putRoutine = nullptr;
  if (s.picture) tb::KillPicture(s.picture);
  s.picture = tb::kNoHandle;
  if (s.savedPort) tb::SetPort(s.savedPort);
  tb::CloseCPort(&s.port);
  FreeSpool();
  return result;
}

// Answers 0 also when no spool is active, so 0 alone does not prove that one is running.
std::int16_t PictureSpoolMode() { return gSpool ? gSpool->status : 0; }

// Just marks the spool: later bytes are no longer stored, and the file goes when EndPictureSpool
// runs.
void AbandonPictureSpool() {
  if (gSpool) gSpool->status = 1;
}

void MakeExtendedPictureHeader(tb::OpenCPicParams* header, const tb::Rect& rect, std::int32_t hDpi,
                               std::int32_t vDpi) {
  header->srcRect = rect;
  // Resolutions are 16.16 fixed point: 72 becomes 0x00480000. Shifting as unsigned keeps a
  // negative value well defined.
  header->hRes = static_cast<tb::Fixed>(static_cast<std::uint32_t>(hDpi) << 16);
  header->vRes = static_cast<tb::Fixed>(static_cast<std::uint32_t>(vDpi) << 16);
  header->version = -2;
  header->reserved1 = 0;
  header->reserved2 = 0;
}

namespace {
// The result is sign-extended, so the bytes FF FE give -2; the version test and negative frame
// coordinates depend on this.
std::int32_t BigEndian16(const std::uint8_t* p) {
  return static_cast<std::int16_t>((p[0] << 8) | p[1]);
}
std::int32_t BigEndian32(const std::uint8_t* p) {
  return static_cast<std::int32_t>((std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                                   (std::uint32_t(p[2]) << 8) | p[3]);
}
}  // namespace

// Starts from the picture's own frame at 72 dpi and replaces these values when an extended version
// 2 header is found: version opcode at byte 10, -2 at byte 16, resolutions at 20 and 24, source
// rectangle from 28 to 35.
void ReadPictureHeader(tb::PicHandle picture, tb::OpenCPicParams* header) {
  MakeExtendedPictureHeader(header, tb::GetPictureFrame(picture), 72, 72);
  if (!tb::IsValidHandle(picture)) return;
  const tb::Size size = tb::GetHandleSize(picture);
  const std::uint8_t* p = tb::Deref(picture);
  // Each field is read only when the picture holds it; a short picture keeps
  // the defaults.
  if (size < 12 || BigEndian16(p + 10) != 0x0011) return;
  if (size < 18 || BigEndian16(p + 16) != -2) return;
  // The rectangle's last byte is number 35, so 36 bytes are needed; the fields are taken together
  // or not at all.
  if (size < 36) return;
  header->hRes = BigEndian32(p + 20);
  header->vRes = BigEndian32(p + 24);
  header->srcRect = tb::Rect{static_cast<std::int16_t>(BigEndian16(p + 28)),
                             static_cast<std::int16_t>(BigEndian16(p + 30)),
                             static_cast<std::int16_t>(BigEndian16(p + 32)),
                             static_cast<std::int16_t>(BigEndian16(p + 34))};
}

// Loads everything behind the 512-byte file header, unconverted, into a block the caller then
// owns. On any error `*block` stays null. Once open, the file is closed on success and failure
// alike.
std::int16_t ReadPictureFileBody(const FileSpecRecord& spec, tb::Handle* block) {
  *block = tb::kNoHandle;
  std::int16_t ref = -1;
  if (tb::OSErr err = tb::FSpOpenDF(tb::ToFSSpec(spec), tb::fsRdPerm, &ref); err != 0) return err;
  std::int32_t length = 0;
  tb::OSErr err = tb::GetEOF(ref, &length);
  if (err == 0) {
    // A file of 300 bytes gives -212 and ends as an end-of-file error, while one of exactly 512
    // gives 0 and passes this test.
    length -= tb::kPictFileHeaderSize;
    // A file without a whole header holds no picture: nothing is allocated.
    if (length < 0) err = tb::kEofErr;
  }
  if (err == 0) err = tb::SetFPos(ref, tb::fsFromStart, tb::kPictFileHeaderSize);
  tb::Handle h;
  if (err == 0) err = TryAllocTempBlock(&h, length);
  if (err == 0) {
    std::int32_t count = length;
    err = tb::FSRead(ref, &count, tb::Deref(h));
    if (err != 0) FreeBlock(h);
  }
  tb::FSClose(ref);
  if (err == 0) *block = h;
  return err;
}

std::int16_t OpenPictureChecked(tb::PicHandle* picture, const tb::Rect& frame) {
  *picture = tb::OpenPicture(&frame);
  // Clipping after the picture is opened makes the clip part of the recording.
  tb::ClipRect(&frame);
  return *picture ? 0 : kPictureNotRecorded;
}

// A QuickDraw error takes precedence; without one, a frame with no height or width counts as not
// recorded.
std::int16_t PictureErrorChecked(tb::PicHandle picture) {
  const std::int16_t err = tb::QDError();
  if (err != 0) return err;
  const tb::Rect frame = tb::GetPictureFrame(picture);
  return (frame.bottom <= frame.top || frame.right <= frame.left) ? kPictureNotRecorded : 0;
}

// The check comes after closing, so that errors raised by the closing itself are seen too.
std::int16_t ClosePictureChecked(tb::PicHandle picture) {
  tb::ClosePicture();
  return PictureErrorChecked(picture);
}
