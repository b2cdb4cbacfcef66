# Replays INPUTS through REPLAY with TMPDIR set to the empty folder TMP, and
# fails when the replay fails or leaves anything in that folder: a fuzz
# target runs millions of times and must not fill the temporary folder.
file(REMOVE_RECURSE "${TMP}")
file(MAKE_DIRECTORY "${TMP}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "TMPDIR=${TMP}" "${REPLAY}" "${INPUTS}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "replay failed: ${rc}")
endif()
file(GLOB_RECURSE left LIST_DIRECTORIES true "${TMP}/*")
if(left)
  message(FATAL_ERROR "replay left behind in its temporary folder: ${left}")
endif()
file(REMOVE_RECURSE "${TMP}")
