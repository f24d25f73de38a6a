// Every test program finds the built resource files on its own, so a test
// binary runs the same from CTest and when started by hand from any folder.

#include <cstdlib>

namespace {

const bool kResourceFolderSet = [] {
  // An explicit setting wins; without one the build's resource folder serves.
  setenv("ORB_RESOURCE_DIR", ORB_BUILD_DIR "/resources", 0);
  return true;
}();

}  // namespace
