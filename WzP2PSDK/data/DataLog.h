#pragma once
// Diagnostics of the decoding and conversion modules, with the calling
// function and line. Level 1 marks errors, 0 information.
#define WZ_DATA_LOG(text, level) wzDataLog(__FILE__, __func__, __LINE__, (text), (level))
#define WZ_DATA_LOG1(text, value, level) \
    wzDataLog1(__FILE__, __func__, __LINE__, (text), (value), (level))

void wzDataLog(const char *file, const char *func, int line, const char *text, int level);
void wzDataLog1(const char *file, const char *func, int line, const char *text, int value,
                int level);
