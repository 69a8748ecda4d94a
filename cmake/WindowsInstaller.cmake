# The NSIS installer of the Windows build (packaging/windows/Rodarezuror.nsi), Debian's makensis:
#   cmake --build build-windows --target installer   ->   build-windows/Rodarezuror-VERSION-setup.exe
find_program(MAKENSIS makensis REQUIRED)
set(_mingw_gcc /usr/lib/gcc/x86_64-w64-mingw32/12-posix)
set(_mingw_lib /usr/x86_64-w64-mingw32/lib)
set(_translations /usr/share/qt6/translations)
set(RZ_INSTALLER ${CMAKE_BINARY_DIR}/Rodarezuror-${PROJECT_VERSION}-setup.exe)
add_custom_command(
    OUTPUT ${RZ_INSTALLER}
    COMMAND ${MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DOUT=${RZ_INSTALLER}
            -DBIN=${CMAKE_RUNTIME_OUTPUT_DIRECTORY} -DQT=${RZ_QT_MINGW} -DMINGW_GCC=${_mingw_gcc}
            -DMINGW_LIB=${_mingw_lib} -DTRANSLATIONS=${_translations}
            -DPKG=${PROJECT_SOURCE_DIR}/packaging/windows
            ${PROJECT_SOURCE_DIR}/packaging/windows/Rodarezuror.nsi
    DEPENDS Rodarezuror Renovex ${PROJECT_SOURCE_DIR}/packaging/windows/Rodarezuror.nsi
            ${PROJECT_SOURCE_DIR}/packaging/windows/Config_System.ini ${PROJECT_SOURCE_DIR}/packaging/windows/qt.conf
            ${PROJECT_SOURCE_DIR}/packaging/client/Rodarezuror.ini
    COMMENT "makensis: Rodarezuror-${PROJECT_VERSION}-setup.exe"
    VERBATIM)
add_custom_target(installer DEPENDS ${RZ_INSTALLER})
