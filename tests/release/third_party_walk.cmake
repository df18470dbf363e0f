# The walk that finds the code of others in a shipped program (cmake/ThirdParty.cmake), on
# the project in walk/: what it finds, and that it stops the configuration at code it
# cannot account for. Run as cmake -DSOURCE_DIR=... -DWORK_DIR=... -P third_party_walk.cmake
# Each row: case | whether configuring succeeds | text the output must hold.
set(cases
  "base|ok|found: headers,compiled"
  "alias|ok|found: headers,compiled"
  "imported|fails|the imported target unknown is linked into program without a notice"
  "plain|fails|'z' is linked into program but is no system library"
  "outside|fails|ours includes /usr/include/stb, outside the project"
  "windows-system|ok|found: headers,compiled"
  "windows-other|fails|'zlib1' is linked into program but is no system library"
)
set(failures 0)
set(passes 0)
foreach(row IN LISTS cases)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 case)
  list(GET fields 1 want)
  list(GET fields 2 text)
  set(binary ${WORK_DIR}/walk-${case})
  file(REMOVE_RECURSE ${binary})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/release/walk -B ${binary} -DCASE=${case}
            -DVELTRANO_SOURCE_DIR=${SOURCE_DIR}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  # Messages are wrapped at the terminal's width: compare with the line breaks taken out.
  string(REGEX REPLACE "[ \n]+" " " flat "${output}")
  if(result EQUAL 0)
    set(got ok)
  else()
    set(got fails)
  endif()
  string(FIND "${flat}" "${text}" at)
  if(NOT got STREQUAL want OR at EQUAL -1)
    message("FAIL: case ${case}: configuring ${got} (expected: ${want}, '${text}'):\n${output}")
    math(EXPR failures "${failures} + 1")
  else()
    math(EXPR passes "${passes} + 1")
  endif()
  file(REMOVE_RECURSE ${binary})
endforeach()
message("${passes} passed, ${failures} failed")
if(failures)
  message(FATAL_ERROR "the third-party walk misbehaves")
endif()
