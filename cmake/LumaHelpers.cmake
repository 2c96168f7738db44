# Small helpers shared by every folder's CMakeLists.txt.

# Adds every sub-folder of the current folder that has a CMakeLists.txt, in name order,
# so that each area (tests/audio, fuzz/files, apps/steamctl...) owns its own build file.
function(luma_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# luma_link_processes(target): the target starts other processes, its own child bodies among them
# (tests/support/process.h, tests/support/child_process.h). The library is made on first use, so that
# benchmarks have it in a build without tests.
function(luma_link_processes target)
  if(NOT TARGET luma_processes)
    add_library(luma_processes STATIC
      ${PROJECT_SOURCE_DIR}/tests/support/process.cpp ${PROJECT_SOURCE_DIR}/tests/support/child_process.cpp)
    target_link_libraries(luma_processes PRIVATE luma_warnings)
  endif()
  target_link_libraries(${target} PRIVATE luma_processes)
endfunction()

# luma_add_test(NAME name LABELS unit|gl|e2e SOURCES a.cpp b.cpp LIBS engine ... [TIMEOUT seconds]
#               [SERIAL] [WHOLE])
# A GoogleTest program whose cases CTest runs one by one, each a test of its own named
# name.Suite.Case with TIMEOUT (300 s unless given) as its limit (cmake/LumaTestCases.cmake lists
# them as CTest reads the tests), so that a slow case has the whole limit to itself and the cases
# run side by side. WHOLE runs the program as one test instead, named after it: for programs of
# quick checks in one process, whose whole run is seconds, where a process a case would cost many
# times the checks. Each test runs in a scratch folder of its own under the build tree, so that it
# never touches the user's files nor another's; SERIAL ones run with no other test beside them. Its main
# (tests/support/test_main.cpp) runs a child body instead when the program is started as one.
function(luma_add_test)
  cmake_parse_arguments(T "SERIAL;WHOLE" "NAME;TIMEOUT" "LABELS;SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} luma_test_main GTest::gtest GTest::gmock luma_warnings)
  # A test program's own code is checks and drivers: optimised lightly it compiles somewhat faster
  # (5-9% of the CPU, measured on a sample of test files), and the code under test keeps its
  # build's optimisation.
  target_compile_options(${T_NAME} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
  luma_link_processes(${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # Cases are tests of their own from the second run of CTest on; until the program is built it is
  # one test, named after it, so that a listing by label (the TSan stage builds only those) finds it.
  # Tests have no desktop session bus. Without an address the bus library starts one by forking
  # inside SDL's start-up, and under the sanitizers a child forked while another thread is in the
  # allocator hangs for ever; an address that is plainly not there fails at once, with no fork. The
  # Steam user is named, so that no test depends on the login name of whoever runs it.
  set(environment LUMA_SOURCE_DIR=${CMAKE_SOURCE_DIR} LUMA_BUILD_DIR=${CMAKE_BINARY_DIR}
    LUMA_GAME_DIR=${LUMA_GAME_DIR} LUMA_STEAM_USER=player)
  set(lock "")
  set(no_leak_check OFF)
  # Windows on one X server steal each other's focus: tests that open one take turns.
  if("gl" IN_LIST T_LABELS OR "e2e" IN_LIST T_LABELS)
    set(lock x_display)
    # No leak check in the processes that load Mesa's software renderer: in them the leak checker
    # of this compiler's sanitizer runtime now and then crashes in its own pointer scan, on a range
    # that starts near address 0 ("Tracer caught signal 11", after every test has passed), and Mesa
    # keeps blocks of its own in a module it unloads before the check. Our own code is leak-checked
    # by every other sanitizer test, which draws through the recorder.
    set(no_leak_check ON)
  endif()
  set(scratch ${CMAKE_BINARY_DIR}/test-scratch/${T_NAME})
  file(MAKE_DIRECTORY ${scratch})
  set(cases ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}-cases.cmake)
  file(GENERATE OUTPUT ${cases} CONTENT "set(luma_test_name [==[${T_NAME}]==])
set(luma_test_program [==[$<TARGET_FILE:${T_NAME}>]==])
set(luma_test_scratch [==[${scratch}]==])
set(luma_test_labels [==[${T_LABELS}]==])
set(luma_test_timeout ${T_TIMEOUT})
set(luma_test_environment [==[${environment}]==])
set(luma_test_lock [==[${lock}]==])
set(luma_test_no_leak_check ${no_leak_check})
set(luma_test_serial ${T_SERIAL})
set(luma_test_whole ${T_WHOLE})
include([==[${PROJECT_SOURCE_DIR}/cmake/LumaTestCases.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${cases})
endfunction()

# luma_clock_steam_callbacks(target)
# Times SteamAPI_RunCallbacks where the program's game calls it (tests/support/callback_clock.h):
# adds the clock and wraps the call at link time.
function(luma_clock_steam_callbacks target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/callback_clock.cpp)
  target_link_options(${target} PRIVATE -Wl,--wrap=_Z21SteamAPI_RunCallbacksv)
endfunction()

# luma_add_fuzzer(NAME name SOURCES a.cpp LIBS engine CORPUS dir [RUNS n])
# A libFuzzer target; CTest runs it for a bounded number of executions over its seed corpus
# (label fuzz), at most a minute on a slow machine. A crash, leak or sanitizer report fails the test.
function(luma_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;CORPUS;RUNS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_RUNS)
    set(F_RUNS 20000)
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS} luma_warnings)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  set(workdir ${CMAKE_BINARY_DIR}/fuzz-scratch/${F_NAME})
  file(MAKE_DIRECTORY ${workdir}/corpus)
  # New inputs go to a scratch corpus; the committed seeds are only read.
  add_test(NAME ${F_NAME}
    COMMAND ${F_NAME} -runs=${F_RUNS} -max_total_time=60 -rss_limit_mb=2048 ${workdir}/corpus ${F_CORPUS}
    WORKING_DIRECTORY ${workdir})
  set_tests_properties(${F_NAME} PROPERTIES LABELS fuzz TIMEOUT 300
    ENVIRONMENT "HOME=${workdir}/home;XDG_DATA_HOME=${workdir}/xdg;LUMA_STEAM_ROOT=${workdir}/steam")
endfunction()

# luma_add_bench(NAME name SOURCES a.cpp LIBS engine ...): a benchmark program that prints figures.
# A benchmark that starts child bodies calls runChildIfAsked first thing in its main.
function(luma_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} luma_warnings)
  luma_link_processes(${B_NAME})
endfunction()
