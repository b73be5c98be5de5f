# GoogleTest for the tests: the installed one if this compiler can link it
# (one built for libstdc++ cannot be linked with libc++), else one built here
# from its sources.  Without either, the tests are off and the one test that
# remains says what to install.
set(QM2TXT_GTEST_SOURCE /usr/src/googletest CACHE PATH
    "GoogleTest sources, built when the installed GoogleTest cannot be linked")

# A cross build runs its unit tests under an emulator (qemu), with GoogleTest
# built from its sources for the target; its end-to-end tests run from a
# native build configured with -DQM2TXT_PROGRAM="<launcher> <program>".
if(CMAKE_CROSSCOMPILING AND (WIN32 OR NOT CMAKE_CROSSCOMPILING_EMULATOR OR
                             NOT EXISTS ${QM2TXT_GTEST_SOURCE}/CMakeLists.txt))
  message(STATUS "qm2txt: tests are off in this cross build: it needs an emulator (qemu-user-static) "
                 "and GoogleTest's sources (googletest); run the end-to-end tests from a native build "
                 "configured with -DQM2TXT_PROGRAM=<launcher> <program>")
  return()
endif()

set(gtest_links FALSE)
if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest QUIET)
endif()
if(GTest_FOUND)
  try_compile(gtest_links ${CMAKE_BINARY_DIR}/googletest-check
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/googletest_check.cpp
    LINK_LIBRARIES GTest::gtest
    CXX_STANDARD 17)
endif()

if(gtest_links)
  set(QM2TXT_GTEST GTest::gtest)
  set(QM2TXT_GTEST_MAIN GTest::gtest_main)
  add_subdirectory(tests)
elseif(EXISTS ${QM2TXT_GTEST_SOURCE}/CMakeLists.txt)
  message(STATUS "qm2txt: building GoogleTest from ${QM2TXT_GTEST_SOURCE}")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # GoogleTest asks for an older CMake; it is built with the same link-time
  # optimisation as the tests, without a warning about the policy.
  set(CMAKE_POLICY_DEFAULT_CMP0069 NEW)
  add_subdirectory(${QM2TXT_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(QM2TXT_GTEST gtest)
  set(QM2TXT_GTEST_MAIN gtest_main)
  add_subdirectory(tests)
else()
  set(install_hint "install libgtest-dev (Debian, Ubuntu) or googletest, and configure again")
  message(STATUS "qm2txt: tests are off: GoogleTest was not found; ${install_hint}")
  add_test(NAME googletest_missing
    COMMAND ${CMAKE_COMMAND} -E echo "qm2txt: the tests need GoogleTest: ${install_hint}")
  set_tests_properties(googletest_missing PROPERTIES FAIL_REGULAR_EXPRESSION "GoogleTest")
endif()
