# Names each skipped test of a CTest run with the reason it gave, from the
# run's JUnit report: "skipped NAME: REASON", one line each.
# Usage: include() it and call report_skipped(<report>), or
#        cmake -D JUNIT=<report> -P cmake/skipped.cmake
function(report_skipped junit)
  if(NOT EXISTS ${junit})
    return()
  endif()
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
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  report_skipped(${JUNIT})
endif()
