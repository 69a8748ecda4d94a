# Strictness in one place: every target links rz_options.
option(RZ_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" ON)
option(RZ_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

add_library(rz_options INTERFACE)
# Includes name their file by its path from the repository root: "client/app/Queries.h".
target_include_directories(rz_options INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
target_compile_features(rz_options INTERFACE cxx_std_20)
target_compile_options(rz_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
    -Wnull-dereference -Wimplicit-fallthrough -finput-charset=UTF-8 -fexec-charset=UTF-8)
if(RZ_WARNINGS_AS_ERRORS)
  target_compile_options(rz_options INTERFACE -Werror)
endif()
target_compile_definitions(rz_options INTERFACE
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_FOREACH
    QT_DISABLE_DEPRECATED_BEFORE=0x060400)
if(RZ_SANITIZE)
  target_compile_options(rz_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                              -fno-sanitize-recover=undefined)
  target_link_options(rz_options INTERFACE -fsanitize=address,undefined)
endif()

# Where the tests find the stand-in servers: this build's programs, or for the Windows build under Wine the
# Linux build's (RZ_SERVER_BIN_DIR).
set(RZ_SERVER_BIN_DIR "" CACHE PATH "Folder of standin-dataserver and standin-updateserver (default: this build's)")

# One Qt Test executable per test class, run headless by CTest.
#   rz_add_test(NAME tst_x SOURCES a.cpp LIBS lib1 lib2 [ENV K=V ...] [TIMEOUT s] [LABELS l])
function(rz_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE rz_options Qt6::Test ${T_LIBS})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(_bin ${CMAKE_BINARY_DIR}/bin)
  if(RZ_SERVER_BIN_DIR)
    set(_bin ${RZ_SERVER_BIN_DIR})
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
      TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;RZ_BIN_DIR=${_bin};RZ_SOURCE_DIR=${CMAKE_SOURCE_DIR};${T_ENV}")
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

function(rz_add_format_target)
  find_program(CLANG_FORMAT NAMES clang-format clang-format-14)
  if(NOT CLANG_FORMAT)
    return()
  endif()
  file(GLOB_RECURSE _rz_sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/common/*.cpp ${CMAKE_SOURCE_DIR}/common/*.h
       ${CMAKE_SOURCE_DIR}/wireformat/*.cpp ${CMAKE_SOURCE_DIR}/wireformat/*.h
       ${CMAKE_SOURCE_DIR}/client/*.cpp ${CMAKE_SOURCE_DIR}/client/*.h
       ${CMAKE_SOURCE_DIR}/updater/*.cpp ${CMAKE_SOURCE_DIR}/updater/*.h
       ${CMAKE_SOURCE_DIR}/standins/*.cpp ${CMAKE_SOURCE_DIR}/standins/*.h
       ${CMAKE_SOURCE_DIR}/tools/*.cpp ${CMAKE_SOURCE_DIR}/tools/*.h
       ${CMAKE_SOURCE_DIR}/tests/*.cpp ${CMAKE_SOURCE_DIR}/tests/*.h
       ${CMAKE_SOURCE_DIR}/bench/*.cpp ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
  add_custom_target(format COMMAND ${CLANG_FORMAT} -i ${_rz_sources} COMMENT "clang-format")
  add_custom_target(format-check COMMAND ${CLANG_FORMAT} --dry-run --Werror ${_rz_sources}
                    COMMENT "clang-format check")
endfunction()
