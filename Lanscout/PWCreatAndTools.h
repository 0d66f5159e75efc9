#pragma once
// The pages' shared tools: those of the protocol library (the one
// LanscoutSDK, the computer's address) and the label factory.
#include "Lanscout/PWLabel.h"
#include "LanscoutSDK/sendBrocast/PWCreatAndTools.h"

#include <QFont>
#include <QRectF>
#include <QString>

class QWidget;

namespace lanscout::ui {

struct PWCreatAndTools : lanscout::PWCreatAndTools {
    // The facade the pages search and send through: the process's one
    // LanscoutSDK, or the stand-in a test has put in its place.
    static std::shared_ptr<LanscoutSDK> sharedSDK();
    static void setSharedSDKForTests(std::shared_ptr<LanscoutSDK> standIn);

    // A new read-only label: white text in `font`, at most `lines` lines (0:
    // no limit), aligned as asked, clear background. `frame` is in the
    // parent's bottom-left points; without a parent it gives the size only.
    static PWLabel *creatLabelWithFrame(const QRectF &frame, const QFont &font, int lines, const QString &text,
                                        Qt::Alignment aligment, QWidget *parent = nullptr);
};

}  // namespace lanscout::ui
