# Configures and builds the project in SOURCE with zavik-check CHECK in WORK, and expects
# the build to fail with a message naming the function `f`, and no image to be left.
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} -DZAVIK_SDK=${SDK} -DZAVIK_CHECK=${CHECK}
  RESULT_VARIABLE configured OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "the project did not configure:\n${out}\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}
  RESULT_VARIABLE built OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(built EQUAL 0)
  message(FATAL_ERROR "the build passed:\n${out}\n${err}")
endif()
set(pattern "divide\\.unchecked\\.bin: [0-9A-F]+ f(\\+0x[0-9a-f]+)? \\[F7 [0-9A-F ]+\\]: the player does not run IMUL of the accumulator; write instead: ")
if(NOT "${out}${err}" MATCHES "${pattern}")
  message(FATAL_ERROR "no message naming f:\n${out}\n${err}")
endif()
if(EXISTS ${WORK}/out/divide.bin)
  message(FATAL_ERROR "the image was left although the check failed")
endif()
