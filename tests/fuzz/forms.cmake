# Dialog designs (both encodings) and rules files.
qm_add_fuzzer(fuzz_form_reader
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_form_reader.cpp
  LIBS qm_forms)
