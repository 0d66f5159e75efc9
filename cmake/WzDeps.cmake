# Outside libraries, each behind one imported target so that library folders
# name what they use and nothing else.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)

pkg_check_modules(WZ_FFMPEG REQUIRED IMPORTED_TARGET
  libavcodec libavformat libavutil libswscale libswresample)
pkg_check_modules(WZ_OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(WZ_PULSE IMPORTED_TARGET libpulse-simple)

find_library(WZ_FAAD_LIB faad REQUIRED)
find_path(WZ_FAAD_INCLUDE neaacdec.h REQUIRED)
add_library(wz_faad INTERFACE)
target_link_libraries(wz_faad INTERFACE ${WZ_FAAD_LIB})
target_include_directories(wz_faad INTERFACE ${WZ_FAAD_INCLUDE})

# libyuv ships no pkg-config file on Debian
find_library(WZ_YUV_LIB yuv REQUIRED)
find_path(WZ_YUV_INCLUDE libyuv.h REQUIRED)
add_library(wz_yuv INTERFACE)
target_link_libraries(wz_yuv INTERFACE ${WZ_YUV_LIB})
target_include_directories(wz_yuv INTERFACE ${WZ_YUV_INCLUDE})
add_library(wz::yuv ALIAS wz_yuv)

add_library(wz::ffmpeg ALIAS PkgConfig::WZ_FFMPEG)
add_library(wz::openal ALIAS PkgConfig::WZ_OPENAL)
add_library(wz::faad ALIAS wz_faad)

if(WZ_SANITIZE STREQUAL "thread")
  # The race checker sees only code built with it, so this build links a Qt
  # built with it too (scripts/tsan-qt, which scripts/test runs first): Qt's
  # own locks, atomics and threads are then seen as they are.
  set(WZ_TSAN_QT "" CACHE PATH "Qt built with ThreadSanitizer (empty: the one scripts/tsan-qt builds)")
  set(_wz_tsan_qt "${WZ_TSAN_QT}")
  if(NOT _wz_tsan_qt)
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/tsan-qt --prefix
      OUTPUT_VARIABLE _wz_tsan_qt OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  if(NOT _wz_tsan_qt OR NOT EXISTS "${_wz_tsan_qt}/.wz-tsan-qt-complete")
    message(FATAL_ERROR "The ThreadSanitizer build needs Qt built with it; "
      "run scripts/tsan-qt first (it builds one into ${_wz_tsan_qt}).")
  endif()
  # A folder configured before against the system's Qt forgets where that was.
  get_cmake_property(_wz_cached CACHE_VARIABLES)
  foreach(_wz_var IN LISTS _wz_cached)
    if(_wz_var MATCHES "^Qt6[A-Za-z]*_DIR$")
      string(FIND "${${_wz_var}}" "${_wz_tsan_qt}/" _wz_at)
      if(NOT _wz_at EQUAL 0)
        unset(${_wz_var} CACHE)
      endif()
    endif()
  endforeach()
  list(PREPEND CMAKE_PREFIX_PATH "${_wz_tsan_qt}")
endif()

if(WZ_BUILD_UI)
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets OpenGL OpenGLWidgets Test)
  find_package(Qt6 QUIET COMPONENTS DBus)
else()
  find_package(Qt6 REQUIRED COMPONENTS Core Test)
endif()
set(CMAKE_AUTOMOC ON)
