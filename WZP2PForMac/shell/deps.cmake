# Link needs of wzclient_shell (append only).
include(${CMAKE_CURRENT_LIST_DIR}/images/ShellArt.cmake)
list(APPEND WZCLIENT_SHELL_DEPS wzclient_shell_art)
# App-wide state keeps the video views' render objects; the tables show the
# device tree.
list(APPEND WZCLIENT_SHELL_DEPS wzsdk_metalview wzclient_database)
# The run log switches the SDK loggers; the one-key add runs the LAN search.
list(APPEND WZCLIENT_SHELL_DEPS wzsdk_tools)
# Start-up and shutdown: the SDK's start, the application's output volume,
# the loggers; the display-sleep inhibit over D-Bus where Qt has it.
list(APPEND WZCLIENT_SHELL_DEPS wzsdk_p2p wzsdk_audio wzsdk_tools)
if(TARGET Qt6::DBus AND NOT TARGET wzclient_shell_dbus)
  add_library(wzclient_shell_dbus INTERFACE)
  target_link_libraries(wzclient_shell_dbus INTERFACE Qt6::DBus)
  target_compile_definitions(wzclient_shell_dbus INTERFACE WZ_HAVE_QTDBUS=1)
endif()
if(TARGET wzclient_shell_dbus)
  list(APPEND WZCLIENT_SHELL_DEPS wzclient_shell_dbus)
endif()
# The frame geometry helpers, shared with Lanscout.
list(APPEND WZCLIENT_SHELL_DEPS wz_uikit)
