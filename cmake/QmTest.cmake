# qm_add_gtest(name SOURCES ... LIBS ...)
# A GoogleTest program registered as one CTest test. In the Windows build CTest
# starts it through the cross-compiling emulator (Wine in the test prefix).
function(qm_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    LABELS "${ARG_LABELS}")
endfunction()
