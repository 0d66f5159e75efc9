# The OpenGL build's older connect loop and login-flag test, against the fake
# camera, and its client camera's own callbacks.
wz_test(NAME test_wzsdk_control_older SOURCES OlderConnectTest.cpp OlderClientCameraTest.cpp
  LIBS wzsdk_control wz_test_support LABELS unit MAIN qtcore)
