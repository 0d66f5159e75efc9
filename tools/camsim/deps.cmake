# Link needs of camsim_lib: each engineer appends, nobody removes.
list(APPEND CAMSIM_DEPS wz_base)
list(APPEND CAMSIM_DEPS p2pstack)
