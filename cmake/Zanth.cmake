# Shared settings and helpers for every module.

set(ZANTH_WARNINGS -Wall -Wextra)
# The global operator new answers null when memory runs out (it never throws): keep the null checks.
add_compile_options(-fcheck-new)

if(ZANTH_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # The memory manager's own operator new would hide allocations from the sanitizer.
  set(ZANTH_OVERRIDE_NEW OFF CACHE BOOL "" FORCE)
endif()

# zanth_module(<folder name> SOURCES ... [LINKS ...])
# Declares the static library zanth_<name> with the repository root on its include path.
function(zanth_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  set(target zanth_${name})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${ZANTH_WARNINGS})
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
  target_compile_definitions(${target} PRIVATE ZANTH_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/Tests/Data")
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
