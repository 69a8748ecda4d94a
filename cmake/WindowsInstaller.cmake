# The Windows packages (packaging/windows/packages.sh): the NSIS installer (Debian's makensis), the MSI (Debian's
# wixl and msibuild) and the portable .zip, all from one file list:
#   cmake --build build-windows --target installer
#     ->  build-windows/Rodarezuror-VERSION-setup.exe, Rodarezuror-VERSION.msi, Rodarezuror-VERSION.zip
include(WindowsResources)
find_program(MAKENSIS makensis REQUIRED)
find_program(WIXL wixl REQUIRED)
find_program(MSIBUILD msibuild REQUIRED)
find_program(ZIP zip REQUIRED)
set(_mingw_gcc /usr/lib/gcc/x86_64-w64-mingw32/12-posix)
set(_mingw_lib /usr/x86_64-w64-mingw32/lib)
set(_translations /usr/share/qt6/translations)
set(_pkg ${PROJECT_SOURCE_DIR}/packaging/windows)
set(_base ${CMAKE_BINARY_DIR}/Rodarezuror-${PROJECT_VERSION})
add_custom_command(
    OUTPUT ${_base}-setup.exe ${_base}.msi ${_base}.zip
    COMMAND bash ${_pkg}/packages.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
            ${RZ_QT_MINGW} ${_mingw_gcc} ${_mingw_lib} ${_translations}
    DEPENDS Rodarezuror Renovex ${RZ_ICON} ${_pkg}/packages.sh ${_pkg}/Rodarezuror.nsi ${_pkg}/Rodarezuror.wxs
            ${_pkg}/IniFile.idt ${_pkg}/Config_System.ini ${_pkg}/qt.conf
            ${PROJECT_SOURCE_DIR}/packaging/client/Rodarezuror.ini
    COMMENT "packages.sh: Rodarezuror-${PROJECT_VERSION}-setup.exe, .msi, .zip"
    VERBATIM)
add_custom_target(installer DEPENDS ${_base}-setup.exe ${_base}.msi ${_base}.zip)
