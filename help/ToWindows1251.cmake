# Writes one help source (UTF-8) as windows-1251, the code page that Russian
# compiled help is read in: chmcmd's full-text indexer cannot take UTF-8, and
# viewers decode the contents and the index through the file's language.
# A page's charset declaration is changed to match.
#   cmake -DSOURCE=in -DTARGET=out -DICONV=/usr/bin/iconv -P ToWindows1251.cmake
foreach(var SOURCE TARGET ICONV)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ToWindows1251.cmake: ${var} is not set")
  endif()
endforeach()

file(READ "${SOURCE}" text)
string(REPLACE "charset=utf-8" "charset=windows-1251" text "${text}")
file(WRITE "${TARGET}.utf8" "${text}")
execute_process(
  COMMAND "${ICONV}" -f UTF-8 -t WINDOWS-1251 "${TARGET}.utf8"
  OUTPUT_FILE "${TARGET}.tmp"
  ERROR_VARIABLE error
  RESULT_VARIABLE result)
file(REMOVE "${TARGET}.utf8")
if(NOT result EQUAL 0)
  file(REMOVE "${TARGET}.tmp")
  # Typically a character that windows-1251 lacks: write it as an HTML entity.
  message(FATAL_ERROR "${SOURCE}: cannot be written in windows-1251: ${error}")
endif()
file(RENAME "${TARGET}.tmp" "${TARGET}")
