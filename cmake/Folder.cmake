# q7_folder(<target> <STATIC|SHARED|OBJECT|EXECUTABLE> SOURCES <file>... [USES <target>...]
#           [OWN_FILES HEADERS <file>...] [INCLUDES <header>... FROM <target>...])
#
# Declares the target of the current folder. Its files may include the headers of this folder, of the folders
# it USES and of those that they use; any other include of ours fails the build.
#
# OWN_FILES is for a small target that shares the folder of another: only its SOURCES and HEADERS are checked.
# INCLUDES names single headers from above that the target may include as well, and FROM the targets that hold
# them. Neither passes on to the targets that use this one.
function(q7_folder target kind)
  cmake_parse_arguments(PARSE_ARGV 2 arg "OWN_FILES" "" "SOURCES;USES;HEADERS;INCLUDES;FROM")
  if(kind STREQUAL "EXECUTABLE")
    add_executable(${target} ${arg_SOURCES})
  else()
    add_library(${target} ${kind} ${arg_SOURCES})
  endif()
  target_link_libraries(${target} PUBLIC ${arg_USES} ${arg_FROM})

  file(RELATIVE_PATH allowed ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(used IN LISTS arg_USES)
    get_target_property(folders ${used} Q7_FOLDERS)
    list(APPEND allowed ${folders})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_target_properties(${target} PROPERTIES Q7_FOLDERS "${allowed}")

  if(arg_OWN_FILES)
    list(TRANSFORM arg_HEADERS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE headers)
    list(TRANSFORM arg_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE files)
    list(APPEND files ${headers})
  else()
    file(GLOB files CONFIGURE_DEPENDS *.h *.cpp)
  endif()
  set(script ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake)
  set(stamp ${target}.includes-checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} "-DFILES=${files}" "-DALLOWED=${allowed}" "-DALLOWED_HEADERS=${arg_INCLUDES}"
            -P ${script}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${files} ${script}
    COMMENT "Checking the includes of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${stamp})
endfunction()
