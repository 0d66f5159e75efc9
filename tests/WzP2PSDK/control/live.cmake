# Live view and decoding: the session against a fake camera, and end to end
# against the simulated camera with ffmpeg's decode as the reference.
wz_test(NAME test_wzsdk_control_live SOURCES LiveTest.cpp
  LIBS wzsdk_control wz_test_support LABELS unit MAIN qtcore)
wz_test(NAME test_wzsdk_control_decode SOURCES DecodeTest.cpp
  LIBS wzsdk_control camsim_lib wz_test_support LABELS unit MAIN qtcore)
wz_test(NAME test_wzsdk_control_live_e2e SOURCES LiveE2eTest.cpp
  LIBS wzsdk_control camsim_lib wz_test_support LABELS e2e MAIN qtcore RESOURCE_LOCK lan_ports)
