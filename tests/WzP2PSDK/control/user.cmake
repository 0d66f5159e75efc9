# The camera login-change records (both forms, their Base64 fields against
# the openssl tool, the field limits).
wz_test(NAME test_wzsdk_control_records_user SOURCES RecordsUserTest.cpp
  LIBS wzsdk_control wz_test_support LABELS unit)
