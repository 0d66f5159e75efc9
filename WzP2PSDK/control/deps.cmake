# Link needs of wzsdk_control. Its sources see only the headers of these
# (and of what they link): link what a source includes, downward only.
list(APPEND WZSDK_CONTROL_DEPS wzsdk_p2p wz_base)
list(APPEND WZSDK_CONTROL_DEPS wz_base wzsdk_tools Qt6::Core)
# Pictures leave the camera through the frame bridge; the views are above.
list(APPEND WZSDK_CONTROL_DEPS wzsdk_aes wzsdk_framebridge)
list(APPEND WZSDK_CONTROL_DEPS wzsdk_push)
list(APPEND WZSDK_CONTROL_DEPS wzsdk_data platform_foundation)
list(APPEND WZSDK_CONTROL_DEPS wzsdk_audio)
list(APPEND WZSDK_CONTROL_DEPS wzsdk_video)
list(APPEND WZSDK_CONTROL_DEPS wzsdk_imageview)
# Snapshots are handed out as QImage values (Qt Gui, no widgets).
list(APPEND WZSDK_CONTROL_DEPS Qt6::Gui)
