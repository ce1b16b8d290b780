# q7_folder(<target> <STATIC|SHARED|OBJECT|EXECUTABLE> SOURCES <file>... [USES <target>...])
#
# Declares the target of the current folder. Its files may include the headers of this folder, of the folders
# it USES and of those that they use; any other include of ours fails the build.
function(q7_folder target kind)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SOURCES;USES")
  if(kind STREQUAL "EXECUTABLE")
    add_executable(${target} ${arg_SOURCES})
  else()
    add_library(${target} ${kind} ${arg_SOURCES})
  endif()
  target_link_libraries(${target} PUBLIC ${arg_USES})

  file(RELATIVE_PATH allowed ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(used IN LISTS arg_USES)
    get_target_property(folders ${used} Q7_FOLDERS)
    list(APPEND allowed ${folders})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_target_properties(${target} PROPERTIES Q7_FOLDERS "${allowed}")

  file(GLOB files CONFIGURE_DEPENDS *.h *.cpp)
  set(script ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake)
  add_custom_command(
    OUTPUT includes-checked
    COMMAND ${CMAKE_COMMAND} "-DFILES=${files}" "-DALLOWED=${allowed}" -P ${script}
    COMMAND ${CMAKE_COMMAND} -E touch includes-checked
    DEPENDS ${files} ${script}
    COMMENT "Checking the includes of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE includes-checked)
endfunction()
