qm_add_fuzzer(fuzz_text_commands SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_commands_fuzz.cpp LIBS qm_commands)
