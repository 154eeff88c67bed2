# Fuzz targets: one per reader of outside data, beside its module.
#
# zanth_fuzz_target(<name> SOURCES <sources...> LINKS <libraries...>)
#
#   Put the source in Runtime/<Module>/Fuzz/ and call this from the module's CMakeLists.txt, e.g.
#
#     zanth_fuzz_target(png_image SOURCES Fuzz/PngImageFuzz.cpp LINKS zanth_images)
#
#   The source defines ZanthFuzzInitialize, ZanthFuzzSeeds and ZanthFuzzOneInput
#   (Foundation/Testing/Fuzz/FuzzTarget.h). Seeds are made by the engine's own writers inside
#   ZanthFuzzSeeds, so no binary seed is committed (text readers may read their test fixtures below
#   ZANTH_SOURCE_DIR). An input that once broke the reader goes, as a file,
#   into Fuzz/Inputs/<name>/ beside the source and is replayed for good.
#
#   Ordinary builds (GCC, tests on): zanth_fuzz_<name>_replay runs the seeds and Fuzz/Inputs/<name>/ as the
#   CTest test fuzz.<name> (label "fuzz").
#   Fuzz builds (-DZANTH_FUZZ=ON with clang, made by scripts/fuzz): zanth_fuzz_<name> is a libFuzzer
#   binary with AddressSanitizer and UndefinedBehaviorSanitizer, listed in <build>/fuzz-targets.txt.

set(ZANTH_FUZZ_DRIVER_DIR ${PROJECT_SOURCE_DIR}/Foundation/Testing/Fuzz)

if(ZANTH_FUZZ)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets.txt "")
endif()

# The driver (main and the seed helpers) is compiled once, for every target.
function(zanth_fuzz_driver kind)
  set(driver zanth_fuzz_driver_${kind})
  if(NOT TARGET ${driver})
    if(kind STREQUAL "fuzzer")
      add_library(${driver} OBJECT ${ZANTH_FUZZ_DRIVER_DIR}/FuzzerMain.cpp ${ZANTH_FUZZ_DRIVER_DIR}/FuzzSeeds.cpp)
    else()
      add_library(${driver} OBJECT ${ZANTH_FUZZ_DRIVER_DIR}/FuzzReplayMain.cpp ${ZANTH_FUZZ_DRIVER_DIR}/FuzzSeeds.cpp)
    endif()
    target_compile_options(${driver} PRIVATE ${ZANTH_WARNINGS})
    target_include_directories(${driver} PRIVATE ${PROJECT_SOURCE_DIR})
  endif()
endfunction()

function(zanth_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  set(inputs ${CMAKE_CURRENT_SOURCE_DIR}/Fuzz/Inputs/${name})
  if(ZANTH_FUZZ)
    set(target zanth_fuzz_${name})
    zanth_fuzz_driver(fuzzer)
    add_executable(${target} ${ARG_SOURCES} $<TARGET_OBJECTS:zanth_fuzz_driver_fuzzer>)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    file(APPEND ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${name} ${inputs}\n")
  elseif(ZANTH_BUILD_TESTS)
    set(target zanth_fuzz_${name}_replay)
    zanth_fuzz_driver(replay)
    add_executable(${target} ${ARG_SOURCES} $<TARGET_OBJECTS:zanth_fuzz_driver_replay>)
    add_test(NAME fuzz.${name} COMMAND ${target} ${inputs})
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz)
  else()
    return()
  endif()
  target_compile_options(${target} PRIVATE ${ZANTH_WARNINGS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  # Text readers may take their seeds from the module's test fixtures.
  zanth_source_definitions(${target} ZANTH_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PRIVATE ${ARG_LINKS})
endfunction()
