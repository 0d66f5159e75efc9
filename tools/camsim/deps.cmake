# Link needs of camsim_lib: each engineer appends, nobody removes.
list(APPEND CAMSIM_DEPS wz_base)
list(APPEND CAMSIM_DEPS p2pstack)
list(APPEND CAMSIM_DEPS wzsdk_control wzsdk_aes wzsdk_p2p wzsdk_data wzsdk_audio)
list(APPEND CAMSIM_DEPS wzsdk_video)
