# kestrova_add_module(<target> DIR <source dirs...> INCLUDE <include dir> [QT]
#                     [LINK <libs...>] [PRIVATE_LINK <libs...>] [EXCLUDE <regexes...>]
#                     [FORBID_QT <Qt modules...>])
#
# Makes a static library from every .cpp/.h below the DIRs. A module that is not a
# Qt module gets no AUTOMOC and no Qt on its link line, so an include of a Qt header
# there fails the build. LINK is the module's interface (its headers use those
# libraries); PRIVATE_LINK is used by its sources only.
#
# FORBID_QT names Qt modules (Gui, Widgets, Network, Concurrent) whose headers must
# not compile in this module even when a dependency brings their include folders
# along: a folder placed before Qt's own holds a <QtX/qtxglobal.h> that stops the
# compile, and every header of those modules includes that file.
function(kestrova_add_module target)
  cmake_parse_arguments(ARG "QT" "INCLUDE" "DIR;LINK;PRIVATE_LINK;EXCLUDE;FORBID_QT" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS ARG_DIR)
    file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
    list(APPEND sources ${dir_sources})
  endforeach()
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  list(FILTER sources INCLUDE REGEX "\\.cpp$|\\.h$")
  set(cpp_sources ${sources})
  list(FILTER cpp_sources INCLUDE REGEX "\\.cpp$")
  if(cpp_sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${ARG_INCLUDE}")
    target_link_libraries(${target} PUBLIC ${ARG_LINK} PRIVATE ${ARG_PRIVATE_LINK})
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
  if(ARG_FORBID_QT)
    set(guard_dir "${CMAKE_BINARY_DIR}/layer-guards/${target}")
    foreach(module IN LISTS ARG_FORBID_QT)
      string(TOLOWER "${module}" lower)
      if(module STREQUAL "Concurrent")
        set(global_header "qtconcurrent_global.h")
      else()
        set(global_header "qt${lower}global.h")
      endif()
      file(CONFIGURE OUTPUT "${guard_dir}/Qt${module}/${global_header}" CONTENT
           "#error \"Qt ${module} is not part of the ${target} layer: move this code to a layer that may use it\"\n")
    endforeach()
    target_include_directories(${target} BEFORE PRIVATE "${guard_dir}")
  endif()
endfunction()
