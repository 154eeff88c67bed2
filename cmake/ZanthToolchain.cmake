# Compiler cache and linker: both only make the build faster, and the plain tools stand in without them.

# ccache, shared by every clone of the tree: paths below the source tree are hashed relative to it and
# the build folder is left out of the hash, so a clone in another folder (CI) reuses the objects a
# developer's tree made, while a machine with an empty cache builds cold. Precompiled headers are only
# cached with the pch_defines and time_macros sloppiness.
find_program(CCACHE_PROGRAM ccache)
if(ZANTH_CCACHE AND CCACHE_PROGRAM)
  set(ZANTH_CCACHE_LAUNCHER ${CMAKE_BINARY_DIR}/ccache-launcher)
  file(CONFIGURE OUTPUT ${ZANTH_CCACHE_LAUNCHER} @ONLY CONTENT [[#!/bin/sh
# Made by CMake: the compiler through ccache, with the settings of this source tree.
CCACHE_BASEDIR='@PROJECT_SOURCE_DIR@'
CCACHE_NOHASHDIR=1
CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
export CCACHE_BASEDIR CCACHE_NOHASHDIR CCACHE_SLOPPINESS
exec '@CCACHE_PROGRAM@' "$@"
]])
  file(CHMOD ${ZANTH_CCACHE_LAUNCHER} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
       WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ZANTH_CCACHE_LAUNCHER})
  set(CMAKE_C_COMPILER_LAUNCHER ${ZANTH_CCACHE_LAUNCHER})
endif()

# mold links several times faster than the default linker; where it is missing the default one links.
if(ZANTH_FAST_LINKER)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=mold ZANTH_HAVE_MOLD)
  if(ZANTH_HAVE_MOLD)
    if(CMAKE_VERSION VERSION_GREATER_EQUAL 3.29)
      set(CMAKE_LINKER_TYPE MOLD)
    else()
      add_link_options(-fuse-ld=mold)
    endif()
  endif()
endif()

# Every test and benchmark program carries the whole engine's debug information; compressed it takes a
# third of the disk (a ci tree 6.4 GB before), and debuggers and symbolizers read it as it is.
include(CheckLinkerFlag)
check_linker_flag(CXX -Wl,--compress-debug-sections=zlib ZANTH_HAVE_COMPRESSED_DEBUG)
if(ZANTH_HAVE_COMPRESSED_DEBUG)
  add_link_options(-Wl,--compress-debug-sections=zlib)
endif()
