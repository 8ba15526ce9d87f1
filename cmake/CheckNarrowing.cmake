# Compiles every non-test source of the 32-bit Windows build once more, with clang for the same
# target and the same headers, only to look for 64-bit values cut to 32 bits on the way
# (-Wshorten-64-to-32, made an error). Sizes and positions are 64-bit throughout; a narrowing
# that slips in is a fault only the shipped 32-bit programs have, and no test here runs them.
#
#   cmake -DCOMPILE_COMMANDS=<build>/compile_commands.json -DSOURCE_DIR=<repo>
#         -DCXX_DRIVER=i686-w64-mingw32-g++-posix -DCLANGXX=clang++ -P CheckNarrowing.cmake
cmake_minimum_required(VERSION 3.20)

# The header folders the cross compiler itself searches, in its order.
execute_process(COMMAND ${CXX_DRIVER} -v -E -x c++ /dev/null
                OUTPUT_QUIET ERROR_VARIABLE driver_says RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${CXX_DRIVER} -v failed:\n${driver_says}")
endif()
set(system_includes)
set(in_list FALSE)
string(REPLACE "\n" ";" driver_lines "${driver_says}")
foreach(line IN LISTS driver_lines)
  if(line MATCHES "^#include <\\.\\.\\.> search starts here:")
    set(in_list TRUE)
  elseif(line MATCHES "^End of search list")
    set(in_list FALSE)
  elseif(in_list AND line MATCHES "^ (/.*)$")
    list(APPEND system_includes -isystem "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT system_includes)
  message(FATAL_ERROR "no header folders in what ${CXX_DRIVER} -v printed")
endif()

file(READ "${COMPILE_COMMANDS}" commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
set(checked)
set(failed 0)
foreach(i RANGE ${last})
  string(JSON file GET "${commands}" ${i} file)
  string(JSON command GET "${commands}" ${i} command)
  string(JSON directory GET "${commands}" ${i} directory)
  file(RELATIVE_PATH relative "${SOURCE_DIR}" "${file}")
  # Libraries built from fetched sources (libdeflate, in the deps folder) are not the project's.
  if(NOT file MATCHES "\\.(cpp|c)$" OR relative MATCHES "^(tests/|\\.\\./|out/)" OR
     file MATCHES "/deps/" OR file IN_LIST checked)
    continue()
  endif()
  list(APPEND checked "${file}")
  # The file's own defines, include folders and language standard; nothing gcc-only.
  separate_arguments(words UNIX_COMMAND "${command}")
  set(flags)
  set(take_next FALSE)
  foreach(w IN LISTS words)
    if(take_next)
      list(APPEND flags "${w}")
      set(take_next FALSE)
    elseif(w MATCHES "^-(D|I|std=)")
      list(APPEND flags "${w}")
    elseif(w STREQUAL "-isystem")
      list(APPEND flags "${w}")
      set(take_next TRUE)
    endif()
  endforeach()
  set(language c++)
  if(file MATCHES "\\.c$")
    set(language c)
  endif()
  execute_process(
    COMMAND ${CLANGXX} --target=i686-w64-mingw32 -fsyntax-only -Wno-everything
            -Wshorten-64-to-32 -Werror=shorten-64-to-32 ${flags} ${system_includes}
            -x ${language} "${file}"
    WORKING_DIRECTORY "${directory}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    math(EXPR failed "${failed} + 1")
    message("${relative}:\n${out}")
  endif()
endforeach()
list(LENGTH checked files)
if(files EQUAL 0)
  message(FATAL_ERROR "no sources found in ${COMPILE_COMMANDS}")
endif()
if(failed GREATER 0)
  message(FATAL_ERROR "64-bit values narrowed to 32 bits in ${failed} of ${files} files")
endif()
message("no 64-bit value narrowed to 32 bits in ${files} files")
