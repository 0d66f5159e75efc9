/*
 * Implements a row of entry segments with "." separators, used for addresses and number fields.
 * Each segment carries a tag that encodes the row's responderTag, and the row subscribes to an
 * "input" notification named from that tag. When a segment's text changes, the page's relay posts
 * that notification and beginInputSelf applies the entry rule, moves the focus and rebuilds the
 * joined value. refreshAllFrame lays the segments and separators out again on every resize.
 */
#include "Lanscout/NetInfoTFView.h"

#include "uikit/Geometry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace lanscout::ui {
namespace {

// Height of every segment and separator, in points.
constexpr int kSegmentHeight = 25;
// Both the left margin and the width of each separator gap.
constexpr int kGap = 15;

QFont boldFont(int pixels)
{
    QFont f;
    f.setPixelSize(pixels);
    f.setBold(true);
    return f;
}

QString digitsOf(const QString &text)
{
    QString out;
    // Keeps ASCII digits only, dropping every other character.
    for (QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out.append(c);
    }
    return out;
}

// The integer the digits make, saturating far above any octet.
qint64 valueOf(const QString &digits)
{
    qint64 v = 0;
    for (QChar c : digits)
        v = qMin<qint64>(v * 10 + (c.unicode() - '0'), 1000000);
    return v;
}

}  // namespace

// A null field, or one without the tag property, gives 0.
int tagOf(const QObject *field) { return field ? field->property(kTagProperty).toInt() : 0; }

EntryRuleResult applyEntryRule(quint64 kind, const QString &typed)
{
    EntryRuleResult r{typed, 0};
    if (kind == kOctets) {
        r.text = digitsOf(typed);
        // Any value above 254 becomes "255": "300" gives "255" and "0255" gives "255".
        if (valueOf(r.text) > 254)
            r.text = QStringLiteral("255");
        // Three characters move the focus forward and an empty segment moves it back: "1a9"
        // becomes "19" and stays; "300" becomes "255" and moves on.
        if (r.text.size() == 3)
            r.focusMove = 1;
        else if (r.text.isEmpty())
            r.focusMove = -1;
    } else if (kind == kDigits) {
        // Digit fields are only filtered and never move the focus; free text and unknown kinds
        // pass through unchanged.
        r.text = digitsOf(typed);
    }
    return r;
}

NetInfoTFView::NetInfoTFView(const QRectF &frame, int groupNum, quint64 attribuites, int responder, QWidget *parent)
    : QWidget(parent), responderTag_(responder), TFNum_(groupNum), type_(attribuites)
{
    for (int i = 0; i < TFNum_; ++i) {
        auto *field = new QLineEdit(this);
        // With responderTag 3, the segments get tags 30 to 33 and the separators 60 to 62. The
        // segment index must stay below 10 so that tag / 10 still gives the responderTag in
        // beginInputSelf.
        field->setProperty(kTagProperty, 10 * responderTag_ + i);
        field->setFrame(false);
        field->setAttribute(Qt::WA_MacShowFocusRect, false);
        field->setFont(boldFont(16));
        if (type_ == kOctets || type_ == kDigits)
            field->setAlignment(Qt::AlignCenter);
        QPalette pal = field->palette();
        pal.setColor(QPalette::Base, Qt::white);
        pal.setColor(QPalette::Text, Qt::black);
        // A disabled segment keeps its white background and shows grey text.
        pal.setColor(QPalette::Disabled, QPalette::Base, Qt::white);
        pal.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
        field->setPalette(pal);
        segments_.append(field);
        if (i < TFNum_ - 1) {
            auto *dot = new QLabel(QStringLiteral("."), this);
            dot->setProperty(kTagProperty, 20 * responderTag_ + i);
            dot->setFont(boldFont(18));
            // Separators are disabled, not focusable, and their disabled colour is set to black so
            // they still read clearly.
            dot->setEnabled(false);
            QPalette dp = dot->palette();
            dp.setColor(QPalette::Disabled, QPalette::WindowText, Qt::black);
            dot->setPalette(dp);
            separators_.append(dot);
        }
    }
    // With a parent, the frame is placed in the parent's bottom-left points; without one only its
    // size is used.
    if (parent)
        wz::geo::setFrame(this, frame);
    else
        resize(wz::geo::toPixels(QRectF(QPointF(0, 0), frame.size())).size());
    // Listens for "input" followed by 15 × responderTag, so responderTag 3 listens for "input45".
    // The lambda captures this, so the destructor must remove the observer.
    observer_ = wz::NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("input%1").arg(responderTag_ * 15),
        [this](const wz::Notification &n) { beginInputSelf(n); });
}

