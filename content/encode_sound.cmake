# Encodes one of the game's sounds. Quiet when it goes well (the content build prints one line
# for all of them); the encoder's own words, and a failed build, when it does not.
#   cmake -DCDXHOST=... -DIN=x.wav -DOUT=x.ogg -P encode_sound.cmake
execute_process(COMMAND ${CDXHOST} encode ${IN} ${OUT} --quality 0.2
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${out}${err}")
endif()
