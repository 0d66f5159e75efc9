# SD-card playback and recording download: the download file against the
# simulated camera's recordings (ffprobe reads the results), the playback
# reply handler, and the session end to end against the simulated camera.
wz_test(NAME test_wzsdk_control_sdcard SOURCES PlaybackDownloadTest.cpp
  LIBS wzsdk_control camsim_lib wz_test_support LABELS unit)
wz_test(NAME test_wzsdk_control_sdcard_reply SOURCES PlaybackReplyTest.cpp
  LIBS wzsdk_control camsim_lib wz_test_support LABELS unit MAIN qtcore)
wz_test(NAME test_wzsdk_control_sdcard_download_e2e SOURCES DownloadE2eTest.cpp
  LIBS wzsdk_control camsim_lib wz_test_support LABELS e2e MAIN qtcore RESOURCE_LOCK lan_ports)
wz_test(NAME test_wzsdk_control_sdcard_playback_e2e SOURCES PlaybackE2eTest.cpp
  LIBS wzsdk_control camsim_lib wz_test_support LABELS e2e MAIN qtcore RESOURCE_LOCK lan_ports)
