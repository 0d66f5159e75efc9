#pragma once
// A row of one to ten entry segments with "." between neighbours, filtering
// what is typed by the kind of value, and its value joined with "." (an
// empty segment counting as "0").
//
// Tags tie the row to the page's text-change relay: segment i has tag
// 10 × responderTag + i, separator i 20 × responderTag + i, and the row
// listens to the notification "input<responderTag × 15>", whose object is
// the edited segment.
#include <QList>
#include <QString>
#include <QWidget>

#include "platform/foundation/NotificationCenter.h"

class QLabel;
class QLineEdit;

namespace lanscout::ui {

// Kinds of value.
constexpr quint64 kOctets = 1;
constexpr quint64 kDigits = 2;
constexpr quint64 kFreeText = 3;

// What an edit becomes under a kind's rule, and where the focus goes:
// +1 to the next segment, -1 to the previous one, 0 nowhere.
struct EntryRuleResult {
    QString text;
    int focusMove = 0;
};
EntryRuleResult applyEntryRule(quint64 kind, const QString &typed);

// The segments' tag property.
inline const char *kTagProperty = "responderTagOfField";
int tagOf(const QObject *field);

class NetInfoTFView : public QWidget {
    Q_OBJECT
public:
    NetInfoTFView(const QRectF &frame, int groupNum, quint64 attribuites, int responder, QWidget *parent = nullptr);
    ~NetInfoTFView() override;

    int responderTag() const { return responderTag_; }
    int TFNum() const { return TFNum_; }
    quint64 type() const { return type_; }
    const QString &myRealString() const { return myRealString_; }
    int minValueLimited = 0;
    int maxValueLimited = 0;

    // Sets the value as given; shows it whole in a single segment, or its
    // "."-separated parts in the segments (parts beyond the last dropped,
    // segments without a part keeping their text).
    void setString(const QString &string);
    // Enables or disables every segment; separators stay disabled.
    void changeEnable(bool enabled);
    // The entry rule for a relayed change.
    void beginInputSelf(const wz::Notification &notification);

    QLineEdit *segment(int i) const { return segments_.value(i); }
    QLabel *separator(int i) const { return separators_.value(i); }
    // The segment and separator frames in bottom-left points for a row of
    // `size`, as refreshAllFrame places them.
    static QList<QRectF> segmentFrames(const QSizeF &size, int count);
    static QList<QRectF> separatorFrames(const QSizeF &size, int count);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshAllFrame();
    void rebuildValue();

    int responderTag_;
    int TFNum_;
    quint64 type_;
    QString myRealString_;
    QList<QLineEdit *> segments_;
    QList<QLabel *> separators_;
    wz::NotificationCenter::Token observer_ = 0;
};

}  // namespace lanscout::ui
