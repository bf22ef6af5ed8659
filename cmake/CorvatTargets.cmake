# Helpers every CMakeLists of the tree uses.

# corvat_public_headers(<target> [PREFIX <folder>] HEADERS <header>...)
#
# The code names a library's headers by their folder, "store/Entities.h", "platform/Json.h", so
# each library's folder would be found below one include path (src/) that then shows every
# library's headers to every target. Instead each library gets an include folder of its own in the
# build tree, holding a link to each of its public headers: <build>/include/<target>/<PREFIX>/<h>
# -> <this folder>/<h>. Only targets that link the library see that folder, and so its headers.
# A compiled library also gets the headers among its sources (for AUTOMOC and for IDEs).
function(corvat_public_headers target)
  cmake_parse_arguments(ARG "" "PREFIX" "HEADERS" ${ARGN})
  set(root "${CMAKE_BINARY_DIR}/include/${target}")
  # Made anew at each configure, so a header taken off the list is no longer reachable.
  file(REMOVE_RECURSE "${root}")
  foreach(header IN LISTS ARG_HEADERS)
    if(ARG_PREFIX)
      set(link "${root}/${ARG_PREFIX}/${header}")
    else()
      set(link "${root}/${header}")
    endif()
    get_filename_component(folder "${link}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}/${header}" "${link}" SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "$<BUILD_INTERFACE:${root}>")
  else()
    target_include_directories(${target} PUBLIC "$<BUILD_INTERFACE:${root}>")
    target_sources(${target} PRIVATE ${ARG_HEADERS})
  endif()
endfunction()
