#pragma once
// The OpenGL build's interface log: one line on standard error that begins
// "[函数名:%s][行号:%d]" (function and source line), then the message. It
// carries no flags or levels. Never pass it a password or key.
#include <QString>

void WzOlderLog(const char *function, int line, const QString &message);

#define WZ_OLDER_LOG(message) WzOlderLog(__func__, __LINE__, (message))
