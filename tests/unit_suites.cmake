# Writes one CTest entry for each test suite of a unit test executable, run by the build
# after the executable is linked: `cmake -DEXECUTABLE=... -DPREFIX=... -DLABELS=...
# -DOUTPUT=... -P unit_suites.cmake`, the labels separated by commas. A suite runs in one process, as the executable runs
# all of them: CTest's start of a process for every single test costs more than the tests.
execute_process(COMMAND "${EXECUTABLE}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed: ${result}")
endif()
# A suite stands at the start of a line, its tests indented below it; a parameter's text
# after a test may hold anything, and a semicolon would split CMake's list.
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
string(REPLACE "," ";" labels "${LABELS}")
set(script "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    set(test "${PREFIX}${suite}")
    string(APPEND script
      "add_test([==[${test}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${test}]==] PROPERTIES LABELS [==[${labels}]==])\n")
  endif()
endforeach()
file(WRITE "${OUTPUT}" "${script}")
