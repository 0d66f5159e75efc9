// The segmented entry row: the entry rule of each kind, typing and pasting
// into segments with the focus moving on, and the "."-joined value.
#include "Lanscout/NetInfoTFView.h"
#include "Lanscout/PWTextFiled.h"
#include "tests/support/QtWait.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace lanscout::ui;

namespace {

// A window holding one row and relaying its edits as the form does.
struct Form {
    QWidget window;
    NetInfoTFView *row;
    explicit Form(int segments, quint64 kind, int tag = 8)
    {
        window.resize(420, 60);
        row = new NetInfoTFView(QRectF(0, 10, 400, 40), segments, kind, tag, &window);
        for (int i = 0; i < segments; ++i) {
            QLineEdit *s = row->segment(i);
            QObject::connect(s, &QLineEdit::textEdited, s, [s] {
                wz::NotificationCenter::defaultCenter().post(QStringLiteral("input%1").arg(tagOf(s) / 10 * 15), s);
            });
        }
        window.show();
        EXPECT_TRUE(wztest::activate(&window));
    }
    QLineEdit *seg(int i) const { return row->segment(i); }
    QWidget *focused() const { return QApplication::focusWidget(); }
    // Types as a user does: each key goes to whatever holds the focus.
    void type(const char *keys)
    {
        for (const char *k = keys; *k; ++k)
            QTest::keyClick(QApplication::focusWidget(), *k);
    }
    void paste(int i, const QString &text)
    {
        seg(i)->setFocus();
        seg(i)->selectAll();
        QApplication::clipboard()->setText(text);
        QTest::keyClick(seg(i), Qt::Key_V, Qt::ControlModifier);
    }
};

}  // namespace

TEST(LanscoutEntryRule, Table)
{
    struct {
        quint64 kind;
        const char *typed, *text;
        int focus;
    } cases[] = {
        {kOctets, "300", "255", 1}, {kOctets, "1234", "255", 1}, {kOctets, "255", "255", 1},
        {kOctets, "254", "254", 1}, {kOctets, "25", "25", 0},    {kOctets, "0001", "0001", 0},
        {kOctets, "1a2b3", "123", 1}, {kOctets, "", "", -1},     {kOctets, "99999999999999", "255", 1},
        {kDigits, "99999", "99999", 0}, {kDigits, "8a0", "80", 0}, {kFreeText, "a b.c", "a b.c", 0},
        {7, "x!", "x!", 0},
    };
    for (const auto &c : cases) {
        const EntryRuleResult r = applyEntryRule(c.kind, QString::fromLatin1(c.typed));
        EXPECT_EQ(r.text, QString::fromLatin1(c.text)) << c.typed;
        EXPECT_EQ(r.focusMove, c.focus) << c.typed;
    }
}

TEST(LanscoutEntryRow, TypingClampsAndMovesTheFocus)
{
    Form f(4, kOctets);
    f.seg(0)->setFocus();
    f.type("300");
    EXPECT_EQ(f.seg(0)->text(), "255");
    EXPECT_EQ(f.focused(), f.seg(1));
    // One key at a time "123" moves on at its third digit; the 4 lands next door.
    f.type("1234");
    EXPECT_EQ(f.seg(1)->text(), "123");
    EXPECT_EQ(f.seg(2)->text(), "4");
    EXPECT_EQ(f.focused(), f.seg(2));
    f.type("5");
    EXPECT_EQ(f.seg(2)->text(), "45");
    EXPECT_EQ(f.focused(), f.seg(2));  // two digits: the focus stays
    EXPECT_EQ(f.row->myRealString(), "255.123.45.0");  // an empty segment is "0"

    // Pasting four characters at once keeps them: the value part is 0001.
    f.paste(3, "0001");
    EXPECT_EQ(f.seg(3)->text(), "0001");
    EXPECT_EQ(f.focused(), f.seg(3));
    EXPECT_EQ(f.row->myRealString(), "255.123.45.0001");
    f.paste(3, "1a2b3");
    EXPECT_EQ(f.seg(3)->text(), "123");

    // Deleting the last character moves back; in the first segment nowhere.
    f.seg(2)->setFocus();
    f.seg(2)->end(false);
    QTest::keyClick(f.seg(2), Qt::Key_Backspace);
    QTest::keyClick(f.seg(2), Qt::Key_Backspace);
    EXPECT_EQ(f.seg(2)->text(), "");
    EXPECT_EQ(f.focused(), f.seg(1));
    f.seg(0)->setFocus();
    f.seg(0)->end(false);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(f.seg(0), Qt::Key_Backspace);
    EXPECT_NE(f.focused(), f.seg(1));
    EXPECT_EQ(f.row->myRealString(), "0.123.0.123");
}

