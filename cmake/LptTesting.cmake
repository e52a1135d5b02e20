find_package(GTest REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Test)
include(GoogleTest)

# lpt_add_gtest(NAME [CORE] SOURCES sources... LIBS libs... LABELS labels...):
# a GoogleTest executable in tests/ of the build, with LPT_BUILD_DIR in its
# environment. Its main() (tests/support) creates a QApplication on the
# offscreen platform; with CORE a QCoreApplication, and the test links no Qt
# Widgets, so a core test shows that the core stands without them.
function(lpt_add_gtest name)
  cmake_parse_arguments(ARG "CORE" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
  if(ARG_CORE)
    set(main lpt_core_test_main)
  else()
    set(main lpt_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${main} ${ARG_LIBS} lpt_common_config)
  lpt_output_directory(RUNTIME ${CMAKE_BINARY_DIR}/tests TARGETS ${name})
  set(properties TIMEOUT 120 ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  if(ARG_LABELS)
    list(APPEND properties LABELS ${ARG_LABELS})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties})
endfunction()
