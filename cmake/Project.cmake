# Helpers every folder's CMakeLists.txt uses, so libraries and tests are declared the same way.

find_package(PkgConfig REQUIRED)

function(tpc_apply_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor
    -Wno-missing-field-initializers $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>
    # gcc spares a .cpp file's own anonymous-namespace types from this warning, but in a unity build
    # that file is an included one, so every class holding such a type would be flagged.
    $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>
    $<$<CXX_COMPILER_ID:Clang>:-Wshadow-uncaptured-local>
    $<$<CXX_COMPILER_ID:Clang>:-Wthread-safety>)
  if(TPC_WARNINGS_AS_ERRORS)
    # gcc 12 reads libstdc++'s own inlined copies in `"text" + std::string(...)` as overflows wherever
    # its inlining differs, as it does with precompiled headers: those two stay warnings, shown but
    # not fatal.
    target_compile_options(${target} PRIVATE -Werror
      $<$<CXX_COMPILER_ID:GNU>:-Wno-error=array-bounds> $<$<CXX_COMPILER_ID:GNU>:-Wno-error=stringop-overflow>)
  endif()
endfunction()

# Headers most files include, parsed once per target instead of once per file: parsing them was most
# of a small file's compile time. The project's own among them are foundation's, which every library may
# use, so the precompiled header hides no missing dependency. A small target would spend more on it than
# it saves: one of three files or fewer, or, in a unity build, where each batch of eight files parses
# the headers only once anyway, one of two batches or fewer. -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON
# builds without, which shows a file that forgets an include.
set(TPC_PRECOMPILED_HEADERS
  <algorithm> <cstdint> <functional> <map> <memory> <optional> <string> <string_view> <vector>)
set(TPC_PRECOMPILED_FOUNDATION_HEADERS
  [["platform/foundation/Error.h"]] [["platform/foundation/ErrorOr.h"]] [["platform/foundation/Geometry.h"]]
  [["platform/foundation/URL.h"]] [["platform/foundation/Value.h"]] [["platform/foundation/WeakPtr.h"]])
set(TPC_TEST_PRECOMPILED_HEADERS <gtest/gtest.h>)

# tpc_precompile_headers(TARGET SOURCES [HEADER...])
# CMake marks a precompiled header as a system header, which silences warnings in whatever it includes,
# so foundation's own targets leave its headers out: compiled there as ours, their warnings still show.
function(tpc_precompile_headers target sources)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  set(smallest 4)
  if(CMAKE_UNITY_BUILD)
    set(smallest 17)
  endif()
  if(count LESS smallest)
    return()
  endif()
  set(headers ${TPC_PRECOMPILED_HEADERS})
  if(NOT CMAKE_CURRENT_SOURCE_DIR STREQUAL "${PROJECT_SOURCE_DIR}/platform/foundation")
    list(APPEND headers ${TPC_PRECOMPILED_FOUNDATION_HEADERS})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers} ${ARGN})
endfunction()

# Every dependency named to tpc_add_* must be a target by the end of configuration: a plain name that
# is not one would reach the linker as "-lname", so a missing library would surface late or not at all.
# Names with "::" need no record: CMake refuses those itself when no such target exists.
function(tpc_expect_targets user)
  foreach(dependency IN LISTS ARGN)
    if(NOT dependency MATCHES "::")
      set_property(GLOBAL APPEND PROPERTY TPC_EXPECTED_TARGET_USERS "${dependency} (used by ${user})")
    endif()
  endforeach()
endfunction()

# Called once, after every folder is added.
function(tpc_check_expected_targets)
  get_property(users GLOBAL PROPERTY TPC_EXPECTED_TARGET_USERS)
  set(missing "")
  foreach(entry IN LISTS users)
    string(REGEX REPLACE " \\(used by .*$" "" dependency "${entry}")
    if(NOT TARGET ${dependency})
      list(APPEND missing "${entry}")
    endif()
  endforeach()
  if(missing)
    list(JOIN missing "\n  " text)
    message(FATAL_ERROR "Missing dependencies:\n  ${text}")
  endif()
