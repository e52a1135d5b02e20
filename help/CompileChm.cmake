# Runs chmcmd on the staged project and copies the result into place only when
# it is sound: chmcmd can end with an empty file, or report an error and still
# leave one behind.
#   cmake -DCHMCMD=... -DSTAGE=dir -DPROJECT=help.hhp -DCHM=help.chm -DOUTPUT=path -P CompileChm.cmake
file(REMOVE "${STAGE}/${CHM}")
execute_process(
  COMMAND "${CHMCMD}" --verbosity 1 "${PROJECT}"
  WORKING_DIRECTORY "${STAGE}"
  OUTPUT_VARIABLE log
  ERROR_VARIABLE log
  RESULT_VARIABLE result)
if(EXISTS "${STAGE}/${CHM}")
  file(SIZE "${STAGE}/${CHM}" size)
else()
  set(size 0)
endif()
if(NOT result EQUAL 0 OR size EQUAL 0 OR log MATCHES "[Ee]rror")
  message(FATAL_ERROR "chmcmd could not compile ${PROJECT} (exit ${result}, ${size} bytes):\n${log}")
endif()
file(COPY_FILE "${STAGE}/${CHM}" "${OUTPUT}")
