# Run by CTest as it reads the build tree's tests (see luma_add_test): registers every case of one
# test program as a test of its own, named PROGRAM.Suite.Case, so that the time limit holds for a
# case rather than for a whole program and the cases of one program run side by side. Each case
# runs in a scratch folder of its own (numbered in the order of the program's cases.txt), with its
# own home, data folder and Steam root, as a program of its own would.
#
# Set by the including file: luma_test_name, luma_test_program, luma_test_scratch, luma_test_labels,
# luma_test_timeout, luma_test_environment (entries for every case), luma_test_lock (a resource the
# cases take turns at, or empty), luma_test_no_leak_check, luma_test_serial (each case runs alone),
# luma_test_whole (the program is one test).

function(luma_register_case name folder)
  file(MAKE_DIRECTORY "${folder}")
  add_test("${name}" "${luma_test_program}" ${ARGN})
  set(environment
    "HOME=${folder}/home" "XDG_DATA_HOME=${folder}/xdg" "LUMA_STEAM_ROOT=${folder}/steam"
    "DBUS_SESSION_BUS_ADDRESS=unix:path=${folder}/no-session-bus" ${luma_test_environment})
  set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${folder}" LABELS "${luma_test_labels}"
    TIMEOUT ${luma_test_timeout} ENVIRONMENT "${environment}")
  if(luma_test_lock)
    set_tests_properties("${name}" PROPERTIES RESOURCE_LOCK "${luma_test_lock}")
  endif()
  if(luma_test_serial)
    set_tests_properties("${name}" PROPERTIES RUN_SERIAL TRUE)
  endif()
  if(luma_test_no_leak_check)
    set_tests_properties("${name}" PROPERTIES ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::detect_leaks=0")
  endif()
endfunction()

# The program's cases, one "Suite.Case" a line, listed anew whenever the program is newer than the list.
set(luma_case_list "${luma_test_scratch}/cases.txt")
if(luma_test_whole OR NOT EXISTS "${luma_test_program}")
  # Whole, or not built (yet): one test for the whole program, so that a listing by label still
  # names it.
  luma_register_case("${luma_test_name}" "${luma_test_scratch}")
  return()
endif()
if(NOT EXISTS "${luma_case_list}" OR "${luma_test_program}" IS_NEWER_THAN "${luma_case_list}")
  execute_process(COMMAND "${luma_test_program}" --gtest_list_tests
    WORKING_DIRECTORY "${luma_test_scratch}" OUTPUT_VARIABLE luma_listing RESULT_VARIABLE luma_listed
    ERROR_VARIABLE luma_listing_errors TIMEOUT 120)
  set(luma_cases "")
  if(luma_listed EQUAL 0)
    # "Suite." lines, then the suite's "  Case" lines; "  # GetParam() = ..." after a name is a note.
    string(REPLACE ";" "," luma_listing "${luma_listing}")
    string(REPLACE "\n" ";" luma_lines "${luma_listing}")
    set(luma_suite "")
    foreach(luma_line IN LISTS luma_lines)
      string(REGEX REPLACE "#.*" "" luma_entry "${luma_line}")
      string(STRIP "${luma_entry}" luma_entry)
      if(luma_entry STREQUAL "")
        continue()
      elseif(luma_line MATCHES "^ ")
        # Disabled cases are not run here (a test that wants one runs it itself).
        if(NOT luma_suite MATCHES "^DISABLED_|/DISABLED_" AND NOT luma_entry MATCHES "^DISABLED_")
          list(APPEND luma_cases "${luma_suite}${luma_entry}")
        endif()
      else()
        set(luma_suite "${luma_entry}")
      endif()
    endforeach()
  endif()
  if(luma_cases)
    string(REPLACE ";" "\n" luma_case_lines "${luma_cases}")
    file(WRITE "${luma_case_list}" "${luma_case_lines}\n")
  else()
    # A program that cannot list its cases runs whole, so that its failure is seen.
    file(REMOVE "${luma_case_list}")
    luma_register_case("${luma_test_name}" "${luma_test_scratch}")
    return()
  endif()
else()
  file(STRINGS "${luma_case_list}" luma_cases)
endif()

set(luma_case_number 0)
foreach(luma_case IN LISTS luma_cases)
  math(EXPR luma_case_number "${luma_case_number} + 1")
  luma_register_case("${luma_test_name}.${luma_case}" "${luma_test_scratch}/${luma_case_number}"
    "--gtest_filter=${luma_case}")
endforeach()
