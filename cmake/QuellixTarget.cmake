# SPDX-License-Identifier: GPL-3.0-or-later
# How Quellix's own libraries and programs are made: each built with our warnings, each
# library's headers included from src/ as "folder/name.h".

# Our own code builds with these warnings (as errors with QUELLIX_WERROR); third-party headers
# come in as system headers.
add_library(quellix_warnings INTERFACE)
target_compile_options(quellix_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wnull-dereference -Wformat=2 $<$<BOOL:${QUELLIX_WERROR}>:-Werror>)

# quellix_library(name [AUTOMOC] [AUTORCC] SOURCES file... [PUBLIC target...] [PRIVATE target...])
# A static library of src/: its sources listed one by one, so that a file added to the folder
# is added here too, on purpose. PUBLIC and PRIVATE are what it links, as in
# target_link_libraries.
function(quellix_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "AUTOMOC;AUTORCC" "" "SOURCES;PUBLIC;PRIVATE")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_SOURCES)
    message(FATAL_ERROR "quellix_library(${name}): SOURCES, PUBLIC and PRIVATE lists only, got: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  add_library(${name} STATIC ${arg_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE} quellix_warnings)
  foreach(step AUTOMOC AUTORCC)
    if(arg_${step})
      set_target_properties(${name} PROPERTIES ${step} ON)
    endif()
  endforeach()
endfunction()

# quellix_program(name [AUTOMOC] SOURCES file... [PRIVATE target...])
# A program built of our code: the sources and what it links.
function(quellix_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "AUTOMOC" "" "SOURCES;PRIVATE")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_SOURCES)
    message(FATAL_ERROR "quellix_program(${name}): SOURCES and PRIVATE lists only, got: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_PRIVATE} quellix_warnings)
  if(arg_AUTOMOC)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
endfunction()
