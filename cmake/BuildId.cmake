# Sets Q7_BUILD_ID to the branch and revision being built, or to "unknown" outside a git checkout.
set(Q7_BUILD_ID unknown)

execute_process(
  COMMAND git rev-parse --absolute-git-dir HEAD --abbrev-ref HEAD
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  OUTPUT_VARIABLE git_output
  RESULT_VARIABLE git_result
  ERROR_QUIET)

if(git_result EQUAL 0 AND git_output MATCHES "^([^\n]+)\n([0-9a-f]+)\n([^\n]+)")
  set(head_log ${CMAKE_MATCH_1}/logs/HEAD)
  string(SUBSTRING ${CMAKE_MATCH_2} 0 12 revision)
  set(Q7_BUILD_ID ${CMAKE_MATCH_3}@${revision})
  if(EXISTS ${head_log})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${head_log})
  endif()
endif()
