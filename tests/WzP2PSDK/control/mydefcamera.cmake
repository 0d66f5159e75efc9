# The client camera: its state, blocks, timers and requests (unit, against
# the fake camera), the local recording record and the day model's edits,
# and its requests against the simulated camera over real sockets.
wz_test(NAME test_wzsdk_control_mydefcamera
  SOURCES MyDefCameraTest.cpp MyDefCameraLocalVideoItemTest.cpp MyDefCameraLegacyTest.cpp RecordsDayModelTest.cpp
  LIBS wzsdk_control LABELS unit MAIN qtcore)
wz_test(NAME test_wzsdk_control_mydefcamera_e2e SOURCES MyDefCameraE2eTest.cpp
  LIBS wzsdk_control camsim_lib LABELS e2e MAIN qtcore RESOURCE_LOCK lan_ports)
