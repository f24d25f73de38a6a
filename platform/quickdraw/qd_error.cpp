/*
 * Keeps the layer's last error code, overwritten by each SetQDError call.
 */
#include "platform/quickdraw/qd_types.h"

namespace tb {
namespace {
std::int16_t gQDError = 0;
}

std::int16_t QDError() { return gQDError; }
void SetQDError(std::int16_t err) { gQDError = err; }

}  // namespace tb
