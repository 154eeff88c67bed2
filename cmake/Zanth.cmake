# Shared settings and helpers for every module.

set(ZANTH_WARNINGS -Wall -Wextra)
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

if(ZANTH_SANITIZE)
  # An undefined-behaviour report aborts, so the test that triggers it fails instead of printing and passing.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # The memory manager's own operator new would hide allocations from the sanitizer.
  set(ZANTH_OVERRIDE_NEW OFF CACHE BOOL "" FORCE)
endif()

if(ZANTH_TSAN)
  # Data races and lock-order inversions in the threaded modules (the tsan preset builds and runs those).
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
  add_link_options(-fsanitize=thread)
  set(ZANTH_OVERRIDE_NEW OFF CACHE BOOL "" FORCE)
endif()

# Asserts (Runtime/Foundation/Logging/LogAssert.h) are on in every build but a release one.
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

# zanth_tests(<module name> SOURCES ... [LINKS ...])
# One GoogleTest binary per module, registered with CTest and labelled by module.
function(zanth_tests name)
  if(NOT ZANTH_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  set(target zanth_${name}_tests)
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${ZANTH_WARNINGS})
  target_compile_definitions(${target} PRIVATE ZANTH_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/Tests/Data" ZANTH_MODULE_NAME="${name}")
  target_link_libraries(${target} PRIVATE zanth_${name} ${ARG_LINKS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${target} PROPERTIES LABELS ${name} DISCOVERY_TIMEOUT 60)
endfunction()

# zanth_benchmarks(<module name> SOURCES ... [LINKS ...])
function(zanth_benchmarks name)
  if(NOT ZANTH_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  set(target zanth_${name}_benchmarks)
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${ZANTH_WARNINGS})
  target_link_libraries(${target} PRIVATE zanth_${name} ${ARG_LINKS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/ZanthFuzz.cmake)
