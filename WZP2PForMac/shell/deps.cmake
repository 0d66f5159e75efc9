# Link needs of wzclient_shell (append only).
include(${CMAKE_CURRENT_LIST_DIR}/images/ShellArt.cmake)
list(APPEND WZCLIENT_SHELL_DEPS wzclient_shell_art)
# App-wide state keeps the video views' render objects; the tables show the
# device tree; the reachability check lists interfaces.
list(APPEND WZCLIENT_SHELL_DEPS wzsdk_metalview wzclient_database p2pstack)
