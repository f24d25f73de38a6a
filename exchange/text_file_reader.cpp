// The text reader of the drawing import: chunked reading of the open file,
// lines, words and keyword lookup.
#include "exchange/text_file_reader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

#include "core/layout.h"
#include "core/progress.h"
#include "document/main_document.h"
#include "platform/failures/failures.h"
#include "platform/files/file_io.h"
#include "platform/framework/file.h"
#include "platform/resources/resource_manager.h"
#include "platform/resources/resource_strings.h"

ORB_FW_DEFINE_CLASS(TReadTextFile, fw::TObject)

namespace {

constexpr std::int32_t kChunkSize = 1024;
constexpr std::int32_t kLineGrowth = 1024;
constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr char kTab = '\t';

// Upper case as the C locale has it, the ASCII letters alone, whatever
// locale the process runs in.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

void CheckFile(tb::OSErr err) {
  if (err != tb::kNoErr) tb::Failure(err);
}

}  // namespace

TReadTextFile::~TReadTextFile() {
  if (document_ && savedSpace_ >= 1 && savedSpace_ <= 6 && document_->layout &&
      document_->layout->currentSpace != savedSpace_)
    document_->ActivateSpace(savedSpace_);
  if (progressBegun_) ProgressEnd(true);
}

void TReadTextFile::InitForDocument(TMainDocument* document, std::int16_t fileRef) {
  fileRef_ = fileRef;
  frameworkFile_ = nullptr;
  text_ = {};
  std::int32_t length = 0;
  CheckFile(tb::GetEOF(fileRef, &length));
  fileLength_ = length;
  filePosition_ = 0;
  StartReading(document);
}

void TReadTextFile::InitForDocumentFile(TMainDocument* document, const fw::TFile& file) {
  fileRef_ = 0;
  frameworkFile_ = &file;
  text_ = {};
  fileLength_ = file.GetDataLength();
  filePosition_ = 0;
  StartReading(document);
}

void TReadTextFile::InitForDocumentText(TMainDocument* document, std::span<const char> text) {
  fileRef_ = 0;
  frameworkFile_ = nullptr;
  // The reader counts in 32 bits, as it does for files.
  text_ = text.first(std::min<std::size_t>(text.size(), std::numeric_limits<std::int32_t>::max()));
  fileLength_ = static_cast<std::int32_t>(text_.size());
  filePosition_ = 0;
  StartReading(document);
}

void TReadTextFile::StartReading(TMainDocument* document) {
  document_ = document;
  savedSpace_ = document && document->layout ? document->layout->currentSpace : 0;
  lineCursor = 0;
  lineLength_ = 0;
  line_.assign(kLineGrowth, 0);
  lineNumber = 0;
  atEnd = 0;
  ProgressBegin(fileLength_, kTextReadProgressMessage, 0);
  progressBegun_ = true;
  ResetBuffer();
  AllocBuffer();
}

void TReadTextFile::ResetBuffer() {
  chunkSize_ = kChunkSize;
  bufferPosition_ = 0;
}

void TReadTextFile::FreeBuffer() {
  buffer_.clear();
  buffer_.shrink_to_fit();
}

void TReadTextFile::AllocBuffer() {
  buffer_.assign(static_cast<std::size_t>(chunkSize_), 0);
  RefillBuffer();
}

void TReadTextFile::RefillBuffer() {
  const std::int32_t remaining = std::max<std::int32_t>(0, fileLength_ - filePosition_);
  if (remaining < chunkSize_) {
    chunkSize_ = remaining;
    buffer_.resize(static_cast<std::size_t>(chunkSize_));
  }
  if (chunkSize_ > 0) {
    // A progress display that cannot be shown is no reason to stop reading.
    tb::CatchFailure([&] { ProgressAdvance(chunkSize_); });
    if (frameworkFile_) {
      frameworkFile_->ReadData(filePosition_, buffer_.data(), chunkSize_);
    } else if (!text_.empty()) {
      std::memcpy(buffer_.data(), text_.data() + filePosition_,
                  static_cast<std::size_t>(chunkSize_));
    } else {
      std::int32_t count = chunkSize_;
      CheckFile(tb::SetFPos(fileRef_, tb::fsFromStart, filePosition_));
      CheckFile(tb::FSRead(fileRef_, &count, buffer_.data()));
    }
    filePosition_ += chunkSize_;
  }
  bufferPosition_ = 0;
}

