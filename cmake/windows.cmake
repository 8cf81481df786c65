# What the Windows build adds to the project (with cmake/windows-x64-mingw.cmake).
enable_language(RC)  # the programs' manifests

# ICU and SQLite are linked in; WIN32_LEAN_AND_MEAN also keeps <dlgs.h>'s
# control names (edt1, lbl1...) out of the program's own.
add_compile_definitions(U_STATIC_IMPLEMENTATION WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE _WIN32_WINNT=0x0A00)

# The tests run under Wine in a prefix of this build tree's own, made on
# first use (tests/windows/wine_run.sh).
if(CMAKE_CROSSCOMPILING)
  set(TXT2DBF_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/windows/wine_run.sh ${TXT2DBF_WINEPREFIX})
endif()
