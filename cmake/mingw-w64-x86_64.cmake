# Cross build for 64-bit Windows with Debian's MinGW-w64. The "-posix" compilers are the ones with
# POSIX threads (std::thread, std::mutex); the unsuffixed ones use the win32 thread model.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CALDRISE_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CALDRISE_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CALDRISE_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${CALDRISE_MINGW}-windres)

# Libraries of the target only: the toolchain's own and the prefix the dependencies were built into.
set(CMAKE_FIND_ROOT_PATH /usr/${CALDRISE_MINGW})
if(CALDRISE_WINDOWS_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${CALDRISE_WINDOWS_DEPS})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CALDRISE_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One executable that imports only the system's DLLs: no libstdc++ or winpthread DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
