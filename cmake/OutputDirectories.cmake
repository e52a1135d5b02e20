# lpt_output_directory(<RUNTIME|LIBRARY|ARCHIVE> <dir> [TARGETS <target>...])
#
# A multi-configuration generator puts each configuration's files in a folder
# of its own unless the per-configuration property is set too, so the folder
# is set once plainly and once for every configuration a build may use. With
# TARGETS it is set on those targets; without, it becomes the default for the
# targets defined after the call (CMAKE_<kind>_OUTPUT_DIRECTORY and its
# _<CONFIG> forms, in the caller's scope).
function(lpt_output_directory kind dir)
  cmake_parse_arguments(ARG "" "" "TARGETS" ${ARGN})
  if(NOT kind MATCHES "^(RUNTIME|LIBRARY|ARCHIVE)$")
    message(FATAL_ERROR "lpt_output_directory: unknown kind ${kind}")
  endif()
  set(suffixes "_")
  foreach(cfg Debug Release RelWithDebInfo MinSizeRel ${CMAKE_CONFIGURATION_TYPES})
    string(TOUPPER "${cfg}" CFG)
    list(APPEND suffixes "_${CFG}")
  endforeach()
  list(REMOVE_DUPLICATES suffixes)
  foreach(suffix ${suffixes})
    # "_" stands for the plain property.
    string(REGEX REPLACE "^_$" "" suffix "${suffix}")
    if(ARG_TARGETS)
      set_target_properties(${ARG_TARGETS} PROPERTIES ${kind}_OUTPUT_DIRECTORY${suffix} ${dir})
    else()
      set(CMAKE_${kind}_OUTPUT_DIRECTORY${suffix} ${dir} PARENT_SCOPE)
    endif()
  endforeach()
endfunction()
