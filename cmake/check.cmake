# The test command: runs every test with CTest, then names each skipped test
# with the reason it gave, which CTest itself shows only with -V.
# Usage: cmake -D BUILD=<build dir> -P cmake/check.cmake (the target "check").
cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
set(junit ${BUILD}/Testing/check.xml)
file(REMOVE ${junit})
execute_process(
  COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${BUILD} --output-on-failure -j ${jobs}
          --output-junit ${junit}
  RESULT_VARIABLE status)

if(EXISTS ${junit})
  file(READ ${junit} report)
  # A semicolon would split CMake's list of matches; the entities hold them too.
  string(REPLACE ";" "@semicolon@" report "${report}")
  string(REGEX MATCHALL "<testcase name=\"[^\"]*\"[^>]*status=\"notrun\">[^<]*<skipped[^>]*>[^<]*(<system-out>[^<]*</system-out>)?"
         skipped "${report}")
  foreach(test IN LISTS skipped)
    string(REGEX REPLACE "^<testcase name=\"([^\"]*)\".*" "\\1" name "${test}")
    set(reason "no reason given")
    if(test MATCHES ": Skipped\n([^\n]+)")
      set(reason "${CMAKE_MATCH_1}")
    elseif(test MATCHES "skipped: ([^\n]+)")
      set(reason "${CMAKE_MATCH_1}")
    endif()
    string(REPLACE "@semicolon@" ";" reason "${reason}")
    string(REPLACE "&quot;" "\"" reason "${reason}")
    string(REPLACE "&apos;" "'" reason "${reason}")
    string(REPLACE "&lt;" "<" reason "${reason}")
    string(REPLACE "&gt;" ">" reason "${reason}")
    string(REPLACE "&amp;" "&" reason "${reason}")
    message("skipped ${name}: ${reason}")
  endforeach()
endif()

if(NOT status EQUAL 0)
  message(FATAL_ERROR "the tests failed")
endif()
