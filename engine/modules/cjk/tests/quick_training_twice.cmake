# Runs the CJK trainer's quick run (300 Japanese classes) twice and fails
# unless both runs write the same file.
#   cmake -DTRAINER=... -DWORK=... -P quick_training_twice.cmake
foreach(run a b)
  file(REMOVE_RECURSE ${WORK}/${run})
  file(MAKE_DIRECTORY ${WORK}/${run})
  execute_process(COMMAND ${TRAINER} --cjk ${WORK}/${run} --quick --threads 2
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "quick run ${run} failed: ${rc}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/a/jocr ${WORK}/b/jocr RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "two quick runs of the trainer wrote different files")
endif()
file(REMOVE_RECURSE ${WORK})
