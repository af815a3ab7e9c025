# The installed tool chain. Both kinds of build install into one prefix, each its
# own part:
#
#   PREFIX/bin/quillbuild                              host build
#   PREFIX/share/quillmere/dialogs/standard/*          host build (with translations/*.qmt)
#   PREFIX/share/doc/quillmere/{README.md,source-format.md,commands.md}   host build
#   PREFIX/share/quillmere/engine/{setup.exe,zyr.lib}  Windows build
#
#   cmake --install build/release --prefix PREFIX
#   cmake --install build/win32 --prefix PREFIX
#
# quillbuild finds the engine and the pages from its own folder
# (QM_DATA_FROM_BIN, tools/builder/CMakeLists.txt), so the prefix can move.
include(GNUInstallDirs)
set(QM_INSTALL_DATA "${CMAKE_INSTALL_DATADIR}/quillmere")
set(QM_INSTALL_DOC "${CMAKE_INSTALL_DATADIR}/doc/quillmere")

if(QM_WIN32)
  if(TARGET setup AND TARGET zyr)
    # The files themselves: the import library of zyr.lib is of no use to a vendor.
    install(PROGRAMS $<TARGET_FILE:setup> $<TARGET_FILE:zyr> DESTINATION "${QM_INSTALL_DATA}/engine")
  endif()
elseif(TARGET quillbuild)
  install(TARGETS quillbuild RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/dialogs/standard/" DESTINATION "${QM_INSTALL_DATA}/dialogs/standard"
          FILES_MATCHING PATTERN "*.dfm" PATTERN "*.zyrf" PATTERN "*.qmt")
  install(FILES "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/docs/source-format.md"
          "${PROJECT_SOURCE_DIR}/docs/commands.md" DESTINATION "${QM_INSTALL_DOC}")
endif()