NetInfoTFView::~NetInfoTFView() { wz::NotificationCenter::defaultCenter().removeObserver(observer_); }

void NetInfoTFView::setString(const QString &string)
{
    // The value is stored as given, not rebuilt from the segments, so until the next edit it may
    // differ from what they show.
    myRealString_ = string;
    if (TFNum_ == 1) {
        segments_.first()->setText(string);
        return;
    }
    const QStringList parts = string.split(QLatin1Char('.'));
    // Extra parts are ignored; segments without a part keep their old text.
    for (int k = 0; k < parts.size() && k < TFNum_; ++k)
        segments_[k]->setText(parts[k]);
}

void NetInfoTFView::changeEnable(bool enabled)
{
    for (QLineEdit *s : segments_)
        s->setEnabled(enabled);
}

void NetInfoTFView::beginInputSelf(const wz::Notification &notification)
{
    auto *field = qobject_cast<QLineEdit *>(notification.object);
    // Ignores notifications for other rows, for non-line-edit objects and for fields whose tag
    // only happens to match.
    if (!field || tagOf(field) / 10 != responderTag_ || !segments_.contains(field))
        return;
    const EntryRuleResult r = applyEntryRule(type_, field->text());
    // Writes back only when the rule changed the text, leaving the cursor alone otherwise.
    if (r.text != field->text())
        field->setText(r.text);
    const int index = tagOf(field) - 10 * responderTag_;
    if (r.focusMove != 0) {
        // A move past either end gives a null segment, so the focus is just cleared; three digits
        // in the last segment leave no segment focused.
        QLineEdit *to = segments_.value(index + r.focusMove);
        field->clearFocus();
        if (to)
            to->setFocus(Qt::OtherFocusReason);
    }
    rebuildValue();
}

void NetInfoTFView::rebuildValue()
{
    QStringList parts;
    for (QLineEdit *s : segments_)
        parts.append(s->text().isEmpty() ? QStringLiteral("0") : s->text());
    myRealString_ = parts.join(QLatin1Char('.'));
}

namespace {

// Segment width and row origin of a row of `count` segments.
std::pair<int, qreal> segmentGeometry(const QSizeF &size, int count)
{
    // A 30-point allowance and 15-point gaps are shared out, truncated to whole points; the row
    // sits 3 points above centre. For 400 × 45 with four segments: width 81, y 7.
    return {int((size.width() - 30 - kGap * (count - 1)) / count), (size.height() - kSegmentHeight) / 2 - 3};
}

}  // namespace

QList<QRectF> NetInfoTFView::segmentFrames(const QSizeF &size, int count)
{
    QList<QRectF> frames;
    if (count < 1)
        return frames;
    const auto [w, y] = segmentGeometry(size, count);
    for (int i = 0; i < count; ++i)
        frames.append(QRectF(kGap + i * (w + kGap), y, w, kSegmentHeight));
    return frames;
}

QList<QRectF> NetInfoTFView::separatorFrames(const QSizeF &size, int count)
{
    QList<QRectF> frames;
    if (count < 1)
        return frames;
    const auto [w, y] = segmentGeometry(size, count);
    for (int j = 0; j < count - 1; ++j)
        frames.append(QRectF((j + 1) * (w + kGap), y + 3, kGap, kSegmentHeight));
    return frames;
}

void NetInfoTFView::refreshAllFrame()
{
    const QList<QRectF> s = segmentFrames(size(), TFNum_);
    for (int i = 0; i < s.size(); ++i)
        wz::geo::setFrame(segments_[i], s[i]);
    const QList<QRectF> d = separatorFrames(size(), TFNum_);
    for (int j = 0; j < d.size(); ++j) {
        wz::geo::setFrame(separators_[j], d[j]);
        separators_[j]->setAlignment(Qt::AlignCenter);
    }
}

void NetInfoTFView::resizeEvent(QResizeEvent *) { refreshAllFrame(); }

void NetInfoTFView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The whole row is white, so the gaps between segments match the segments.
    p.fillRect(rect(), Qt::white);
}

}  // namespace lanscout::ui
