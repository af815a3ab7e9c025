qm_add_fuzzer(fuzz_7z_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/7z_reader_fuzz.cpp LIBS qm_archive)
