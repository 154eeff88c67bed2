# Fuzz targets: one per reader of outside data, beside its module.
#
# zanth_fuzz_target(<name> SOURCES <sources...> LINKS <libraries...>)
#
#   Put the source in Runtime/<Module>/Fuzz/ and call this from the module's CMakeLists.txt, e.g.
#
#     zanth_fuzz_target(png_image SOURCES Fuzz/PngImageFuzz.cpp LINKS zanth_images)
#
#   The source defines ZanthFuzzInitialize, ZanthFuzzSeeds and ZanthFuzzOneInput
#   (Runtime/Foundation/Testing/Fuzz/FuzzTarget.h). Seeds are made by the engine's own writers inside
#   ZanthFuzzSeeds, so no binary seed is committed (text readers may read their test fixtures below
#   ZANTH_SOURCE_DIR). An input that once broke the reader goes, as a file,
#   into Fuzz/Inputs/<name>/ beside the source and is replayed for good.
#
#   Ordinary builds (GCC, tests on): zanth_fuzz_<name>_replay runs the seeds and Fuzz/Inputs/<name>/ as the
#   CTest test fuzz.<name> (label "fuzz").
#   Fuzz builds (-DZANTH_FUZZ=ON with clang, made by scripts/fuzz): zanth_fuzz_<name> is a libFuzzer
#   binary with AddressSanitizer and UndefinedBehaviorSanitizer, listed in <build>/fuzz-targets.txt.

set(ZANTH_FUZZ_DRIVER_DIR ${PROJECT_SOURCE_DIR}/Runtime/Foundation/Testing/Fuzz)

if(ZANTH_FUZZ)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets.txt "")
endif()

function(zanth_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  set(inputs ${CMAKE_CURRENT_SOURCE_DIR}/Fuzz/Inputs/${name})
  if(ZANTH_FUZZ)
    set(target zanth_fuzz_${name})
    add_executable(${target} ${ARG_SOURCES} ${ZANTH_FUZZ_DRIVER_DIR}/FuzzerMain.cpp ${ZANTH_FUZZ_DRIVER_DIR}/FuzzSeeds.cpp)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    file(APPEND ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${name} ${inputs}\n")
  elseif(ZANTH_BUILD_TESTS)
    set(target zanth_fuzz_${name}_replay)
    add_executable(${target} ${ARG_SOURCES} ${ZANTH_FUZZ_DRIVER_DIR}/FuzzReplayMain.cpp ${ZANTH_FUZZ_DRIVER_DIR}/FuzzSeeds.cpp)
    add_test(NAME fuzz.${name} COMMAND ${target} ${inputs})
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz)
  else()
    return()
  endif()
  target_compile_options(${target} PRIVATE ${ZANTH_WARNINGS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  # Text readers may take their seeds from the module's test fixtures.
  target_compile_definitions(${target} PRIVATE ZANTH_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PRIVATE ${ARG_LINKS})
endfunction()
