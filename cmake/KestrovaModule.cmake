# kestrova_add_module(<target> DIR <source dir> INCLUDE <include dir> [QT] [LINK <libs...>])
#
# Makes a static library from every .cpp/.h below DIR. A module that is not a Qt
# module gets no AUTOMOC and no Qt on its link line, so an include of a Qt header
# there fails the build.
function(kestrova_add_module target)
  cmake_parse_arguments(ARG "QT" "DIR;INCLUDE" "LINK;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${ARG_DIR}/*.cpp" "${ARG_DIR}/*.h")
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  list(FILTER sources INCLUDE REGEX "\\.cpp$|\\.h$")
  set(cpp_sources ${sources})
  list(FILTER cpp_sources INCLUDE REGEX "\\.cpp$")
  if(cpp_sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${ARG_INCLUDE}")
    target_link_libraries(${target} PUBLIC ${ARG_LINK})
  else()
    # A module whose first sources have not landed yet (or a header-only one).
    add_library(${target} INTERFACE ${sources})
    target_include_directories(${target} INTERFACE "${ARG_INCLUDE}")
    target_link_libraries(${target} INTERFACE ${ARG_LINK})
    return()
  endif()
  if(ARG_QT)
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON)
  else()
    set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  endif()
endfunction()
