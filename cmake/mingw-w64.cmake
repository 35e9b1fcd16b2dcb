# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 and runs the results under Wine.
# Usage: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DVOLTARI_WINDOWS_SDK=<folder> ...
#   VOLTARI_WINDOWS_SDK: the SDK that scripts/windows-sdk/get prints (Qt and the libraries
#   built for Windows); without it only the OS layer builds (-DVOLTARI_PLATFORM_ONLY=ON).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VOLTARI_MINGW_PREFIX x86_64-w64-mingw32)
# The "-posix" flavour: the default one has no std::thread.
set(CMAKE_C_COMPILER ${VOLTARI_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VOLTARI_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VOLTARI_MINGW_PREFIX}-windres)

# Checks of the compiler run this file again in a project of their own; they get the SDK too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VOLTARI_WINDOWS_SDK)
set(CMAKE_FIND_ROOT_PATH /usr/${VOLTARI_MINGW_PREFIX})
if(VOLTARI_WINDOWS_SDK)
    list(APPEND CMAKE_FIND_ROOT_PATH ${VOLTARI_WINDOWS_SDK}/prefix)
    list(APPEND CMAKE_PREFIX_PATH ${VOLTARI_WINDOWS_SDK}/prefix)
    # Qt's packages run its host tools (moc, uic) from Debian's Qt of the same release.
    set(QT_HOST_PATH /usr)
else()
    # The compiler's run-time libraries go into each program, so Wine needs no DLLs beside them.
    set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The 64-bit loader directly: Debian's "wine" wrapper warns on every start when the 32-bit
# half is missing, which is not needed here.
find_program(VOLTARI_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(VOLTARI_WINE NAMES wine64 wine)
if(VOLTARI_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VOLTARI_WINE})
endif()
