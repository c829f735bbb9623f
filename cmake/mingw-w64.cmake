# Cross-compiling for 64-bit Windows with MinGW-w64 (the posix thread model,
# which std::thread and std::mutex need).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

# The libraries built for Windows live in their own prefix; nothing from the
# host may be found in their place.
set(ZEPHRA_WINDOWS_PREFIX "" CACHE PATH "Prefix holding the cross-built libraries")
set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${ZEPHRA_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(ZEPHRA_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} "${ZEPHRA_WINDOWS_PREFIX}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
  set(ENV{PKG_CONFIG_PATH} "")
endif()
