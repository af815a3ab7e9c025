qm_add_fuzzer(fuzz_script_loader SOURCES ${CMAKE_CURRENT_LIST_DIR}/script_loader_fuzz.cpp LIBS qm_script)
qm_add_fuzzer(fuzz_expansion SOURCES ${CMAKE_CURRENT_LIST_DIR}/expansion_fuzz.cpp LIBS qm_script)
