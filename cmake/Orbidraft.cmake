# Shared build settings and the helpers every folder uses.

if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|aarch64|arm64")
  message(WARNING "Orbidraft is built and tested on 64-bit little-endian hosts only")
endif()

add_library(orb_options INTERFACE)
target_include_directories(orb_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(orb_options INTERFACE -Wall -Wextra -ffp-contract=off)
if(ORB_SANITIZE)
  # -O1 keeps the sanitized tests several times faster than -O0; line tables
  # (-g1) are all the sanitizers' stack traces need, and they keep objects and
  # links small.
  # Targets with ORB_QUICK_COMPILE set (tests, benchmarks: see orb_quick_compile)
  # get -O0 instead.
  target_compile_options(orb_options INTERFACE -fsanitize=address,undefined
                         -fno-sanitize-recover=undefined -fno-omit-frame-pointer
                         $<$<CONFIG:Debug>:$<IF:$<BOOL:$<TARGET_PROPERTY:ORB_QUICK_COMPILE>>,-O0,-O1> -g1>)
  target_link_options(orb_options INTERFACE -fsanitize=address,undefined)
endif()

# mold links the large test executables in a fraction of the time of the
# default linker; the build falls back to the default where it is missing.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=mold" ORB_HAVE_MOLD)
if(ORB_HAVE_MOLD)
  target_link_options(orb_options INTERFACE -fuse-ld=mold)
endif()

# A build that only checks what a compiler accepts (scripts/test's clang
# build of the fuzz targets) parses the standard library's headers once, in
# a precompiled header that every library's files start from: they are half
# of what such a file costs. Not for other builds: a file that misses an
# include would pass.
option(ORB_PRECOMPILE_STD "Precompile the standard headers once for all libraries (check builds)" OFF)
if(ORB_PRECOMPILE_STD)
  add_library(orb_std_headers STATIC ${CMAKE_CURRENT_LIST_DIR}/std_headers.cpp)
  target_link_libraries(orb_std_headers PRIVATE orb_options)
  target_precompile_headers(orb_std_headers PRIVATE
    <algorithm> <array> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <functional>
    <map> <memory> <optional> <set> <span> <string> <string_view> <unordered_map>
    <unordered_set> <utility> <variant> <vector>)
endif()

# Adds every immediate child folder of `parent` that has a CMakeLists.txt.
function(orb_add_subdirectories parent)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/${parent}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# orb_library(<name> [DEPS libs...] [SOURCES extra...])
# A static library made of every .cpp file in the calling folder.
function(orb_library name)
  cmake_parse_arguments(A "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources} ${A_SOURCES})
  target_link_libraries(${name} PUBLIC orb_options ${A_DEPS})
  if(ORB_PRECOMPILE_STD)
    target_precompile_headers(${name} REUSE_FROM orb_std_headers)
  endif()
  if(name MATCHES "^orb_platform_")
    set_property(GLOBAL APPEND PROPERTY ORB_PLATFORM_LIBRARIES ${name})
  endif()
endfunction()

# Sanitized builds compile the library code at -O1 so the tests run fast, but
# the test and benchmark targets themselves at -O0: they are straight-line
# checks that spend their time in the libraries, and their optimisation was
# the largest part of a cold build. A target property rather than a source
# one, so the sources can still be combined into unity batches.
function(orb_quick_compile target)
  set_property(TARGET ${target} PROPERTY ORB_QUICK_COMPILE ON)
endfunction()

# orb_unity(<target> <batch size>)
# With ORB_UNITY on, compiles the target's sources in batches of up to
# <batch size> files, each batch one compiler run: the headers every file
# includes (GoogleTest, the toolbox layer, the document model) are parsed
# once a batch instead of once a file. Helpers with internal linkage must
# therefore have names that are unique within their target.
function(orb_unity target batch)
  if(ORB_UNITY AND batch GREATER 1)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                          UNITY_BUILD_BATCH_SIZE ${batch})
    # GCC warns of a test class whose fixture lives in an anonymous namespace
    # when the file is included rather than compiled itself, as every file
    # of a batch is: the same code draws no warning built file by file.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# orb_test(<name> [DEPS libs...] [SOURCES extra...])
# A GoogleTest executable made of every .cpp file in the calling folder,
# registered with CTest test by test; with ORB_TEST_SHARDS set to N > 0 it is
# registered as N tests instead ("name/1" ... "name/N"), each running one
# GoogleTest shard of the whole executable. A process per test costs the
# sanitizers' start and leak scan every time, most of a test run on few cores.
function(orb_test name)
  cmake_parse_arguments(A "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources} ${A_SOURCES}
    ${PROJECT_SOURCE_DIR}/tests/common/resource_folder.cpp)
  target_link_libraries(${name} PRIVATE orb_options ${A_DEPS} GTest::gtest_main GTest::gmock)
  orb_quick_compile(${name})
  orb_unity(${name} ${ORB_UNITY_TEST_BATCH})
  target_compile_definitions(${name} PRIVATE
    ORB_TEST_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    ORB_BUILD_DIR="${PROJECT_BINARY_DIR}")
  if(ORB_TEST_SHARDS GREATER 0)
    math(EXPR last "${ORB_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
      math(EXPR number "${shard} + 1")
      add_test(NAME ${name}/${number} COMMAND ${name})
      set_tests_properties(${name}/${number} PROPERTIES TIMEOUT 1800 ENVIRONMENT
        "ORB_RESOURCE_DIR=${PROJECT_BINARY_DIR}/resources;GTEST_TOTAL_SHARDS=${ORB_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "ORB_RESOURCE_DIR=${PROJECT_BINARY_DIR}/resources")
  endif()
endfunction()

# Adds every folder below `dir` (recursively) that has a CMakeLists.txt.
function(orb_add_test_tree dir)
  file(GLOB_RECURSE lists ${dir}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(l ${lists})
    get_filename_component(d ${l} DIRECTORY)
    add_subdirectory(${d})
  endforeach()
endfunction()
