/*
 * Checks a record's size against the current stream context before any byte is moved, so that a
 * damaged length fails under the record's name. Reading and skipping both pass CheckRoom first and
 * then let StreamReadBytes move the position.
 */
#include "core/record_reading.h"

#include <algorithm>
#include <string>

#include "core/stream_stack.h"
#include "platform/failures/error_codes.h"
#include "platform/failures/failures.h"

std::int32_t StreamBytesLeft() {
  const StreamContext& context = StreamCurrentContext();
  if (!context.buffer) return -1;
  return std::max(0, context.length - context.position);
}

void RaiseDamagedRecord(std::string_view record, std::string_view what) {
  tb::Failure(tb::kStreamPastEnd, 0, "damaged " + std::string(record) + ": " + std::string(what));
}

namespace {

void CheckRoom(std::int32_t count, std::string_view record) {
  if (count < 0) RaiseDamagedRecord(record, "negative length");
  const std::int32_t left = StreamBytesLeft();
  // A count of -1 left means unknown, not empty, so an unbuffered context passes here and is left
  // to the checks in StreamReadBytes.
  if (left >= 0 && count > left) RaiseDamagedRecord(record, "cut short");
}

}  // namespace

void StreamReadRecordBytes(std::int16_t file, std::int32_t count, void* destination,
                           std::string_view record) {
  CheckRoom(count, record);
  StreamReadBytes(file, count, destination);
}

void StreamSkipRecordBytes(std::int16_t file, std::int32_t count, std::string_view record) {
  CheckRoom(count, record);
  unsigned char scratch[512];
  while (count > 0) {
    // Skipping 1200 bytes takes reads of 512, 512 and 176.
    std::int32_t n = std::min<std::int32_t>(count, sizeof scratch);
    StreamReadBytes(file, n, scratch);
    count -= n;
  }
}
