# Refuses an include that runs up the order of the game's rooms (game/README.md says why the
# order is what it is). A file may include headers of its own room and of the rooms below it.
#   cmake -DGAME_DIR=<path to game/> [-DSTAMP=<file touched on success>] -P CheckGameRooms.cmake

# From the ground up.
set(rooms core persist world editor actors troll ui app)

if(NOT GAME_DIR)
  message(FATAL_ERROR "GAME_DIR is not set")
endif()

set(problems)
file(GLOB entries RELATIVE ${GAME_DIR} ${GAME_DIR}/*)
foreach(entry ${entries})
  if(IS_DIRECTORY ${GAME_DIR}/${entry})
    list(FIND rooms ${entry} rank)
    if(rank EQUAL -1)
      list(APPEND problems "game/${entry}/ has no place in the order: add it to game/README.md and here")
    endif()
  endif()
endforeach()

file(GLOB_RECURSE sources RELATIVE ${GAME_DIR} ${GAME_DIR}/*.h ${GAME_DIR}/*.cpp)
foreach(source ${sources})
  string(REGEX MATCH "^[^/]+" room ${source})
  list(FIND rooms ${room} rank)
  if(rank EQUAL -1)
    continue()  # a file directly in game/ (none today) or an unplaced room, reported above
  endif()
  file(STRINGS ${GAME_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"game/")
  foreach(line ${includes})
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
    string(REGEX REPLACE "^game/([^/]+)/.*$" "\\1" to_room "${header}")
    list(FIND rooms ${to_room} to_rank)
    set(arrow "game/${source} -> ${header}")
    if(to_rank EQUAL -1)
      list(APPEND problems "${arrow}: game/${to_room}/ is not a room")
    elseif(to_rank GREATER rank)
      list(APPEND problems "${arrow}: ${room} may not include ${to_room}, which lies above it")
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Includes against the order of the game's rooms:\n  ${text}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
