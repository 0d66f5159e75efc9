#include "WzP2PSDK/imageview/WzOlderLog.h"

#include <cstdio>

void WzOlderLog(const char *function, int line, const QString &message)
{
    const QByteArray text = message.toUtf8();
    // One write per line, so lines of several threads never interleave.
    std::fprintf(stderr, "[函数名:%s][行号:%d]%s\n", function ? function : "", line, text.constData());
}
