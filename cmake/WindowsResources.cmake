# The Windows programs' resources and link: icon, manifest and version details, the MinGW runtime linked in.
#   rz_windows_program(TARGET "Descrição")
# The icon is made at build time from packaging/client/rodarezuror.svg (rsvg-convert draws each size, ImageMagick
# packs them into one .ico), so the Linux desktop icon and the Windows one never differ.
enable_language(RC)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(IMAGEMAGICK_CONVERT convert REQUIRED)
set(RZ_COMPANY "Rodarezuror")
set(RZ_ICON ${CMAKE_BINARY_DIR}/packaging/rodarezuror.ico)
set(RZ_MANIFEST ${PROJECT_SOURCE_DIR}/packaging/windows/programa.manifest)
set(_svg ${PROJECT_SOURCE_DIR}/packaging/client/rodarezuror.svg)
set(_sizes 16 24 32 48 64 256)
set(_pngs)
foreach(_s IN LISTS _sizes)
  list(APPEND _pngs ${CMAKE_BINARY_DIR}/packaging/icon-${_s}.png)
endforeach()
set(_draw)
foreach(_s IN LISTS _sizes)
  list(APPEND _draw COMMAND ${RSVG_CONVERT} -w ${_s} -h ${_s} -o ${CMAKE_BINARY_DIR}/packaging/icon-${_s}.png ${_svg})
endforeach()
add_custom_command(
    OUTPUT ${RZ_ICON}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    ${_draw}
    COMMAND ${IMAGEMAGICK_CONVERT} ${_pngs} ${RZ_ICON}
    DEPENDS ${_svg}
    COMMENT "rodarezuror.ico from rodarezuror.svg"
    VERBATIM)
add_custom_target(windows_icon DEPENDS ${RZ_ICON})

function(rz_windows_program target description)
  set(RZ_PROGRAM ${target})
  set(RZ_DESCRIPTION "${description}")
  set(_rc ${CMAKE_BINARY_DIR}/packaging/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/programa.rc.in ${_rc} @ONLY)
  target_sources(${target} PRIVATE ${_rc})
  set_source_files_properties(${_rc} PROPERTIES OBJECT_DEPENDS "${RZ_ICON};${RZ_MANIFEST}")
  add_dependencies(${target} windows_icon)
  # A window program, without a console. The MinGW runtime (libgcc, libstdc++, winpthread) goes into the
  # program: Renovex replaces one program file, which then never depends on the release of the DLLs beside it.
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  target_link_options(${target} PRIVATE -static)
endfunction()

rz_windows_program(Rodarezuror "Autorizações, cadastros e relatórios da rede de cartão-saúde")
rz_windows_program(Renovex "Atualização on-line do Rodarezuror")
