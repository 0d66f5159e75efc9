# Quality of service and local recording.
wz_test(NAME test_wzsdk_control_qos SOURCES QosParamTest.cpp QosWorkerTest.cpp
  LIBS wzsdk_control LABELS unit MAIN qtcore)
wz_test(NAME test_wzsdk_control_recording SOURCES RecordingQueueTest.cpp
  LIBS wzsdk_control wzsdk_audio wz_test_support LABELS unit MAIN qtcore)
# A live recording against the simulated camera, ended in each of its ways.
wz_test(NAME test_wzsdk_control_recording_e2e SOURCES RecordingE2eTest.cpp
  LIBS wzsdk_control camsim_lib wz_test_support LABELS e2e MAIN qtcore RESOURCE_LOCK lan_ports)
