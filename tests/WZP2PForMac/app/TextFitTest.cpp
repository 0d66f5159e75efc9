// Every text of the client can be read whole (of WZP2PForMac, and built
// with WZ_OPENGL_BUILD=1 of WZP2PForMac-gl): the main window with the
// pages the program registers, on the test's 1920 x 1080 display in the
// client's own fonts, a simulated camera logged in and a simulated LAN
// device answering searches, is walked page by page (the live view, both
// playbacks, every settings page and every item of the camera's
// parameters), and so is every dialog the pages present, filled with the
// longest texts the pages give them. The walk (tests/support/TextFit.h)
// names each text wider than its space, cut by its parent, lying over
// another text or too close in colour to its ground, each widget covering
// part of another's text or frame, and each disabled control drawn as an
// enabled one.
#include "WZP2PForMac/app/ClientPages.h"
#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/devicemanage/DeviceDialogs.h"
#include "WZP2PForMac/devicemanage/DeviceManageViewController.h"
#include "WZP2PForMac/liveview/ControlPanelWindowController.h"
#include "WZP2PForMac/liveview/LiveShowTempTwoBottomView.h"
#include "WZP2PForMac/onlineplayback/DownloadWindowController.h"
#include "WZP2PForMac/settings/SettingViewController.h"
#include "WZP2PForMac/shell/AddProgressView.h"
#include "WZP2PForMac/shell/MainWindow.h"
#include "WZP2PForMac/shell/MessageWindows.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/QMRTextField.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WZP2PForMac/shell/UserLoginWindow.h"
#include "WZP2PForMac/shell/ViewController.h"
#include "glviews/WzClientVariant.h"
#include "glviews/WzOpenGLBuild.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/WZP2PForMac/settings/SettingsCamsim.h"
#include "tests/support/TextFit.h"
#include "tools/camsim/LanDevice.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

using namespace settingstest;

// Names as long as the client lets them be (15 characters), in the script
// whose glyphs are widest.
const QString kLongRegion = QStringLiteral("东区一号楼地下停车场入口通道");
const QString kLongCamera = QStringLiteral("一楼大厅东侧入口走廊监控摄像");

// The texts the pages give each kind of message window, the longest of each.
struct Notice {
    MessageWindowKind kind;
    const char *text;
};
const Notice kNotices[] = {
    {MessageWindowKind::TipOfDevManage, "密码必须同时包含8位以上的大小写字母和数字"},
    {MessageWindowKind::TipOfDevManage, "两次输入的密码不一致！"},
    {MessageWindowKind::LongTipOfDevManage, "区域有通道正在使用，关闭通道后再删除"},
    {MessageWindowKind::LongTipOfDevManage, "设置成功，需要重启软件才能生效"},
    {MessageWindowKind::WarnOfDevManage, "您确定删除？"},
    {MessageWindowKind::ChoseAndTip, "格式化将清除SD卡中的所有数据，是否继续?"},
    {MessageWindowKind::ChoseAndTip, "修改识别类型会导致设备重启，是否继续?"},
    {MessageWindowKind::LongWarning, "为了隐私安全，请修改摄像机密码"},
    {MessageWindowKind::QuitAppNoitce, nullptr},
    {MessageWindowKind::UserLogout, nullptr},
};

// Runs every modal window a page presents as a user sees it: shown, walked,
// then closed.
class WalkingModal : public ModalSession {
public:
    explicit WalkingModal(std::function<void(QWidget *)> walk) : walk_(std::move(walk)) {}
    void runModalForWindow(QDialog *window) override {
        window->show();
        if (QTest::qWaitForWindowExposed(window)) walk_(window);
        window->close();
    }
    void stopModal() override {}

private:
    std::function<void(QWidget *)> walk_;
};

