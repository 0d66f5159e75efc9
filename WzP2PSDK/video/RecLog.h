#pragma once
// Log lines of the recording-file modules: source file, function and line
// with a text and optional values, through the plain-module logger.

namespace wzrec {
void logLine(const char *file, const char *func, int line, const char *text, int nvalues = 0,
             long long v1 = 0, long long v2 = 0);
}

#define WZ_REC_LOG(text) ::wzrec::logLine(__FILE__, __func__, __LINE__, (text))
#define WZ_REC_LOG1(text, v) ::wzrec::logLine(__FILE__, __func__, __LINE__, (text), 1, (v))
#define WZ_REC_LOG2(text, v, w) ::wzrec::logLine(__FILE__, __func__, __LINE__, (text), 2, (v), (w))
