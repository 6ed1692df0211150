# What every target of the project builds with, and the libraries of the
# program defined once each.

option(WIRLO_WERROR "Treat compiler warnings as errors (make test turns this on)" OFF)

# Include paths are rooted at the source tree ("geometry/vec3.h"). Warnings
# are always on; a developer's and CI's build also fails on them, a user's
# does not, so that a newer compiler's new warning cannot break an install.
set(WIRLO_WARNINGS -Wall -Wextra)
if(WIRLO_WERROR)
  list(APPEND WIRLO_WARNINGS -Werror)
endif()
add_library(wirlo_build_options INTERFACE)
target_include_directories(wirlo_build_options INTERFACE ${CMAKE_SOURCE_DIR} ${WIRLO_GENERATED_DIR})
target_compile_options(wirlo_build_options INTERFACE
  "$<$<COMPILE_LANGUAGE:C,CXX>:${WIRLO_WARNINGS}>")

# Fused multiply-adds would change the mesh's bits against its reference.
# The vector arithmetic is inline in geometry/vec3.h, so whatever links the
# geometry compiles under the same rule.
add_library(wirlo_exact_float INTERFACE)
target_compile_options(wirlo_exact_float INTERFACE "$<$<COMPILE_LANGUAGE:C,CXX>:-ffp-contract=off>")

# The tests run the program's own code under the address, leak and
# undefined-behaviour sanitizers too: each library then has a twin,
# NAME_sanitized, built from the same sources.
set(WIRLO_SANITIZED_TWINS OFF)
if(WIRLO_TESTS AND NOT WIN32)
  set(WIRLO_SANITIZED_TWINS ON)
  add_library(wirlo_sanitize INTERFACE)
  set(WIRLO_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                           -fno-omit-frame-pointer)
  target_compile_options(wirlo_sanitize INTERFACE ${WIRLO_SANITIZE_FLAGS})
  target_link_options(wirlo_sanitize INTERFACE ${WIRLO_SANITIZE_FLAGS})
endif()

# wirlo_add_library(NAME SOURCES...): a static library of the program, and
# its sanitized twin when the tests want one.
function(wirlo_add_library name)
  add_library(${name} STATIC ${ARGN})
  target_link_libraries(${name} PUBLIC wirlo_build_options)
  if(WIRLO_SANITIZED_TWINS)
    add_library(${name}_sanitized STATIC EXCLUDE_FROM_ALL ${ARGN})
    target_link_libraries(${name}_sanitized PUBLIC wirlo_build_options wirlo_sanitize)
  endif()
endfunction()

# wirlo_link_libraries(NAME PUBLIC|INTERFACE DEPENDENCIES...): what a library
# of the program needs; its twin needs the twins of the program's libraries
# and the same outside ones.
function(wirlo_link_libraries name scope)
  target_link_libraries(${name} ${scope} ${ARGN})
  if(TARGET ${name}_sanitized)
    set(twins)
    foreach(dependency ${ARGN})
      if(TARGET ${dependency}_sanitized)
        list(APPEND twins ${dependency}_sanitized)
      else()
        list(APPEND twins ${dependency})
      endif()
    endforeach()
    target_link_libraries(${name}_sanitized ${scope} ${twins})
  endif()
endfunction()

# wirlo_link_options(NAME INTERFACE OPTIONS...): the same for link options.
function(wirlo_link_options name scope)
  target_link_options(${name} ${scope} ${ARGN})
  if(TARGET ${name}_sanitized)
    target_link_options(${name}_sanitized ${scope} ${ARGN})
  endif()
endfunction()

# wirlo_link_group(NAME SCOPE LIBRARIES...): static libraries of the program
# that call into each other both ways, searched as one group.
function(wirlo_link_group name scope)
  list(JOIN ARGN "," group)
  target_link_libraries(${name} ${scope} "$<LINK_GROUP:RESCAN,${group}>")
endfunction()
