#include "platform/framework/file_stream.h"

namespace fw {

ORB_FW_DEFINE_CLASS(TFileStream, TStream)

void TFileStream::IFileStream(TFile* file) {
  if (!file || !file->IsOpen()) tb::Failure(tb::kFnOpnErr, 0, "file stream over a closed file");
  file_ = file;
  position_ = 0;
}

TFile* TFileStream::CheckedFile() const {
  if (!file_) tb::Failure(tb::kFnOpnErr, 0, "file stream without a file");
  return file_;
}

std::int32_t TFileStream::GetSize() const { return CheckedFile()->GetDataLength(); }

void TFileStream::SetSize(std::int32_t size) {
  CheckedFile()->SetDataLength(size);
  if (position_ > size) position_ = size;
}

void TFileStream::SetPosition(std::int32_t position) {
  if (position < 0 || position > GetSize()) tb::Failure(tb::kPosErr);
  position_ = position;
}

void TFileStream::ReadBytes(void* buffer, std::int32_t count) {
  CheckAvailable(count);
  if (count == 0) return;
  CheckedFile()->ReadData(position_, buffer, count);
  position_ += count;
}

void TFileStream::WriteBytes(const void* buffer, std::int32_t count) {
  if (count < 0) tb::Failure(tb::kParamErr, 0, "negative byte count");
  if (count == 0) return;
  CheckedFile()->WriteData(position_, buffer, count);
  position_ += count;
}

}  // namespace fw
