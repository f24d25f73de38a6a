#include "views_test_support.h"

namespace views_test {
ORB_FW_DEFINE_CLASS(TLoggingTool, TTool)
}  // namespace views_test
