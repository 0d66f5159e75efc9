# Audio of the camera session: the decode thread, what it plays and records,
# and the recorded audio file, without a network.
wz_test(NAME test_wzsdk_control_audio SOURCES AudioSessionTest.cpp
  LIBS wzsdk_control wz_test_support LABELS unit MAIN qtcore)
