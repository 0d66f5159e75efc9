/*
 * Converts the message to UTF-8 and passes its bytes with their explicit length to Wz_PlainLine.
 */
#include "WzP2PSDK/imageview/WzOlderLog.h"

#include "WzP2PSDK/tools/Wz_Log.h"

void WzOlderLog(const char *function, int line, const QString &message)
{
    const QByteArray text = message.toUtf8();
    Wz_PlainLine(function, line, text.constData(), size_t(text.size()));
}
