# Shared settings and helpers for every module.

set(ZANTH_WARNINGS -Wall -Wextra -Wshadow)
# The ci and dev presets make GCC's warnings errors. Clang (the fuzz build's compiler) warns about other
# things in places, so its warnings stay warnings.
option(ZANTH_WARNINGS_AS_ERRORS "Treat GCC's warnings as errors" OFF)
if(ZANTH_WARNINGS_AS_ERRORS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND ZANTH_WARNINGS -Werror)
endif()
# The global operator new answers null when memory runs out (it never throws): keep the null checks.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fcheck-new)
endif()

if(ZANTH_FUZZ)
  # Every library is instrumented for the fuzzer's coverage; the fuzz targets link the fuzzer itself.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  set(ZANTH_OVERRIDE_NEW OFF CACHE BOOL "" FORCE)
endif()

# A sanitizer build's test programs are large (about a gigabyte each unoptimised under the address
# sanitizer, half of it debug sections and relocations, some 35 GB in all): compressed debug sections,
# and under the address sanitizer line tables only (all its reports need) and executables at a fixed
# address (no relative relocations), keep the build folder to a fraction of that.
set(ZANTH_SANITIZER_SIZE_COMPILE_OPTIONS -gz)
set(ZANTH_SANITIZER_SIZE_LINK_OPTIONS -gz)

if(ZANTH_SANITIZE)
  # An undefined-behaviour report aborts, so the test that triggers it fails instead of printing and passing.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
                      -g1 ${ZANTH_SANITIZER_SIZE_COMPILE_OPTIONS})
  add_link_options(-fsanitize=address,undefined ${ZANTH_SANITIZER_SIZE_LINK_OPTIONS} -no-pie)
  # The memory manager's own operator new would hide allocations from the sanitizer.
  set(ZANTH_OVERRIDE_NEW OFF CACHE BOOL "" FORCE)
endif()

if(ZANTH_TSAN)
  # Data races and lock-order inversions in the threaded modules (the tsan preset builds and runs those).
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan ${ZANTH_SANITIZER_SIZE_COMPILE_OPTIONS})
  add_link_options(-fsanitize=thread ${ZANTH_SANITIZER_SIZE_LINK_OPTIONS})
  set(ZANTH_OVERRIDE_NEW OFF CACHE BOOL "" FORCE)
endif()

