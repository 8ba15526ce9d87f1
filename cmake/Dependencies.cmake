# zlib: Debian's mingw build for Windows, the system one natively. On Windows the static library,
# so that the programs import system DLLs only (FindZLIB would otherwise take the import library
# of zlib1.dll; a cache written before this setting may still name it).
if(WIN32)
  set(ZLIB_USE_STATIC_LIBS ON)
  if(ZLIB_LIBRARY_RELEASE MATCHES "\\.dll\\.a$")
    unset(ZLIB_LIBRARY_RELEASE CACHE)
  endif()
endif()
find_package(ZLIB REQUIRED)

# GoogleTest, built from the sources Debian ships in /usr/src/googletest.
set(KBP_GTEST_SRC /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT TARGET gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  if(WIN32)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  endif()
  add_subdirectory(${KBP_GTEST_SRC} ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL)
endif()

# libdeflate: the deflater of every block written and the one-call inflater of entries that fit
# in memory. Natively Debian's libdeflate-dev; on Windows built here, statically, from Debian's
# source package of this release, which tools/setup.sh fetches (apt checks it) into the deps
# folder beside the build folders. Nothing of it is kept in the repository.
if(NOT TARGET kbp_libdeflate)
  add_library(kbp_libdeflate INTERFACE)
  if(WIN32)
    set(KBP_LIBDEFLATE_SRC "${CMAKE_BINARY_DIR}/../deps/libdeflate/source"
        CACHE PATH "libdeflate's sources, as tools/setup.sh unpacks them")
    if(NOT EXISTS "${KBP_LIBDEFLATE_SRC}/libdeflate.h")
      message(FATAL_ERROR "libdeflate's sources are not in ${KBP_LIBDEFLATE_SRC}: run tools/setup.sh")
    endif()
    add_library(kbp_libdeflate_static STATIC
      ${KBP_LIBDEFLATE_SRC}/lib/adler32.c
      ${KBP_LIBDEFLATE_SRC}/lib/crc32.c
      ${KBP_LIBDEFLATE_SRC}/lib/deflate_compress.c
      ${KBP_LIBDEFLATE_SRC}/lib/deflate_decompress.c
      ${KBP_LIBDEFLATE_SRC}/lib/utils.c
      ${KBP_LIBDEFLATE_SRC}/lib/zlib_compress.c
      ${KBP_LIBDEFLATE_SRC}/lib/zlib_decompress.c
      ${KBP_LIBDEFLATE_SRC}/lib/x86/cpu_features.c
    )
    set_target_properties(kbp_libdeflate_static PROPERTIES C_STANDARD 99)
    # Its own flags (as its Makefile builds it), not the project's warnings.
    target_compile_options(kbp_libdeflate_static PRIVATE -O2 -fomit-frame-pointer -w
                           -ffunction-sections -fdata-sections)
    target_include_directories(kbp_libdeflate_static PUBLIC ${KBP_LIBDEFLATE_SRC})
    target_link_libraries(kbp_libdeflate INTERFACE kbp_libdeflate_static)
  else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
    target_link_libraries(kbp_libdeflate INTERFACE PkgConfig::LIBDEFLATE)
  endif()
endif()
