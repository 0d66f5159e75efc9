# Link needs of wzsdk_tools (append only).
# The LAN search shares the protocol's wire pieces and sockets with the set-up tool.
list(APPEND WZSDK_TOOLS_DEPS wzsdk_lansearch)