# The sanitizer options of the dev and tsan test presets (CMakePresets.json), for the programs the build
# itself runs (the data builder's step), so a build step and a test judge the same process alike.
# The leak checker does not follow the dynamic thread-local blocks (intercept_tls_get_addr=0): on this
# system it records a garbage range for the graphics driver's block on the thread that draws, and its
# exit-time scan then faults in about half the runs of a program that drew ("Tracer caught signal 11").
set(ZANTH_SANITIZER_ENVIRONMENT "")
if(ZANTH_SANITIZE)
  set(ZANTH_SANITIZER_ENVIRONMENT
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan-suppressions.txt:print_suppressions=0:intercept_tls_get_addr=0")
elseif(ZANTH_TSAN)
  set(ZANTH_SANITIZER_ENVIRONMENT "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/tsan-suppressions.txt")
endif()

# Asserts (Foundation/Logging/LogAssert.h) are on in every build but a release one.
if(CMAKE_BUILD_TYPE MATCHES "^(Release|MinSizeRel)$")
  add_compile_definitions(ZANTH_ASSERTIONS=0)
else()
  add_compile_definitions(ZANTH_ASSERTIONS=1)
endif()
# __FILE__ relative to the repository, whether the compiler was handed an absolute or a build-relative path.
file(RELATIVE_PATH ZANTH_SOURCE_FROM_BUILD "${CMAKE_BINARY_DIR}" "${PROJECT_SOURCE_DIR}")
string(REGEX REPLACE "/$" "" ZANTH_SOURCE_FROM_BUILD "${ZANTH_SOURCE_FROM_BUILD}")
add_compile_options("-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=" "-fmacro-prefix-map=${ZANTH_SOURCE_FROM_BUILD}/=")

# zanth_module(<folder name> SOURCES ... [LINKS ...])
# Declares the static library zanth_<name> with the repository root on its include path.
function(zanth_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  set(target zanth_${name})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${ZANTH_WARNINGS})
  # The module name that log entries carry.
  target_compile_definitions(${target} PRIVATE ZANTH_MODULE_NAME="${name}")
  if(ARG_LINKS)
    target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  endif()
endfunction()

# zanth_testing(<module name> SOURCES ... [LINKS ...])
# A module's support for tests, benchmarks, fuzz targets and test programs, its own and other modules'
# (a test context, a test environment, loopback peers), from its Testing/ folder: the static library
# zanth_<name>_testing over zanth_<name>, built only when a target links it. It is the one target that
# compiles a Testing/ source, and no target compiles another module's Tests/ sources.
function(zanth_testing name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  set(target zanth_${name}_testing)
  add_library(${target} STATIC EXCLUDE_FROM_ALL ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${ZANTH_WARNINGS})
  target_compile_definitions(${target} PRIVATE ZANTH_MODULE_NAME="${name}")
  target_link_libraries(${target} PUBLIC zanth_${name} ${ARG_LINKS})
  if(TARGET GTest::gtest)
    target_link_libraries(${target} PUBLIC GTest::gtest)
  endif()
endfunction()

# Test sources are compiled ZANTH_TEST_BATCH_SIZE to a translation unit (CMake's unity build), so
# GoogleTest and the engine's headers are read once a batch rather than once a file; every test target
# also reuses one precompiled header of GoogleTest and the standard headers. Names at file scope must
# therefore be unique within a module's tests: keep helpers in anonymous namespaces with distinctive names.
set(ZANTH_TEST_BATCH_SIZE 8 CACHE STRING "Test sources combined into one translation unit (1: each alone)")
option(ZANTH_TEST_PCH "Precompile GoogleTest and the standard headers for the tests" ON)

# zanth_source_definitions(<target> <NAME> <value> [<NAME> <value> ...])
# Defines each NAME as the string value, only in the target's sources that mention NAME. Values that
# hold a folder of this clone (test data, programs the tests run) would otherwise put that folder on
# every command line of the target, and no other clone could reuse its cached objects. Such a source is
# compiled on its own, outside the batches.
function(zanth_source_definitions target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(folder ${target} SOURCE_DIR)
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs name value)
    foreach(source IN LISTS sources)
      if(IS_ABSOLUTE "${source}")
        set(path "${source}")
      else()
        set(path "${folder}/${source}")
      endif()
      if(NOT EXISTS "${path}")
        continue()
      endif()
      file(STRINGS "${path}" uses REGEX "${name}" LIMIT_COUNT 1)
      if(uses)
        set_property(SOURCE "${source}" DIRECTORY "${folder}" APPEND PROPERTY COMPILE_DEFINITIONS "${name}=\"${value}\"")
      endif()
    endforeach()
  endwhile()
endfunction()

# The precompiled header every test target reuses; called once, from the top folder, after GoogleTest
# is found. Its sources get the same flags as every test source.
function(zanth_test_support)
  if(NOT ZANTH_TEST_PCH)
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/zanth_test_pch.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled header of the tests is built with this empty source.\n")
  add_library(zanth_test_pch OBJECT ${source})
  target_compile_options(zanth_test_pch PRIVATE ${ZANTH_WARNINGS})
  target_link_libraries(zanth_test_pch PRIVATE GTest::gtest)
  target_precompile_headers(zanth_test_pch PRIVATE
    <gtest/gtest.h>
    <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
    <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string> <string_view> <thread>
    <unordered_map> <utility> <vector>)
endfunction()

# Batches a test target's sources and gives it the shared precompiled header.
function(zanth_batch_test_sources target)
  if(ZANTH_TEST_BATCH_SIZE GREATER 1)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                                               UNITY_BUILD_BATCH_SIZE ${ZANTH_TEST_BATCH_SIZE})
    # A fixture in an anonymous namespace is fine in a source of its own; GCC warns once it is included.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  if(TARGET zanth_test_pch)
    target_precompile_headers(${target} REUSE_FROM zanth_test_pch)
    # Through a precompiled header GCC 12 reports false array-bounds and string-overflow findings inside
    # libstdc++'s strings, which it keeps quiet about when the same headers are read as text.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
    endif()
  endif()
endfunction()

# zanth_tests(<module name> SOURCES ... [LINKS ...])
# One GoogleTest binary per module, registered with CTest and labelled by module. Its sources are
# batched (above); ZANTH_TEST_DATA_DIR names the module's Tests/Data folder.
function(zanth_tests name)
  if(NOT ZANTH_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  set(target zanth_${name}_tests)
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${ZANTH_WARNINGS})
  target_compile_definitions(${target} PRIVATE ZANTH_MODULE_NAME="${name}")
  zanth_source_definitions(${target} ZANTH_TEST_DATA_DIR "${CMAKE_CURRENT_SOURCE_DIR}/Tests/Data")
  target_link_libraries(${target} PRIVATE zanth_${name} ${ARG_LINKS} GTest::gtest GTest::gtest_main GTest::gmock)
  zanth_batch_test_sources(${target})
  gtest_discover_tests(${target} PROPERTIES LABELS ${name} DISCOVERY_TIMEOUT 60)
endfunction()

# zanth_benchmarks(<module name> SOURCES ... [LINKS ...])
function(zanth_benchmarks name)
  if(NOT ZANTH_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  set(target zanth_${name}_benchmarks)
  add_executable(${target} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/Foundation/Testing/BenchmarkErrorLines.cpp)
  target_compile_options(${target} PRIVATE ${ZANTH_WARNINGS})
  target_link_libraries(${target} PRIVATE zanth_${name} ${ARG_LINKS} benchmark::benchmark benchmark::benchmark_main)
  # Every benchmark runs once, briefly, in an order shuffled each run: one that needs another to have
  # run first, or that leaves the process unfit for the next, aborts or reports an error here. Those
  # of seconds a round do their least (Foundation/Testing/BenchmarkRun.h); an error the engine logs fails
  # the run too (Foundation/Testing/BenchmarkErrorLines.cpp).
  if(ZANTH_BUILD_TESTS)
    add_test(NAME Benchmarks.${name}RunWholeInAnyOrder
             COMMAND ${target} --benchmark_enable_random_interleaving=true --benchmark_min_time=0.001)
    set_tests_properties(Benchmarks.${name}RunWholeInAnyOrder PROPERTIES LABELS benchmarks
                         FAIL_REGULAR_EXPRESSION "ERROR OCCURRED" ENVIRONMENT "ZANTH_BENCHMARK_SMOKE=1")
  endif()
endfunction()

# zanth_beast_sources(<sources...>)
# Sources that instantiate the WebSocket library's templates (their target links zanth_beast). They are
# compiled at -O1 in optimised builds: their time goes into optimising those templates (a third less at
# -O1), for code that waits on sockets. GCC 12 also reports false array-bounds and string-overflow
# findings inside them.
function(zanth_beast_sources)
  set(options $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND options -Wno-array-bounds -Wno-stringop-overflow)
  endif()
  set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${options}")
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/ZanthFuzz.cmake)
