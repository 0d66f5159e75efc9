# Quality of service and local recording.
wz_test(NAME test_wzsdk_control_qos SOURCES QosParamTest.cpp QosWorkerTest.cpp
  LIBS wzsdk_control LABELS unit MAIN qtcore)
wz_test(NAME test_wzsdk_control_recording SOURCES RecordingQueueTest.cpp
  LIBS wzsdk_control wzsdk_audio wz_test_support LABELS unit MAIN qtcore)
