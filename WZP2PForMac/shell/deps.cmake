# Link needs of wzclient_shell (append only).
include(${CMAKE_CURRENT_LIST_DIR}/images/ShellArt.cmake)
list(APPEND WZCLIENT_SHELL_DEPS wzclient_shell_art)
