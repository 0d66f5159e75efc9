/*
 * Converts fixed-width text fields between wire bytes and QString: readText decodes the field as
 * strict UTF-8, and writeText encodes to UTF-8 and cuts to the smaller limit.
 */
#include "WzP2PSDK/control/RecordsCommon.h"

#include <QByteArray>
#include <QStringDecoder>

#include <algorithm>

namespace wz::records {

QString readText(ByteReader &r, size_t width) {
    const std::string raw = r.text(width);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(raw.data(), qsizetype(raw.size())));
    // One invalid sequence discards the whole field, not just the bad bytes.
    if (decoder.hasError())
        return QString();
    if (text.isNull())
        text = QString(QLatin1String(""));  // an empty field is an empty text, not a missing one
    return text;
}

void writeText(ByteWriter &w, const QString &text, size_t maxBytes, size_t width) {
    const QByteArray utf8 = text.toUtf8();
    // For example, a limit of 63 in a 64-byte field keeps the last byte zero.
    const size_t n = std::min({size_t(utf8.size()), maxBytes, width});
    w.text(std::string_view(utf8.constData(), n), width);
}

}  // namespace wz::records
