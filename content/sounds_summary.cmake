# One line for the encoded sounds of the game folder, in place of a line per sound.
#   cmake -DSOUND_DIR=... -DSTAMP=... -P sounds_summary.cmake
file(GLOB oggs ${SOUND_DIR}/*.ogg)
list(LENGTH oggs count)
set(bytes 0)
foreach(ogg ${oggs})
  file(SIZE ${ogg} size)
  math(EXPR bytes "${bytes} + ${size}")
endforeach()
math(EXPR kib "(${bytes} + 1023) / 1024")
message(STATUS "Sounds: ${count} encoded into ${SOUND_DIR} (${kib} KiB)")
file(TOUCH ${STAMP})
