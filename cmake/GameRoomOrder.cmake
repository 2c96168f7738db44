# The game's rooms from the ground up (game/README.md): the include check and the room libraries
# both read this list.
set(GAME_ROOMS core persist world editor actors troll ui app)
