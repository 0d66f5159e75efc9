/*
 * Decides whether live video can be shown and whether to draw at high density, by pure rules on a
 * model string such as "MacBookPro11,2" with a system version, and by probes of the running
 * machine and its primary screen. The model rules strip the family name to get a "major,minor"
 * pair and compare it with a minimum for that family through biggerCompareTheDevTypeStr. The video
 * rule also needs compareVersionStr against "10.11". No state is shared between the functions.
 */
#include "WZP2PForMac/liveview/LiveSupportRules.h"

#include "WzP2PSDK/metalview/WzMTKView.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

namespace wz::livesupport {

namespace {

// The number left when the family name is taken out of the model.
QString numberAfter(const QString &model, const char *family) {
    // QString::remove drops every occurrence of the family, so "MacBookAir7,2" with family
    // "MacBookAir" gives "7,2".
    QString n = model;
    n.remove(QLatin1String(family));
    return n;
}

}  // namespace

// Each of the base's positions is compared on its own, and only a smaller part fails: "10.12"
// against "10.11" passes, "10.9" fails at 9 < 11, and "10" fails because its missing second part
// reads as 0. Parts that are not numbers also read as 0.
bool compareVersionStr(const QString &version, const QString &base) {
    const QStringList v = version.split(QLatin1Char('.')), b = base.split(QLatin1Char('.'));
    for (int i = 0; i < b.size(); ++i) {
        const int part = i < v.size() ? v[i].toInt() : 0;
        if (part < b[i].toInt()) return false;
    }
    return true;
}

// Both parts must reach the base's: "9,2" against "8,1" passes, while "12,0" against "8,1" fails
// on 0 < 1. A missing or non-numeric part counts as 0.
bool biggerCompareTheDevTypeStr(const QString &number, const QString &base) {
    const QStringList n = number.split(QLatin1Char(',')), b = base.split(QLatin1Char(','));
    const auto at = [](const QStringList &l, int i) { return i < l.size() ? l[i].toInt() : 0; };
    return at(n, 0) >= at(b, 0) && at(n, 1) >= at(b, 1);
}

bool checkIsSupportTheMetalWithDevTypeStr(const QString &model, const QString &systemVersion) {
    const auto has = [&model](const char *s) { return model.contains(QLatin1String(s)); };
    bool byModel = false;
    // The order matters because the names nest. Plain "MacBook" must exclude the Air and Pro
    // names, and "iMac" plus "iMacPro" are tested before "MacPro", which "iMacPro" would also
    // match. A model that matches no family stays unsupported.
    if (has("MacBook") && !has("MacBookAir") && !has("MacBookPro"))
        byModel = biggerCompareTheDevTypeStr(numberAfter(model, "MacBook"), QStringLiteral("8,1"));
    else if (has("MacBookAir")) byModel = biggerCompareTheDevTypeStr(numberAfter(model, "MacBookAir"), QStringLiteral("5,1"));
    else if (has("MacBookPro")) byModel = biggerCompareTheDevTypeStr(numberAfter(model, "MacBookPro"), QStringLiteral("9,1"));
    else if (has("Macmini")) byModel = biggerCompareTheDevTypeStr(numberAfter(model, "Macmini"), QStringLiteral("6,1"));
    else if (has("iMac") && !has("iMacPro")) byModel = biggerCompareTheDevTypeStr(numberAfter(model, "iMac"), QStringLiteral("13,1"));
    else if (has("iMacPro")) byModel = true;
    else if (has("MacPro")) byModel = biggerCompareTheDevTypeStr(numberAfter(model, "MacPro"), QStringLiteral("5,1"));
    return byModel && compareVersionStr(systemVersion, QStringLiteral("10.11"));
}

bool checkIsSupportRitinaWithDevTypeStr(const QString &model, bool retinaScreen) {
    if (retinaScreen) return true;
    const auto has = [&model](const char *s) { return model.contains(QLatin1String(s)); };
    if (has("MacBook") && !has("MacBookAir") && !has("MacBookPro"))
        return biggerCompareTheDevTypeStr(numberAfter(model, "MacBook"), QStringLiteral("8,1"));
    if (has("MacBookAir")) return biggerCompareTheDevTypeStr(numberAfter(model, "MacBookAir"), QStringLiteral("8,1"));
    if (has("MacBookPro")) return biggerCompareTheDevTypeStr(numberAfter(model, "MacBookPro"), QStringLiteral("10,1"));
    // Within the iMac family the pair must reach "15,1" yet be neither exactly "16,1" nor "18,1",
    // so "iMac17,1" passes and "iMac16,1" does not. Macmini and MacPro models fall through.
    if (has("iMac") && !has("iMacPro")) {
        const QString n = numberAfter(model, "iMac");
        return biggerCompareTheDevTypeStr(n, QStringLiteral("15,1")) && n != QLatin1String("16,1") &&
               n != QLatin1String("18,1");
    }
    // Only iMacPro is accepted without a number; any model not matched above gives false.
    return has("iMacPro");
}

// A zero size gives false; either axis reaching 144 on its own is enough.
bool isRetinaDisplayOfScreen(const QSizeF &r) {
    return r.width() >= 144 || r.height() >= 144;
}

// Example: a logical 72 dpi on a screen with ratio 2 gives 144, the threshold
// isRetinaDisplayOfScreen uses.
QSizeF deviceResolutionOfScreen(const QScreen *screen) {
    if (!screen) return {};
    // Points per inch times pixels per point, as the screen reports them.
    const double ratio = screen->devicePixelRatio();
    return QSizeF(screen->logicalDotsPerInchX() * ratio, screen->logicalDotsPerInchY() * ratio);
}

bool machineSupportsVideo() { return WzMTKView::isSupported(); }

// Returns false when there is no primary screen; a ratio of exactly 1 counts as normal density.
bool machineHasRetinaScreen() {
    const QScreen *s = QGuiApplication::primaryScreen();
    return s && s->devicePixelRatio() > 1;
}

}  // namespace wz::livesupport
