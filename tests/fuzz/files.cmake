qm_add_fuzzer(fuzz_text_files SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_files_fuzz.cpp LIBS qm_commands)
target_include_directories(fuzz_text_files PRIVATE ${PROJECT_SOURCE_DIR}/tests/commands)
qm_add_fuzzer(fuzz_xml_commands SOURCES ${CMAKE_CURRENT_LIST_DIR}/xml_commands_fuzz.cpp LIBS qm_commands)