// The walk itself on a window of known faults: it names each of them, and
// nothing that is drawn whole.
TEST(TextFitWalk, NamesEachKindOfFaultAndNothingElse) {
    QWidget window;
    window.resize(400, 300);
    window.setAutoFillBackground(true);
    QPalette navy = window.palette();
    navy.setColor(QPalette::Window, QColor(33, 50, 62));
    navy.setColor(QPalette::WindowText, QColor(170, 170, 170));
    window.setPalette(navy);
    const auto label = [&](const QString &text, QRect frame) {
        auto *l = new QLabel(text, &window);
        l->setFont(wz::shell::systemFont(15));
        l->setGeometry(frame);
        return l;
    };
    label(QStringLiteral("文件名称："), {10, 10, 200, 30});                 // fits
    label(QStringLiteral("密码必须同时包含8位以上的大小写字母和数字"), {10, 50, 120, 30});  // too wide
    QLabel *dark = label(QStringLiteral("信息"), {10, 90, 100, 30});
    QPalette black = dark->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    dark->setPalette(black);                                                  // black on navy
    label(QStringLiteral("网络时间同步"), {200, 130, 150, 30});
    label(QStringLiteral("时间设置"), {230, 140, 150, 30});                  // over the one above
    const QString whole = QStringLiteral("一楼大厅东侧入口走廊监控摄像");
    QLabel *elided = label(QFontMetrics(wz::shell::systemFont(15)).elidedText(whole, Qt::ElideRight, 100), {10, 180, 100, 30});
    QLabel *tipped = label(elided->text(), {10, 220, 100, 30});
    tipped->setToolTip(whole);                                                // elided on purpose
    QLabel *cut = label(QStringLiteral("区域"), {10, 0, 100, 30});
    cut->move(10, -20);                                                       // its top above the window
    QStandardItemModel rows;
    rows.appendRow(new QStandardItem(QStringLiteral("大厅")));
    auto *wide = new QTreeView(&window);                                      // its column wider than itself
    wide->setModel(&rows);
    wide->setHeaderHidden(true);
    wide->header()->setStretchLastSection(false);
    wide->setGeometry(250, 200, 120, 80);
    wide->header()->resizeSection(0, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QStringList named;
    for (const wztest::TextMisfit &m : wztest::textMisfits(&window)) named << m.text + QStringLiteral(": ") + m.problem;
    named.sort();
    ASSERT_EQ(named.size(), 6) << named.join('\n').toStdString();
    EXPECT_TRUE(named[0].startsWith(QStringLiteral("(horizontal scroll bar): scrolls sideways"))) << named[0].toStdString();
    EXPECT_TRUE(named[1].startsWith(elided->text() + QStringLiteral(": elided without"))) << named[1].toStdString();
    EXPECT_TRUE(named[2].startsWith(QStringLiteral("信息: hard to read"))) << named[2].toStdString();
    EXPECT_TRUE(named[3].startsWith(QStringLiteral("区域: cut by QWidget at the top"))) << named[3].toStdString();
    EXPECT_TRUE(named[4].startsWith(QStringLiteral("密码必须同时包含8位以上的大小写字母和数字: "))) << named[4].toStdString();
    EXPECT_TRUE(named[4].contains(QStringLiteral("wider than its space"))) << named[4].toStdString();
    EXPECT_TRUE(named[5].startsWith(QStringLiteral("时间设置: lies over \"网络时间同步\""))) << named[5].toStdString();
}

// Widgets drawn over part of another's frame or text are named with the one
// they cover; a field laid over its backing, a picture within its button, a
// label on its panel, a cover over a whole text and edges that only touch
// are not. Moved apart, nothing is named.
TEST(TextFitWalk, NamesAWidgetCoveringPartOfAnother) {
    QWidget window;
    window.resize(400, 300);
    window.setAutoFillBackground(true);
    const auto place = [&](QWidget *w, QRect frame) {
        w->setGeometry(frame);
        return w;
    };
    const auto ground = [&](QRect frame, QColor colour) {
        auto *w = new QWidget(&window);
        w->setAutoFillBackground(true);
        QPalette p = w->palette();
        p.setColor(QPalette::Window, colour);
        w->setPalette(p);
        return place(w, frame);
    };
    auto *box = new QComboBox(&window);
    box->addItem(QStringLiteral("一楼大厅"));
    place(box, {10, 10, 180, 30});
    QWidget *dayRow = place(new QLineEdit(QStringLiteral("2024-01-31"), &window), {80, 37, 100, 20});  // 3 px into the box
    auto *caption = new QLabel(QStringLiteral("选择日期:"), &window);
    place(caption, {10, 70, 80, 20});
    QWidget *patch = ground({40, 72, 20, 16}, Qt::red);  // over the caption's glyphs
    // not faults
    ground({200, 10, 100, 20}, Qt::white);
    place(new QLineEdit(QStringLiteral("00:00:00"), &window), {200, 10, 100, 20});
    auto *button = new QPushButton(QStringLiteral("搜索"), &window);
    place(button, {200, 40, 100, 30});
    QPixmap face(16, 16);
    face.fill(Qt::blue);
    auto *picture = new QLabel(&window);
    picture->setPixmap(face);
    place(picture, {242, 47, 16, 16});  // over the title: the button's face
    ground({10, 110, 180, 60}, Qt::darkGray);
    place(new QLabel(QStringLiteral("起始时间:"), &window), {20, 120, 80, 20});
    place(new QLabel(QStringLiteral("结束时间:"), &window), {200, 110, 80, 20});
    ground({195, 105, 100, 40}, Qt::lightGray);
    place(new QLineEdit(&window), {10, 180, 100, 20});
    place(new QLineEdit(&window), {10, 199, 100, 20});  // one shared pixel row
    auto *tick = place(new QPushButton(&window), {200, 180, 20, 20});
    auto *icon = new QLabel(&window);  // above the button, over its right edge
    icon->setPixmap(face);
    place(icon, {215, 182, 16, 16})->setProperty(wztest::kLaidOverProperty, QVariant::fromValue<QObject *>(tick));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    wztest::TextFitOptions only;
    only.overlaps = only.contrast = only.disabledLook = false;
    const auto named = [&] {
        QStringList out;
        for (const wztest::TextMisfit &m : wztest::textMisfits(&window, only)) out << m.where + QStringLiteral(" ") + m.problem;
        out.sort();
        return out;
    };
    QStringList found = named();
    ASSERT_EQ(found.size(), 2) << found.join('\n').toStdString();
    EXPECT_TRUE(found[0].startsWith(QStringLiteral("QWidget > QLineEdit covers part of the frame of QWidget > QComboBox")))
        << found[0].toStdString();
    EXPECT_TRUE(found[1].startsWith(QStringLiteral("QWidget > QWidget covers part of the text \"选择日期:\" of QWidget > QLabel")))
        << found[1].toStdString();

    dayRow->move(80, 40);
    patch->move(100, 72);
    found = named();
    EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
}

class ClientTexts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        wz::setDisplayName(QStringLiteral("WZP2PForMac"));
        // WZ_OPENGL_BUILD: the pages of WZP2PForMac-gl, as its start picks them
        if constexpr (WZ_OPENGL_BUILD) {
            setClientVariant(kOpenGLBuild);
            installOpenGLBuild();
        }
        registerClientPages();
    }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(rig.start());
        camsim::LanDevice::Info lan;
        lan.uid = "WZPA-000007-GGGGG";
        lan.deviceId = "WZPA000007GGGGG";
        lan.name = kLongCamera.toStdString();
        lanDevice = std::make_unique<camsim::LanDevice>(lan);
        ASSERT_TRUE(lanDevice->start());
        store = DataBase::shareDataBase();
        ASSERT_TRUE(store);
        region = DevItem::initWithdev_uid({}, {}, {}, {}, {}, {}, {}, 1, kLongRegion, 1, QStringLiteral("区域"), 0);
        if (!store->isExistObjectInDevices_TableForTheCondition({{"dev_uid", QString(kSimUid)}})) {
            ASSERT_TRUE(store->insertIntoDevicesListWithAnDevice(*region));
            auto device = DevItem::initWithdev_uid(kSimUid, "", kLongCamera, kSimPassword, "admin", "", "0", 1, "",
                                                   0, kLongRegion, 0);
            ASSERT_TRUE(store->insertIntoDevicesListWithAnDevice(*device));
            ASSERT_TRUE(store->insertIntoNeedConnectedDevicesListWithAnDevice(*device));
            ASSERT_TRUE(store->insertIntoUsersListWithAnUser(UserInfoModel::initWithUserName("admin", "0ldPass", "admin", "0")));
        }
        ASSERT_TRUE(CamsimRig::connectStoredCamera(store));
        defaults().setObject(QStringLiteral("admin"), wz::keys::kDefaultUserInformation);
        ModalSession::setShared(&modal);
    }
    void TearDown() override {
        ModalSession::setShared(nullptr);
        window.reset();
        for (const auto &cam : store ? store->cameras_QmrSet().snapshot() : QList<std::shared_ptr<MyDefCamera>>())
            cam->disconnect();
        if (store) store->setCameras_QmrSet({});
        if (store) store->setAllCameras_QmrSet({});
        lanDevice.reset();
        rig.stop();
    }
    static wz::UserDefaults &defaults() { return wz::UserDefaults::standardUserDefaults(); }

    // Walks a window (or part of one) and keeps what it names, under `what`.
    void walk(QWidget *w, const QString &what) {
        QCoreApplication::processEvents();
        // WZ_TEXTFIT_SHOTS=<folder>: a picture of each state walked, to look at
        if (const QByteArray shots = qgetenv("WZ_TEXTFIT_SHOTS"); !shots.isEmpty())
            w->window()->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/%1 %2.png")
                                                                    .arg(++shot_, 2, 10, QLatin1Char('0'))
                                                                    .arg(QString(what).replace('/', '-')));
        for (wztest::TextMisfit m : wztest::textMisfits(w)) {
            m.where = what + QStringLiteral(": ") + m.where;
            misfits.append(m);
        }
    }
    void openMainWindow() {
        MainWindow::setLaunchSplashDuration(std::chrono::milliseconds(1500));
        window = std::make_unique<MainWindow>(defaults());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        walk(window.get(), QStringLiteral("launch splash"));
        ASSERT_TRUE(spinUntil([&] { return window->splashEnded(); }));
        ASSERT_TRUE(spinUntil([&] { return window->width() > 1700; }));
        defaults().setBool(true, wz::keys::kUserHasLogined);
    }
    ViewController &vc() { return *window->viewController(); }
    // Waits until the texts under `page` have stayed the same for a while
    // (the camera's answers in), or a generous bound.
    static void waitUntilSettled(QWidget *page) {
        const auto texts = [page] {
            QStringList all;
            for (auto *l : page->findChildren<QLabel *>()) all << l->text();
            for (auto *e : page->findChildren<QLineEdit *>()) all << e->text();
            for (auto *c : page->findChildren<QComboBox *>()) all << c->currentText();
            return all;
        };
        QStringList last = texts();
        QElapsedTimer still;
        still.start();
        spinUntil([&] {
            const QStringList now = texts();
            if (now != last) last = now, still.restart();
            return still.elapsed() > 300;
        }, 5000);
    }
    void showPage(int tag, QWidget *page) {
        vc().navigation().clickTheButton(tag);
        ASSERT_TRUE(spinUntil([&] { return page->isVisible(); }));
    }

    CamsimRig rig;
    std::unique_ptr<camsim::LanDevice> lanDevice;
    DataBase *store = nullptr;
    std::shared_ptr<DevItem> region;
    std::unique_ptr<MainWindow> window;
    QList<wztest::TextMisfit> misfits;
    int shot_ = 0;
    WalkingModal modal{[this](QWidget *w) { walk(w, QStringLiteral("modal window")); }};
};

