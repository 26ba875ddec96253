# cmake -DQMLLINT=<qmllint> -DEXPECT=<regex> -DARGS=<arguments separated by |> -P expect_lint_failure.cmake
# Passes when qmllint rejects the file (non-zero exit) with a finding that matches EXPECT, so a lint
# that stopped resolving the modules or lost a check fails here instead of passing quietly.
string(REPLACE "|" ";" ARGS "${ARGS}")
execute_process(COMMAND ${QMLLINT} ${ARGS} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(all "${out}${err}")
if(rc EQUAL 0)
  message(FATAL_ERROR "qmllint accepted the fixture:\n${all}")
endif()
if(NOT all MATCHES "${EXPECT}")
  message(FATAL_ERROR "qmllint rejected the fixture without the finding \"${EXPECT}\":\n${all}")
endif()
message(STATUS "qmllint rejected the fixture as expected")
