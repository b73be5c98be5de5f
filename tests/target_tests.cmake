# The checks of each target against its assembler, made when CTest runs from
# the target table that qm2asm --list-targets writes, so that a target added
# to the table is checked with no other change.  Included by CTest, with
# QM2ASM, NEEDS, SOURCE and BUILD set (tests/CMakeLists.txt).
execute_process(COMMAND "${QM2ASM}" --list-targets OUTPUT_VARIABLE listed RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  add_test(target_table sh -c "echo 'qm2asm --list-targets failed: build qm2asm first'; exit 1")
  return()
endif()
string(REGEX REPLACE "\n$" "" listed "${listed}")
string(REPLACE "\n" ";" lines "${listed}")
set(all_needed "")
foreach(line IN LISTS lines)
  # name, title, package, commands, shift option and "source", apart by tabs;
  # the code form's line, which ends in "code", has no assembler
  if(line MATCHES "\tcode$")
    continue()
  endif()
  string(REGEX MATCH "^([^\t]*)\t[^\t]*\t([^\t]*)\t([^ \t]*)" fields "${line}")
  set(name ${CMAKE_MATCH_1})
  set(package ${CMAKE_MATCH_2})
  set(program ${CMAKE_MATCH_3})
  string(APPEND all_needed " ${program}:${package}")
  add_test(interop_${name} sh ${NEEDS} "bash:bash ${program}:${package}"
           bash ${SOURCE}/tests/interop.sh ${BUILD} ${name})
  set_tests_properties(interop_${name} PROPERTIES LABELS interop SKIP_RETURN_CODE 77 TIMEOUT 300)
  add_test(reserved_${name} sh ${NEEDS} "python3:python3 ${program}:${package}"
           python3 ${SOURCE}/tests/measure_reserved.py ${BUILD} ${name})
  set_tests_properties(reserved_${name} PROPERTIES LABELS interop SKIP_RETURN_CODE 77 TIMEOUT 300)
endforeach()

# The bounded differential run; tests/differential.py BUILD --cases N is the long one.
add_test(differential sh ${NEEDS} "python3:python3${all_needed}"
         python3 ${SOURCE}/tests/differential.py ${BUILD} --cases 3000)
set_tests_properties(differential PROPERTIES LABELS interop SKIP_RETURN_CODE 77 TIMEOUT 600)
# The bounded run of every shape, with character constants, GLOBAL, DM and DEFM;
# tests/differential.py BUILD --wide --cases N is the long one.
add_test(differential_wide sh ${NEEDS} "python3:python3${all_needed}"
         python3 ${SOURCE}/tests/differential.py ${BUILD} --wide --cases 1000)
set_tests_properties(differential_wide PROPERTIES LABELS interop SKIP_RETURN_CODE 77 TIMEOUT 600)
# The bounded run on whole programs; tests/programs.py BUILD --programs N is the long one.
add_test(differential_programs sh ${NEEDS} "python3:python3${all_needed}"
         python3 ${SOURCE}/tests/programs.py ${BUILD} --programs 300 --smaller 0)
set_tests_properties(differential_programs PROPERTIES LABELS interop SKIP_RETURN_CODE 77 TIMEOUT 600)
# qm2asm bin's code of the examples against each assembler's.
add_test(bin_examples sh ${NEEDS} "python3:python3${all_needed}"
         python3 ${SOURCE}/tests/z80_examples.py ${BUILD} --bin)
set_tests_properties(bin_examples PROPERTIES LABELS interop SKIP_RETURN_CODE 77 TIMEOUT 300)
# qm2asm bin on the same programs, against the code each means; with
# --assemblers, against each assembler's code too where nothing is named.
add_test(bin_programs sh ${NEEDS} "python3:python3${all_needed}"
         python3 ${SOURCE}/tests/bin_programs.py ${BUILD} --programs 500)
set_tests_properties(bin_programs PROPERTIES LABELS interop SKIP_RETURN_CODE 77 TIMEOUT 600)
add_test(bin_programs_assemblers sh ${NEEDS} "python3:python3${all_needed}"
         python3 ${SOURCE}/tests/bin_programs.py ${BUILD} --programs 300 --assemblers)
set_tests_properties(bin_programs_assemblers PROPERTIES LABELS interop SKIP_RETURN_CODE 77
                     TIMEOUT 600)
# Every recipe of the README and the manual pages, run as it is written.
add_test(recipes sh ${NEEDS} "python3:python3${all_needed}"
         python3 ${SOURCE}/tests/recipes.py ${BUILD})
set_tests_properties(recipes PROPERTIES LABELS interop SKIP_RETURN_CODE 77 TIMEOUT 300)
add_test(interop_agreement sh ${NEEDS} "bash:bash${all_needed}"
         bash ${SOURCE}/tests/interop.sh ${BUILD} agree)
set_tests_properties(interop_agreement PROPERTIES LABELS interop SKIP_RETURN_CODE 77 TIMEOUT 600)
