/*
 * Keeps one last result per manager; a value stays, even after being read, until the next Set
 * call.
 */
#include "platform/failures/last_errors.h"

namespace tb {

namespace {
std::int16_t gMemError = 0;
std::int16_t gResError = 0;
}  // namespace

std::int16_t MemError() { return gMemError; }
void SetMemError(std::int16_t code) { gMemError = code; }
std::int16_t ResError() { return gResError; }
void SetResError(std::int16_t code) { gResError = code; }

}  // namespace tb
