// TFileStream: a stream over the data fork of an open TFile.
#pragma once

#include "platform/framework/file.h"
#include "platform/framework/stream.h"

namespace fw {

class TFileStream : public TStream {
  ORB_FW_DECLARE_CLASS(TFileStream)
 public:
  TFileStream() = default;
  // The file must be open; the stream starts at position 0.
  explicit TFileStream(TFile* file) { IFileStream(file); }
  TFileStream(const TFileStream&) = delete;

  void IFileStream(TFile* file);
  TFile* GetFile() const { return file_; }

  void ReadBytes(void* buffer, std::int32_t count) override;
  void WriteBytes(const void* buffer, std::int32_t count) override;
  std::int32_t GetPosition() const override { return position_; }
  void SetPosition(std::int32_t position) override;
  std::int32_t GetSize() const override;
  void SetSize(std::int32_t size) override;

 private:
  TFile* CheckedFile() const;
  TFile* file_ = nullptr;
  std::int32_t position_ = 0;
};

}  // namespace fw
