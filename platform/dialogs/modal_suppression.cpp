#include "platform/dialogs/modal_suppression.h"

#include "platform/windows/window_manager.h"

namespace tb {
namespace {

struct Hooks {
  std::function<void()> begin;
  std::function<void()> end;
  int depth = 0;
};

Hooks& H() {
  static Hooks hooks;
  return hooks;
}

}  // namespace

void SetModalSuppressionHooks(std::function<void()> begin, std::function<void()> end) {
  H().begin = std::move(begin);
  H().end = std::move(end);
}

int ModalSuppressionDepth() { return H().depth; }

ModalSuppressionScope::ModalSuppressionScope() {
  if (H().begin) H().begin();
  ++H().depth;
  if (IsWindowManagerReady()) floatingWasEnabled_ = SetFloatingLayerEnabled(false);
}

ModalSuppressionScope::~ModalSuppressionScope() {
  if (IsWindowManagerReady()) SetFloatingLayerEnabled(floatingWasEnabled_);
  --H().depth;
  if (H().end) H().end();
}

}  // namespace tb