endfunction()

# tpc_add_library(NAME SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# One static library per folder; the repository root is on the include path, so headers are
# included as "platform/foundation/Value.h".
function(tpc_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "tpc_add_library(${name}) names no sources")
  endif()
  tpc_expect_targets(${name} ${ARG_PUBLIC_DEPS} ${ARG_PRIVATE_DEPS})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  tpc_apply_warnings(${name})
  tpc_precompile_headers(${name} "${ARG_SOURCES}")
  set_property(GLOBAL APPEND PROPERTY TPC_LIBRARIES ${name})
endfunction()

# tpc_add_module(NAME SOURCE LIBRARY OWNER): one of our shared modules (platform/foundation/SharedModule.h),
# the one place LIBRARY is linked, put in the modules' folder and built before OWNER, the library that
# loads it. Only the module's entry point is exported.
function(tpc_add_module name source library owner)
  add_library(${name} MODULE ${source})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${library})
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${TPC_MODULE_DIR}
    CXX_VISIBILITY_PRESET hidden)
  tpc_apply_warnings(${name})
  add_dependencies(${owner} ${name})
endfunction()

# tpc_add_test_support(NAME SOURCES ... [DEPS ...])
# A folder's test doubles and test helpers (recording outputs, loopback servers, run-loop helpers), as
# a library of their own that tests and tools link. Production libraries and the app never may:
# tpc_check_no_test_support() makes that a configure error.
# Headers alone make an interface library.
function(tpc_add_test_support name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(compiled ${ARG_SOURCES})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  if(compiled)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    tpc_apply_warnings(${name})
  else()
    add_library(${name} INTERFACE ${ARG_SOURCES})
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  set_target_properties(${name} PROPERTIES TPC_TEST_SUPPORT TRUE)
endfunction()

# tpc_own_target(ITEM OUT): the target of ours a link item names (an alias followed, a private
# dependency's $<LINK_ONLY:name> unwrapped), or empty for an imported target or a plain library name.
function(tpc_own_target item out)
  string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
  set(${out} "" PARENT_SCOPE)
  if(NOT TARGET ${item})
    return()
  endif()
  get_target_property(aliased ${item} ALIASED_TARGET)
  if(aliased)
    set(item ${aliased})
  endif()
  get_target_property(imported ${item} IMPORTED)
  if(NOT imported)
    set(${out} ${item} PARENT_SCOPE)
  endif()
endfunction()

# Fails the configuration when a target reaches a test-support library through its links.
function(tpc_check_target_links_no_test_support origin item)
  tpc_own_target(${item} target)
  get_property(clean GLOBAL PROPERTY TPC_LINKS_NO_TEST_SUPPORT)
  if(NOT target OR target IN_LIST clean)
    return()
  endif()
  get_target_property(testSupport ${target} TPC_TEST_SUPPORT)
  if(testSupport)
    message(FATAL_ERROR "${origin} links the test-support library ${target}; only tests and tools may")
  endif()
  get_target_property(dependencies ${target} LINK_LIBRARIES)
  foreach(dependency IN LISTS dependencies)
    tpc_check_target_links_no_test_support(${origin} ${dependency})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY TPC_LINKS_NO_TEST_SUPPORT ${target})
endfunction()

# tpc_check_no_test_support(TARGET...): every production library (tools aside) and the given targets.
function(tpc_check_no_test_support)
  get_property(libraries GLOBAL PROPERTY TPC_LIBRARIES)
  list(FILTER libraries EXCLUDE REGEX "^tools_")
  foreach(target IN LISTS libraries ARGN)
    tpc_check_target_links_no_test_support(${target} ${target})
  endforeach()
endfunction()