bool TReadTextFile::GetChar(char& c) {
  if (bufferPosition_ >= chunkSize_) {
    if (chunkSize_ <= 0) return false;
    RefillBuffer();
    if (chunkSize_ <= 0) return false;
  }
  c = buffer_[static_cast<std::size_t>(bufferPosition_++)];
  return true;
}

bool TReadTextFile::GetLine() {
  std::size_t capacity = line_.size();
  lineLength_ = 0;
  ++lineNumber;
  bool ended = false;
  bool first = true;
  char c = 0;
  do {
    if (lineLength_ >= kMaxTextLineLength) tb::Failure(kTextLineTooLong);
    if (static_cast<std::size_t>(lineLength_) >= capacity) {
      capacity += kLineGrowth;
      line_.resize(capacity);
    }
    if (!GetChar(c)) {
      c = kCR;
      ended = true;
    } else if (c == kLF) {
      // The line feed of a CR LF pair belongs to the line before and is
      // passed over; any other line feed ends the line as a carriage return.
      if (first && endedWithCR_) {
        first = false;
        continue;
      }
      c = kLF;
    }
    first = false;
    line_[static_cast<std::size_t>(lineLength_++)] = c == kLF ? kCR : c;
    if (c == kLF)
      c = kCR, endedWithCR_ = false;
    else if (c == kCR)
      endedWithCR_ = !ended;
  } while (c != kCR);
  lineCursor = 0;
  if (ended) atEnd = 1;
  return !ended;
}

bool TReadTextFile::GetWord(std::string& word) {
  word.clear();
  while (lineCursor < lineLength_) {
    const char c = line_[static_cast<std::size_t>(lineCursor++)];
    if (c == kTab || c == kCR) break;
    if (word.size() < kMaxTextWordLength) word.push_back(c);
  }
  return !word.empty();
}

std::int16_t TReadTextFile::SkipTabs() {
  std::int16_t n = 0;
  while (lineCursor < lineLength_ && line_[static_cast<std::size_t>(lineCursor)] == kTab) {
    ++lineCursor;
    ++n;
  }
  return n;
}

std::string TReadTextFile::LineText() const {
  std::int32_t n = lineLength_;
  if (n > 0 && line_[static_cast<std::size_t>(n - 1)] == kCR) --n;
  return std::string(line_.data(), static_cast<std::size_t>(std::max(0, n)));
}

std::int16_t TReadTextFile::FindInList(std::int16_t list, const std::string& word) {
  auto found = lists_.find(list);
  if (found == lists_.end()) {
    // The keywords are the program's own: its resource file is searched.
    tb::ResFileScope keep;
    const tb::Handle any = tb::GetResource(tb::kStrListType, list);
    if (!any) tb::Failure(tb::kMemFullErr);
    tb::UseResFile(tb::HomeResFile(any));
    // Each word names its first item.
    std::unordered_map<std::string, std::int16_t> items;
    const std::int16_t count = tb::CountIndStrings(list);
    for (std::int16_t i = 1; i <= count; ++i) {
      tb::Str255 text;
      tb::GetIndString(text, list, i);
      const std::string item = Upper(text.Str());
      if (!item.empty()) items.emplace(item, i);
    }
    found = lists_.emplace(list, std::move(items)).first;
  }
  if (word.empty()) return 0;
  key_.assign(word);
  for (char& c : key_)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const auto at = found->second.find(key_);
  return at == found->second.end() ? 0 : at->second;
}
