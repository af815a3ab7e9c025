# Windows build: system libraries that are not the system's known libraries are
# bound on first call (delay-loaded) instead of at process start. The program is
# run from download folders, where a library named like a system one could lie
# beside it; at process start the loader would look there first, while by the time
# a delay-loaded library is first called, start-up has limited library loading to
# the system folder. Start-up is quicker too: a silent run never loads most of them.
#
# For each name, a delay-import library is made from mingw-w64's import library (its
# exports, as the import library names them) and an imported target of the same
# name stands in for it, so every target_link_libraries(... name) links it.
set(QM_DELAYED_SYSTEM_LIBRARIES
  bcrypt comctl32 gdiplus msimg32 ole32 oleaut32 propsys shell32 shlwapi version winmm)

# The delay-import libraries initialise a function's thunk, not its import slot:
# calls must go through the thunk, so system functions are not declared dllimport
# (plain imports have both and work either way).
add_compile_definitions(DECLSPEC_IMPORT=)

find_program(QM_NM NAMES i686-w64-mingw32-nm REQUIRED)
find_program(QM_DELAY_DLLTOOL NAMES i686-w64-mingw32-dlltool REQUIRED)
set(delay_dir ${CMAKE_BINARY_DIR}/delay-imports)
file(MAKE_DIRECTORY ${delay_dir})
foreach(name ${QM_DELAYED_SYSTEM_LIBRARIES})
  find_library(QM_IMPORT_${name} NAMES lib${name}.a REQUIRED)
  set(delay_lib ${delay_dir}/lib${name}_delay.a)
  if(NOT EXISTS ${delay_lib} OR ${QM_IMPORT_${name}} IS_NEWER_THAN ${delay_lib})
    execute_process(COMMAND ${QM_NM} -g ${QM_IMPORT_${name}} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "I __imp__[^\r\n]+" imports "${symbols}")
    set(def "LIBRARY ${name}.dll\nEXPORTS\n")
    list(REMOVE_DUPLICATES imports)
    foreach(import ${imports})
      string(REPLACE "I __imp__" "" export "${import}")
      string(APPEND def "${export}\n")
    endforeach()
    file(WRITE ${delay_dir}/${name}.def "${def}")
    execute_process(COMMAND ${QM_DELAY_DLLTOOL} -k -d ${delay_dir}/${name}.def -y ${delay_lib} -D ${name}.dll
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${delay_lib})
endforeach()
