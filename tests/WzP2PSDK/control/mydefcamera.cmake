# The client camera: its state, blocks, timers and requests (unit, against
# the fake camera), the local recording record and the day model's edits,
# and its requests against the simulated camera over real sockets.
wz_test(NAME test_wzsdk_control_mydefcamera
  SOURCES MyDefCameraTest.cpp MyDefCameraLocalVideoItemTest.cpp RecordsDayModelTest.cpp
  LIBS wzsdk_control LABELS unit MAIN qtcore)
