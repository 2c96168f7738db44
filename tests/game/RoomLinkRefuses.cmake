# Builds the room-link fixture: the upper room's link check must link (a call down the order), the
# lower room's must not (a call up), and it must fail on that call. Prints the linker's words.
#   cmake -DFIXTURE=<dir> -DWORK=<scratch dir> -DMODULE=<GameRooms.cmake> -DGENERATOR=<generator>
#         -DCXX=<C++ compiler> -P RoomLinkRefuses.cmake
file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${FIXTURE} -B ${WORK} -G ${GENERATOR}
          -DCMAKE_CXX_COMPILER=${CXX} -DGAME_ROOMS_MODULE=${MODULE}
  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(failed)
  message(FATAL_ERROR "The fixture does not configure:\n${out}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} --target fixture_app_link_check
  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(failed)
  message(FATAL_ERROR "A call down the order was refused:\n${out}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} --target fixture_core_link_check
  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT failed)
  message(FATAL_ERROR "A call up the order linked:\n${out}")
endif()
if(NOT out MATCHES "undefined (reference to|symbol:) .?topOfTheHouse\\(\\)")
  message(FATAL_ERROR "The lower room's check failed, but not on the call up the order:\n${out}")
endif()
message("${out}")
