# Link needs of wzsdk_control: each engineer appends, nobody removes.
list(APPEND WZSDK_CONTROL_DEPS wzsdk_p2p wz_base)
list(APPEND WZSDK_CONTROL_DEPS wz_base wzsdk_tools Qt6::Core)
list(APPEND WZSDK_CONTROL_DEPS wzsdk_aes wzsdk_metalview)
list(APPEND WZSDK_CONTROL_DEPS wzsdk_push)
list(APPEND WZSDK_CONTROL_DEPS wzsdk_data platform_foundation)
list(APPEND WZSDK_CONTROL_DEPS wzsdk_audio)
list(APPEND WZSDK_CONTROL_DEPS wzsdk_video)
list(APPEND WZSDK_CONTROL_DEPS wzsdk_imageview)
