find_package(GTest REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Test)
include(GoogleTest)

# lpt_add_gtest(NAME sources... LIBS libs... [CORE]): a GoogleTest executable whose
# main() creates a QApplication on the offscreen platform (tests/support/TestMain.cpp), with
# LPT_BUILD_DIR in its environment. CORE: a QCoreApplication instead
# (tests/support/CoreTestMain.cpp), for tests that must not need Qt's GUI.
function(lpt_add_gtest name)
  cmake_parse_arguments(ARG "CORE" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
  if(ARG_CORE)
    set(test_main lpt_core_test_main)
  else()
    set(test_main lpt_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${test_main} ${ARG_LIBS} lpt_common_config)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  foreach(cfg Debug Release RelWithDebInfo MinSizeRel ${CMAKE_CONFIGURATION_TYPES})
    string(TOUPPER "${cfg}" CFG)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY_${CFG} ${CMAKE_BINARY_DIR}/tests)
  endforeach()
  set(properties TIMEOUT 120 ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  if(ARG_LABELS)
    list(APPEND properties LABELS ${ARG_LABELS})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties})
endfunction()
