# Cross build for 64-bit Windows with Debian's MinGW-w64 toolchain (POSIX threads).
#   RZ_QT_MINGW    prefix of Qt built for MinGW (bin/, lib/cmake/Qt6, plugins/)
#   RZ_MINGW_DEPS  prefix of the other libraries built for MinGW (libdeflate), with lib/pkgconfig
# Both come from the cache or, on the first configure, from the environment (scripts/windows sets them). moc,
# rcc and uic come from Debian's qt6-base-dev-tools, the same Qt version.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT RZ_QT_MINGW)
  set(RZ_QT_MINGW "$ENV{RZ_QT_MINGW}" CACHE PATH "Qt for MinGW (prefix)")
endif()
if(NOT RZ_MINGW_DEPS)
  set(RZ_MINGW_DEPS "$ENV{RZ_MINGW_DEPS}" CACHE PATH "Other libraries built for MinGW (prefix)")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${RZ_QT_MINGW} ${RZ_MINGW_DEPS})
set(CMAKE_PREFIX_PATH ${RZ_QT_MINGW} ${RZ_MINGW_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# pkg-config sees the MinGW libraries only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${RZ_MINGW_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")


# CTest runs the test programs under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${RZ_QT_MINGW})
