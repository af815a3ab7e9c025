qm_add_fuzzer(fuzz_expression SOURCES ${CMAKE_CURRENT_LIST_DIR}/expression_fuzz.cpp LIBS qm_script)
qm_add_fuzzer(fuzz_compile_pass SOURCES ${CMAKE_CURRENT_LIST_DIR}/compile_pass_fuzz.cpp LIBS qm_script)
