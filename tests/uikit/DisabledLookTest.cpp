// Disabled controls that keep their enabled colours (a style sheet, a
// palette set for every state, a face painted by the control itself): the
// walk names each of them, and once the shared rule is installed none,
// whether a control is disabled by itself or with its parent, before or
// after the rule, and an enabled control is drawn as before.
#include "uikit/DisabledLook.h"

#include "tests/support/TextFit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A button that paints its face and title itself, in fixed colours, as the
// client's image buttons do.
class FaceButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(58, 130, 205));
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

QStringList named(QWidget *window) {
    wztest::TextFitOptions only;
    only.overlaps = only.contrast = only.covers = false;
    QStringList out;
    for (const wztest::TextMisfit &m : wztest::textMisfits(window, only)) out << m.text + QStringLiteral(": ") + m.problem;
    out.sort();
    return out;
}

TEST(DisabledLook, ControlsWithTheirOwnColoursLookDisabledUnderTheRule) {
    QWidget window;
    window.resize(400, 300);
    QPalette navy = window.palette();
    navy.setColor(QPalette::Window, QColor(33, 50, 62));
    window.setPalette(navy);
    window.setAutoFillBackground(true);

    auto *styled = new QPushButton(QStringLiteral("设置"), &window);
    styled->setStyleSheet(QStringLiteral("QPushButton { color: white; background: rgb(70, 78, 88); border: 1px solid black; }"));
    styled->setGeometry(10, 10, 80, 25);
    styled->setEnabled(false);
    auto *face = new FaceButton(QStringLiteral("保存"), &window);
    face->setGeometry(100, 10, 80, 25);
    face->setEnabled(false);
    auto *field = new QLineEdit(QStringLiteral("192.168.1.10"), &window);
    QPalette sameInEveryState = field->palette();
    sameInEveryState.setColor(QPalette::Base, Qt::white);
    sameInEveryState.setColor(QPalette::Text, Qt::black);
    field->setPalette(sameInEveryState);
    field->setGeometry(10, 50, 170, 22);
    field->setEnabled(false);
    // disabled with its parent, not by itself
    auto *group = new QWidget(&window);
    group->setGeometry(10, 90, 200, 40);
    auto *inGroup = new FaceButton(QStringLiteral("取消"), group);
    inGroup->setGeometry(0, 0, 80, 25);
    group->setEnabled(false);
    // drawn as usable and usable: not named
    auto *enabled = new FaceButton(QStringLiteral("获取"), &window);
    enabled->setGeometry(100, 150, 80, 25);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QStringList before = named(&window);
    ASSERT_EQ(before.size(), 4) << before.join('\n').toStdString();
    for (const char *text : {"192.168.1.10", "保存", "取消", "设置"})
        EXPECT_TRUE(before.contains(QString::fromUtf8(text) + QStringLiteral(": disabled but drawn as when enabled")))
            << text << "\n" << before.join('\n').toStdString();
    // the walk leaves every control as it found it
    EXPECT_FALSE(styled->isEnabled());
    EXPECT_FALSE(group->isEnabled());
    EXPECT_FALSE(inGroup->isEnabled());
    EXPECT_FALSE(inGroup->testAttribute(Qt::WA_ForceDisabled));

    const QImage usable = enabled->grab().toImage();
    wz::ui::installDisabledLook();
    QCoreApplication::processEvents();
    EXPECT_TRUE(named(&window).isEmpty()) << named(&window).join('\n').toStdString();
    EXPECT_EQ(enabled->grab().toImage(), usable);

    // made inside a disabled parent after the rule, then enabled with it
    auto *late = new FaceButton(QStringLiteral("删除"), group);
    late->setGeometry(90, 0, 80, 25);
    late->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(named(&window).isEmpty()) << named(&window).join('\n').toStdString();
    group->setEnabled(true);
    EXPECT_EQ(late->graphicsEffect(), nullptr);
    EXPECT_EQ(inGroup->graphicsEffect(), nullptr);
    // a pop-up's own field is faded with the pop-up, not on its own
    auto *box = new QComboBox(&window);
    box->setEditable(true);
    box->setEnabled(false);
    EXPECT_TRUE(box->graphicsEffect());
    EXPECT_EQ(box->lineEdit()->graphicsEffect(), nullptr);
}

}  // namespace
