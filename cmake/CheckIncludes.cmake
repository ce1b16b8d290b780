# Fails when one of FILES includes a header of ours from a folder that is not in ALLOWED, unless the header itself
# is one of ALLOWED_HEADERS.
cmake_minimum_required(VERSION 3.25)

foreach(file IN LISTS FILES)
  file(STRINGS ${file} lines REGEX "^#include \"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" header "${line}")
    cmake_path(GET header PARENT_PATH folder)
    if(NOT folder IN_LIST ALLOWED AND NOT header IN_LIST ALLOWED_HEADERS)
      message(SEND_ERROR "${file} includes ${header}, but may only include from: ${ALLOWED}")
    endif()
  endforeach()
endforeach()
