#include "WZP2PForMac/shell/AddProgressView.h"

#include "WZP2PForMac/shell/AddOrRemoveOneThinFilm.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/TextMeasure.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdint>

namespace {

constexpr double kBoxWidth = 360;
constexpr double kBoxHeight = 100;
constexpr double kFontSize = 16;

class NoticeBox : public QWidget {
public:
    explicit NoticeBox(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("NoticeBox")); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(QPen(QColor(211, 211, 211), 1));
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

// A borderless button over the whole view: it takes the clicks and shows
// nothing (the film does the dimming).
class CoverButton : public QPushButton {
public:
    CoverButton(QWidget *parent, const char *name) : QPushButton(parent) {
        setObjectName(QLatin1String(name));
        setFocusPolicy(Qt::NoFocus);
        setFlat(true);
    }

protected:
    void paintEvent(QPaintEvent *) override {}
};

struct Slots {
    QPointer<QWidget> box, text, cover, shield;
    // Which notice fills the slots: a pending removal or time-out acts only on
    // its own notice, never on one shown after it.
    uint64_t current = 0;
    uint64_t next = 1;
    bool currentBlocks = false;  // the notice in the slots put up a cover and the film
    std::chrono::milliseconds waitTimeout{15000};
};

Slots &slot() {
    static Slots s;
    return s;
}

void dropWidget(QPointer<QWidget> &w) {
    delete w.data();
    w = nullptr;
}

QWidget *contentOf(QWidget *view) { return view ? view->window() : nullptr; }

void addCover(QWidget *view, const char *name, QPointer<QWidget> &into) {
    dropWidget(into);
    auto *cover = new CoverButton(view, name);
    cover->setGeometry(view->rect());
    cover->raise();
    cover->show();
    into = cover;
}

// Steps 2 and 3 of a notice: cover and film when blocking, then the box.
uint64_t showNotice(QWidget *view, bool isCanTouch, const QString &text) {
    Slots &s = slot();
    if (isCanTouch && s.currentBlocks) {  // replacing a blocking notice
        dropWidget(s.cover);
        AddOrRemoveOneThinFilm::removeTheThinFilm(contentOf(view));
    }
    if (!isCanTouch) {
        addCover(view, "NoticeCover", s.cover);
        AddOrRemoveOneThinFilm::addOneThinFilm(contentOf(view));
    }
    dropWidget(s.box);
    dropWidget(s.text);

    const QSizeF size(view->width(), view->height());
    const QRectF boxFrame = AddProgressView::noticeBoxFrame(size);
    auto *box = new NoticeBox(view);
    wz::geo::setFrame(box, boxFrame);
    box->show();

    auto *label = new QLabel(view);
    label->setObjectName(QStringLiteral("NoticeText"));
    label->setFont(wz::shell::systemFont(kFontSize));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    label->setText(text);
    const double h = wz::shell::sizeForLblContent(text, kBoxWidth, label->font()).height();
    // The text may be taller than the box; it is a sibling so that it is not clipped.
    wz::geo::setFrame(label, AddProgressView::noticeTextFrame(h).translated(boxFrame.topLeft()));
    label->show();

    s.box = box;
    s.text = label;
    s.current = s.next++;
    s.currentBlocks = !isCanTouch;
    return s.current;
}

// A blocking notice's cover and film go with it whatever flag the removal
// names: nothing else would ever take them away.
void removeNotice(QWidget *filmContent, bool isCanTouch) {
    Slots &s = slot();
    if (!isCanTouch || s.currentBlocks) {
        dropWidget(s.cover);
        AddOrRemoveOneThinFilm::removeTheThinFilm(filmContent);
    }
    dropWidget(s.text);
    dropWidget(s.box);
    s.current = 0;
    s.currentBlocks = false;
}

}  // namespace

QRectF AddProgressView::noticeBoxFrame(const QSizeF &receiver) {
    return QRectF((receiver.width() - kBoxWidth) / 2, (receiver.height() - kBoxHeight) / 2, kBoxWidth, kBoxHeight);
}

QRectF AddProgressView::noticeTextFrame(double measuredTextHeight) {
    const double h = std::max(measuredTextHeight, kBoxHeight / 3);
    return QRectF(0, (kBoxHeight - h) / 2, kBoxWidth, h);
}

void AddProgressView::addProgressViewWithTime(QWidget *view, double seconds, bool isCanTouch, const QString &text) {
    if (!view) return;
    deleteProgressViewIsCanTouch(view, isCanTouch);
    const uint64_t mine = showNotice(view, isCanTouch, text);
    QPointer<QWidget> content(contentOf(view));
    // a day at most; a negative or not-a-number time removes it at once
    const int ms = seconds > 0 ? int(std::min(seconds, 86400.0) * 1000) : 0;
    QTimer::singleShot(ms, qApp, [content, isCanTouch, mine] {
        if (slot().current == mine) removeNotice(content, isCanTouch);
    });
}

void AddProgressView::addProgressViewIsCanTouch(QWidget *view, bool isCanTouch, const QString &text) {
    if (!view) return;
    const uint64_t mine = showNotice(view, isCanTouch, text);
    if (isCanTouch) return;
    QPointer<QWidget> v(view), content(contentOf(view));
    QTimer::singleShot(slot().waitTimeout, qApp, [v, content, mine] {
        if (slot().current != mine) return;
        removeNotice(content, false);
        if (v) addProgressViewWithTime(v, 1.5, true, waitTimeoutText());
    });
}

void AddProgressView::deleteProgressViewIsCanTouch(QWidget *view, bool isCanTouch) {
    removeNotice(contentOf(view), isCanTouch);
}

void AddProgressView::addProgressViewIsCanNotTouch(QWidget *view, bool flag) {
    if (!view || flag) return;
    addCover(view, "NoticeCover", slot().cover);
}

void AddProgressView::addTheJustOneInsulationView(QWidget *view) {
    if (!view) return;
    addCover(view, "ClickShield", slot().shield);
}

void AddProgressView::deleteTheJustOneInsulationView(QWidget *) { dropWidget(slot().shield); }

QWidget *AddProgressView::noticeBox() { return slot().box.data(); }
QWidget *AddProgressView::noticeText() { return slot().text.data(); }
QWidget *AddProgressView::coverButton() { return slot().cover.data(); }
QWidget *AddProgressView::clickShield() { return slot().shield.data(); }

std::chrono::milliseconds AddProgressView::blockingWaitTimeout() { return slot().waitTimeout; }
void AddProgressView::setBlockingWaitTimeout(std::chrono::milliseconds timeout) { slot().waitTimeout = timeout; }

QString AddProgressView::waitTimeoutText() { return wz::shell::localizedString("请求超时，请重试！"); }