TEST_F(ClientTexts, EveryPageShowsItsTextsWhole) {
    ASSERT_NO_FATAL_FAILURE(openMainWindow());
    const ShellPages &pages = vc().pages();
    auto *settings = dynamic_cast<SettingViewController *>(pages.settingVC);
    ASSERT_TRUE(settings);
    const auto walkEveryPage = [&](const QString &at) {
        ASSERT_NO_FATAL_FAILURE(showPage(kNavLiveShow, pages.liveShowVC->pageView()));
        walk(window.get(), at + QStringLiteral("live view"));
        // the panel under the tree, unfolded to each of its tabs
        LiveShowTempTwoBottomView *panel = nullptr;
        for (auto *p : window->findChildren<LiveShowTempTwoBottomView *>())
            if (p->isVisible()) panel = p;
        ASSERT_TRUE(panel);
        panel->prePositionBtn()->click();
        walk(window.get(), at + QStringLiteral("live view, presets"));
        panel->cloudDeckBtn()->click();
        walk(window.get(), at + QStringLiteral("live view, pan-tilt"));
        panel->cloudDeckBtn()->click();
        ASSERT_FALSE(panel->isEditingState());
        ASSERT_NO_FATAL_FAILURE(showPage(kNavLocalPlay, pages.localPlayVC->pageView()));
        walk(window.get(), at + QStringLiteral("local playback"));
        ASSERT_NO_FATAL_FAILURE(showPage(kNavOnlinePlay, pages.onlinePlayVC->pageView()));
        walk(window.get(), at + QStringLiteral("remote playback"));
        ASSERT_NO_FATAL_FAILURE(showPage(kNavSetting, pages.settingVC->pageView()));
        for (QMRButton *item : settings->menuButtons()) {
            const QString title = at + QStringLiteral("settings, ") + item->text();
            item->click();
            ASSERT_TRUE(spinUntil([&] { return settings->currentVC() && settings->currentVC()->isVisible(); }));
            if (settings->currentVC() == settings->devManageVC()) {
                // the LAN list with the simulated device's row
                auto *devices = qobject_cast<DeviceManageViewController *>(settings->devManageVC());
                ASSERT_TRUE(devices);
                devices->manageButton(DeviceManageViewController::kSearch)->click();
                EXPECT_TRUE(spinUntil([&] { return !devices->deviceListArr().isEmpty() && devices->searchCell(0, 1); }));
            }
            walk(window.get(), title);
            if (settings->currentVC() != settings->paramsVC()) continue;
            // the camera's items, each page with the camera's values
            ParametersViewController *params = settings->paramsVC();
            std::shared_ptr<DevItem> camera;
            for (const auto &node : params->tree().totalItemArr)
                if (!node->isNodeAsRegion()) camera = node;
            ASSERT_TRUE(camera);
            params->outlineViewShouldSelectItem(camera);
            ASSERT_TRUE(spinUntil([&] { return params->hasLogined() && !params->settingItemButtons().isEmpty(); }));
            for (QMRButton *b : params->settingItemButtons()) {
                const QString name = b->text();
                b->click();
                ASSERT_TRUE(spinUntil([&] { return params->currentVC() && params->currentVC()->isVisible(); }));
                waitUntilSettled(params->currentVC());  // the camera's answers fill the page
                walk(window.get(), title + QStringLiteral(", ") + name);
            }
        }
    };
    ASSERT_NO_FATAL_FAILURE(walkEveryPage(QString()));
    // and at the window's smallest size
    window->resize(window->minimumSize());
    ASSERT_TRUE(spinUntil([&] { return window->size() == window->minimumSize(); }));
    ASSERT_NO_FATAL_FAILURE(walkEveryPage(QStringLiteral("%1x%2, ").arg(window->width()).arg(window->height())));
    EXPECT_TRUE(misfits.isEmpty()) << misfits.size() << " texts do not fit:\n" << wztest::describe(misfits);
}

