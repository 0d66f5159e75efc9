# Audio of the camera session: the decode thread, what it plays and records,
# and the recorded audio file, without a network.
wz_test(NAME test_wzsdk_control_audio SOURCES AudioSessionTest.cpp
  LIBS wzsdk_control wz_test_support LABELS unit MAIN qtcore)
# Against the simulated camera over both transports: listening, talk, upload.
wz_test(NAME test_wzsdk_control_audio_e2e SOURCES AudioE2eTest.cpp
  LIBS wzsdk_control camsim_lib wz_test_support LABELS e2e MAIN qtcore RESOURCE_LOCK lan_ports)
