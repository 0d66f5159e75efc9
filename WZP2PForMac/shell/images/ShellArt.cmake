# The shell's images: drawn by MakeShellArt at build time and compiled into
# the resource ":/images/<name>.png". A new image is a new drawing in
# MakeShellArt.cpp and its name in the list below.
if(NOT TARGET wzclient_shell_art)
  set(_art_names titleBar_Image DeviceManage_Button_nor DeviceManage_Button_sel openCalender_Image)
  set(_art_dir ${CMAKE_CURRENT_BINARY_DIR}/shell_art)
  set(_art_files "")
  foreach(_n IN LISTS _art_names)
    list(APPEND _art_files ${_art_dir}/${_n}.png)
  endforeach()

  add_executable(wzclient_shell_makeart ${CMAKE_CURRENT_LIST_DIR}/MakeShellArt.cpp)
  target_link_libraries(wzclient_shell_makeart PRIVATE Qt6::Gui)
  add_custom_command(OUTPUT ${_art_files}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_art_dir}
    # a build-time tool: sanitizer leak reports must not fail the build
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:wzclient_shell_makeart> ${_art_dir}
    DEPENDS wzclient_shell_makeart
    COMMENT "Drawing the shell's images")
  set_source_files_properties(${_art_files} PROPERTIES GENERATED TRUE)

  add_library(wzclient_shell_art STATIC ${CMAKE_CURRENT_LIST_DIR}/ShellArt.cpp)
  target_link_libraries(wzclient_shell_art PUBLIC wz_includes Qt6::Gui)
  qt_add_resources(wzclient_shell_art shell_art PREFIX /images BASE ${_art_dir} FILES ${_art_files})
endif()
