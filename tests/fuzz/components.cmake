qm_add_fuzzer(fuzz_data_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/data_file_fuzz.cpp LIBS qm_commands)
