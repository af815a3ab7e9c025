# The wizard pages' readers of support files: HTML pages shown in a page's
# viewer, and the links and refresh targets they carry.
qm_add_fuzzer(fuzz_html_document
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_html_document.cpp
  LIBS qm_ui)
