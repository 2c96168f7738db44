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

# luma_add_test(NAME name LABELS unit|gl|e2e SOURCES a.cpp b.cpp LIBS engine ...)
# A GoogleTest program registered with CTest under the given labels. Tests run in their own
# scratch folder under the build tree so that they never touch the user's files. Its main
# (tests/support/test_main.cpp) runs a child body instead when the program is started as one.
function(luma_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "LABELS;SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} luma_test_main GTest::gtest GTest::gmock luma_warnings)
  luma_link_processes(${T_NAME})
  set(workdir ${CMAKE_BINARY_DIR}/test-scratch/${T_NAME})
  file(MAKE_DIRECTORY ${workdir})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} WORKING_DIRECTORY ${workdir})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # Tests have no desktop session bus. Without an address the bus library starts one by forking
  # inside SDL's start-up, and under the sanitizers a child forked while another thread is in the
  # allocator hangs for ever; an address that is plainly not there fails at once, with no fork.
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "HOME=${workdir}/home;XDG_DATA_HOME=${workdir}/xdg;LUMA_STEAM_ROOT=${workdir}/steam;LUMA_SOURCE_DIR=${CMAKE_SOURCE_DIR};LUMA_BUILD_DIR=${CMAKE_BINARY_DIR};LUMA_GAME_DIR=${LUMA_GAME_DIR};DBUS_SESSION_BUS_ADDRESS=unix:path=${workdir}/no-session-bus")
  # Windows on one X server steal each other's focus: tests that open one take turns.
  if("gl" IN_LIST T_LABELS OR "e2e" IN_LIST T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK x_display)
    # No leak check in the processes that load Mesa's software renderer: in them the leak checker
    # of this compiler's sanitizer runtime now and then crashes in its own pointer scan, on a range
    # that starts near address 0 ("Tracer caught signal 11", after every test has passed), and Mesa
    # keeps blocks of its own in a module it unloads before the check. Our own code is leak-checked
    # by every other sanitizer test, which draws through the recorder.
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::detect_leaks=0")
  endif()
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