# tpc_add_tests(NAME SOURCES ... DEPS ... [LABELS ...])
# One gtest executable per folder, registered with CTest one case at a time. Tests labelled "display"
# run under the shared Xvfb that ./test starts. The tests of the dispatch queues, the run loop and the
# SDK are also labelled "threads" and built by the target "thread_tests", the set ./test --tsan runs
# under the thread sanitizer.
#
# Tests reach only loopback servers, so GLib's dummy proxy resolver stands in for the system's: the
# system's resolver runs threads of its own whose races would drown a thread-sanitizer report.
if(TPC_BUILD_TESTS)
  add_custom_target(thread_tests)
endif()
set(TPC_TEST_ENVIRONMENT "GIO_USE_PROXY_RESOLVER=dummy")

# The executable both kinds of test program build: gtest and gmock linked, the web-engine modules on
# its run path. Does nothing when the build has no tests.
function(tpc_add_test_executable name sources dependencies)
  if(NOT sources)
    message(FATAL_ERROR "${name} names no sources")
  endif()
  if(NOT TPC_BUILD_TESTS)
    return()
  endif()
  tpc_expect_targets(${name} ${dependencies})
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${dependencies} GTest::gtest GTest::gmock GTest::gtest_main)
  tpc_apply_warnings(${name})
  tpc_precompile_headers(${name} "${sources}" ${TPC_TEST_PRECOMPILED_HEADERS})
  set_property(TARGET ${name} APPEND PROPERTY BUILD_RPATH "${TPC_MODULE_DIR}")
endfunction()

function(tpc_add_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  tpc_add_test_executable(${name} "${ARG_SOURCES}" "${ARG_DEPS}")
  if(NOT TPC_BUILD_TESTS)
    return()
  endif()
  set(labels ${ARG_LABELS})
  if(name MATCHES "^(platform_dispatch|platform_runloop|ads_[a-z]+)_tests$")
    list(APPEND labels threads)
    add_dependencies(thread_tests ${name})
  endif()
  set(properties PROPERTIES ENVIRONMENT "${TPC_TEST_ENVIRONMENT}")
  if(labels)
    list(APPEND properties LABELS "${labels}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${properties}
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
endfunction()

# tpc_add_display_tests(NAME SOURCES ... DEPS ...)
# A program of tests on WebKitGTK, labelled "display", under an X server of its own (scripts/own-display):
# its cases send real input and read the screen back, which another program's window would take or
# cover. Every case starts web processes, which take a second or two, so the whole program is one CTest
# entry rather than one per case, with a timeout that catches a hang, not a busy machine (the longest
# take two minutes there).
function(tpc_add_display_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  tpc_add_test_executable(${name} "${ARG_SOURCES}" "${ARG_DEPS}")
  if(NOT TPC_BUILD_TESTS)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/scripts/own-display $<TARGET_FILE:${name}>
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES LABELS display TIMEOUT 300 ENVIRONMENT "${TPC_TEST_ENVIRONMENT}")
endfunction()

# tpc_export_sdk_symbols(TARGET): the executable names the SDK's own functions (namespace ads) in its
# dynamic symbol table, so the crash reporter can tell the SDK's frames by their symbols. GModule's
# link flags happen to export every symbol today; this says what the crash reporter needs.
function(tpc_export_sdk_symbols target)
  target_link_options(${target} PRIVATE "LINKER:--export-dynamic-symbol=_ZN3ads*"
    "LINKER:--export-dynamic-symbol=_ZNK3ads*")
endfunction()

# tpc_pkg_import(TARGET MODULE...) wraps pkg-config modules as an imported target.
function(tpc_pkg_import target)
  if(TARGET PkgConfig::${target})
    return()
  endif()
  pkg_check_modules(${target} REQUIRED IMPORTED_TARGET GLOBAL ${ARGN})
endfunction()

# tpc_add_benchmark(NAME SOURCES ... DEPS ...): a benchmark program under bench/, built in the
# release preset. Performance is measured here, never asserted in a test.
function(tpc_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  tpc_expect_targets(${name} ${ARG_DEPS})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  tpc_apply_warnings(${name})
endfunction()
