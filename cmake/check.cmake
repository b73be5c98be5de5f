# The test command: runs every test with CTest, then names each skipped test
# with the reason it gave, which CTest itself shows only with -V
# (cmake/skipped.cmake).
# Usage: cmake -D BUILD=<build dir> -P cmake/check.cmake (the target "check").
cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
set(junit ${BUILD}/Testing/check.xml)
file(REMOVE ${junit})
execute_process(
  COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${BUILD} --output-on-failure -j ${jobs}
          --output-junit ${junit}
  RESULT_VARIABLE status)

include(${CMAKE_CURRENT_LIST_DIR}/skipped.cmake)
report_skipped(${junit})

if(NOT status EQUAL 0)
  message(FATAL_ERROR "the tests failed")
endif()
