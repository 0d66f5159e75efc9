#pragma once
// Log lines of the audio modules: source file, function and line with a
// text and optional values, through the plain-module logger.

namespace wzaudio {
void logLine(const char *file, const char *func, int line, const char *text, int nvalues = 0,
             int v1 = 0, int v2 = 0);
}

#define WZ_AUDIO_LOG(text) ::wzaudio::logLine(__FILE__, __func__, __LINE__, (text))
#define WZ_AUDIO_LOG1(text, v) ::wzaudio::logLine(__FILE__, __func__, __LINE__, (text), 1, (v))
#define WZ_AUDIO_LOG2(text, v, w) ::wzaudio::logLine(__FILE__, __func__, __LINE__, (text), 2, (v), (w))
