# Cross-building the Windows programs with Debian's mingw-w64 (posix threads,
# for std::thread): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/windows-x64-mingw.cmake
#   -DTXT2DBF_WINDOWS_SYSROOT=$(scripts/windows-deps.sh) ...
# The sysroot holds the static ICU and SQLite scripts/windows-deps.sh builds.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

# try_compile projects read this file again: they need the sysroot too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TXT2DBF_WINDOWS_SYSROOT)
set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${TXT2DBF_WINDOWS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One file that imports system DLLs only: the C and C++ runtimes and
# winpthreads linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest and gtest_discover_tests run the test programs through Wine (the
# project's CMakeLists gives each build tree a Wine prefix of its own).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
