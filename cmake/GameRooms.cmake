# The game's rooms as libraries (game/README.md says why the order is what it is). Each room is a
# static library that links only the rooms below it. A static library is never linked on its own,
# so a call up the order would go unnoticed until a program happened to pull it in: each room also
# gets a check program that links every object of the room against the rooms below it and nothing
# else, and that link fails on a call to a room above, as CheckGameRooms.cmake fails on an include.
#
#   game_room_libraries(PREFIX <prefix> DIR <folder of the rooms> ROOMS <rooms, from the ground up>
#                       [LIBS <what every room may call, e.g. the engine>])
#
# Makes <prefix>_<room> for each room (its sources: every .cpp under DIR/<room>/) and
# <prefix>_<room>_link_check, built with everything else. Sets <prefix>_ROOM_TARGETS and
# <prefix>_CHECK_TARGETS in the caller's scope.
function(game_room_libraries)
  cmake_parse_arguments(R "" "PREFIX;DIR" "ROOMS;LIBS" ${ARGN})
  set(check_main ${CMAKE_CURRENT_BINARY_DIR}/${R_PREFIX}_room_link_check.cpp)
  file(CONFIGURE OUTPUT ${check_main}
    CONTENT "// Links one room of the game against the rooms below it; it is never run.\nint main() { return 0; }\n")

  set(below)
  set(room_targets)
  set(check_targets)
  foreach(room ${R_ROOMS})
    set(lib ${R_PREFIX}_${room})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${R_DIR}/${room}/*.cpp)
    add_library(${lib} STATIC ${sources})
    target_link_libraries(${lib} PUBLIC ${below} ${R_LIBS})

    set(check ${lib}_link_check)
    add_executable(${check} ${check_main})
    target_link_libraries(${check} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")

    list(APPEND room_targets ${lib})
    list(APPEND check_targets ${check})
    list(PREPEND below ${lib})
  endforeach()
  set(${R_PREFIX}_ROOM_TARGETS ${room_targets} PARENT_SCOPE)
  set(${R_PREFIX}_CHECK_TARGETS ${check_targets} PARENT_SCOPE)
endfunction()
