# Link needs of wzsdk_p2p: each engineer appends, nobody removes.
list(APPEND WZSDK_P2P_DEPS platform_foundation wzsdk_tools p2pstack wz_base Qt6::Core)
list(APPEND WZSDK_P2P_DEPS platform_ppcs wzsdk_aes)