TEST(LanscoutEntryRow, SettingValuesEnablingAndOtherRowsEdits)
{
    Form f(4, kOctets);
    f.row->setString("10.0.0.1");
    EXPECT_EQ(f.row->myRealString(), "10.0.0.1");
    EXPECT_EQ(f.seg(3)->text(), "1");
    f.row->setString("999.1.1.1");  // only an edit clamps
    EXPECT_EQ(f.seg(0)->text(), "999");
    EXPECT_EQ(f.row->myRealString(), "999.1.1.1");
    f.row->setString("7.8");
    EXPECT_EQ(f.row->myRealString(), "7.8");
    EXPECT_EQ(f.seg(2)->text(), "1");  // segments without a part keep their text

    // An edit of another row's segment (tag 9x) changes nothing here.
    QLineEdit foreign;
    foreign.setProperty(kTagProperty, 90);
    foreign.setText("300");
    wz::NotificationCenter::defaultCenter().post(QStringLiteral("input120"), &foreign);
    EXPECT_EQ(foreign.text(), "300");
    EXPECT_EQ(f.row->myRealString(), "7.8");

    f.row->changeEnable(false);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(f.seg(i)->isEnabled());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(f.row->separator(i)->isEnabled());
    f.row->changeEnable(true);
    EXPECT_TRUE(f.seg(0)->isEnabled());
    EXPECT_FALSE(f.row->separator(0)->isEnabled());

    // Tags: segments 10 × tag + i, separators 20 × tag + i.
    EXPECT_EQ(tagOf(f.seg(3)), 83);
    EXPECT_EQ(tagOf(f.row->separator(2)), 162);
}

TEST(LanscoutEntryRow, DigitsAndFreeText)
{
    Form digits(1, kDigits, 11);
    EXPECT_EQ(digits.row->separator(0), nullptr);
    digits.seg(0)->setFocus();
    digits.type("9x9999");
    EXPECT_EQ(digits.seg(0)->text(), "99999");
    digits.seg(0)->selectAll();
    QTest::keyClick(digits.seg(0), Qt::Key_Delete);
    EXPECT_EQ(digits.row->myRealString(), "0");

    Form text(1, kFreeText, 12);
    text.seg(0)->setFocus();
    text.type("Gate 2");
    EXPECT_EQ(text.row->myRealString(), "Gate 2");
    text.seg(0)->selectAll();
    QTest::keyClick(text.seg(0), Qt::Key_Delete);
    EXPECT_EQ(text.row->myRealString(), "0");
}

TEST(LanscoutEntryRow, SegmentAndTitledFieldLayout)
{
    const QList<QRectF> s = NetInfoTFView::segmentFrames(QSizeF(400, 35), 4);
    // w = (400 − 30 − 45) / 4 = 81, y = (35 − 25) / 2 − 3 = 2
    ASSERT_EQ(s.size(), 4);
    EXPECT_EQ(s[0], QRectF(15, 2, 81, 25));
    EXPECT_EQ(s[3], QRectF(15 + 3 * 96, 2, 81, 25));
    const QList<QRectF> d = NetInfoTFView::separatorFrames(QSizeF(400, 35), 4);
    ASSERT_EQ(d.size(), 3);
    EXPECT_EQ(d[0], QRectF(96, 5, 15, 25));
    EXPECT_TRUE(NetInfoTFView::separatorFrames(QSizeF(400, 35), 1).isEmpty());

    const QRectF title = PWTextFiled::titleFrame(QSizeF(400, 60), 20);
    EXPECT_EQ(title, QRectF(0, 60 - 18 - 20, 100, 20));  // top (60 − 30) / 2 + 3 below the top
    const QRectF entry = PWTextFiled::entryFrame(QSizeF(400, 60), 20);
    EXPECT_EQ(entry.left(), 100);
    EXPECT_EQ(entry.right(), 400);
    EXPECT_EQ(entry.height(), 35);
    EXPECT_EQ(entry.center().y(), title.center().y());
}
