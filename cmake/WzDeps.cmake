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

if(WZ_BUILD_UI)
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets OpenGL OpenGLWidgets Test)
  find_package(Qt6 QUIET COMPONENTS DBus)
else()
  find_package(Qt6 REQUIRED COMPONENTS Core Test)
endif()
set(CMAKE_AUTOMOC ON)
