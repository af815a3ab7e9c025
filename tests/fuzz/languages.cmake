qm_add_fuzzer(fuzz_translations SOURCES ${CMAKE_CURRENT_LIST_DIR}/translations_fuzz.cpp LIBS qm_bootstrap)