TEST_F(ClientTexts, EveryDialogShowsItsTextsWhole) {
    ASSERT_NO_FATAL_FAILURE(openMainWindow());
    auto show = [&](QDialog *d, const QString &what) {
        d->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
        walk(d, what);
        delete d;
    };
    for (const Notice &n : kNotices) {
        MessageWindowController *w = createMessageWindow(n.kind, window.get());
        if (n.text) w->setTipText(QString::fromUtf8(n.text));
        if (n.kind == MessageWindowKind::LongTipOfDevManage || n.kind == MessageWindowKind::LongWarning)
            w->fitTextFieldToText();
        ASSERT_NO_FATAL_FAILURE(show(w, QString::fromLatin1(w->metaObject()->className())));
    }
    for (bool first : {true, false}) {
        auto *login = new UserLoginWindowController(store, window.get());
        login->setFirstLoginForm(first);
        ASSERT_NO_FATAL_FAILURE(show(login, first ? QStringLiteral("first login") : QStringLiteral("login")));
    }

    auto *add = new AddNewDeviceWindowController(window.get());
    add->devUID_TF()->setText(QString::fromLatin1(kSimUid));
    add->devName_TF()->setText(kLongCamera);
    add->userName_TF()->setText(QStringLiteral("admin"));
    add->setShow_RegsArr({region});
    ASSERT_NO_FATAL_FAILURE(show(add, QStringLiteral("add device")));
    auto *modify = new ModifyDeviceWindowController(window.get());
    modify->devName_TF()->setText(kLongCamera);
    ASSERT_NO_FATAL_FAILURE(show(modify, QStringLiteral("modify device")));
    auto *password = new ModifyDeviceWindowController(window.get());
    password->changeUIToRelayoutForChangePwd();
    password->devUID_TF()->setText(QString::fromLatin1(kSimUid));
    ASSERT_NO_FATAL_FAILURE(show(password, QStringLiteral("camera password")));
    for (bool adding : {true, false}) {
        RegionWindowController *region = adding ? static_cast<RegionWindowController *>(new AddNewRegionWindowController(window.get()))
                                                : new ModifyRegionWindowController(window.get());
        region->regionNameTF()->setText(kLongRegion);
        region->belongRegionTF()->setText(kLongRegion);
        ASSERT_NO_FATAL_FAILURE(show(region, adding ? QStringLiteral("add region") : QStringLiteral("modify region")));
    }

    auto *download = new DownloadWindowController(window.get());
    download->fileName_Label()->setText(QStringLiteral("20240131_235930_235959"));
    download->filePath_Label()->setText(wz::userFolder(wz::UserFolder::Downloads) + QStringLiteral("/WZP2PForMac/") +
                                        QString::fromLatin1(kSimUid));
    ASSERT_NO_FATAL_FAILURE(show(download, QStringLiteral("download")));

    ControlPanelWindowController panel;
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    walk(&panel, QStringLiteral("pan-tilt panel"));

    EXPECT_TRUE(misfits.isEmpty()) << misfits.size() << " texts do not fit:\n" << wztest::describe(misfits);
}

}  // namespace
