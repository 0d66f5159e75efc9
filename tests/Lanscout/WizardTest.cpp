// The wizard against a stand-in facade: the buttons through the four steps,
// the device table's rules, the form's checks and sends, the handling of
// each set-up result, and what each step's page looks like.
#include "Lanscout/LanscoutStrings.h"
#include "Lanscout/LanscoutStyle.h"
#include "Lanscout/MainWindowController.h"
#include "Lanscout/PWCreatAndTools.h"
#include "LanscoutSDK/sendBrocast/callbackSearch.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/Lanscout/LanscoutUiSupport.h"
#include "tests/support/QtWait.h"
#include "tests/support/TextFit.h"

#include <QApplication>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using namespace lanscout;
using namespace lanscout::ui;
using lanscout::uitest::FakeInteraction;
using lanscout::uitest::FakeSDK;

namespace {

// The tool's settings in a file of these tests' own: the suite's other tests
// share the sandbox's configuration folder at the same time.
class OwnSettings : public ::testing::Environment {
public:
    void SetUp() override { wz::setDisplayName(QStringLiteral("LanscoutUiTests")); }
};
::testing::Environment *const kOwnSettings = ::testing::AddGlobalTestEnvironment(new OwnSettings);

bool waitFor(const std::function<bool()> &done, int ms = 10000)
{
    return wztest::spinUntil(done, std::chrono::milliseconds(ms));
}

WzSearchResultPtr camera(const QString &uid, const QString &ip, qint64 port = 80, int dhcp = 0)
{
    auto r = std::make_shared<WzSearchResult>();
    r->uid = uid;
    r->decID = "D" + uid;
    r->ip = ip;
    r->port = port;
    r->mac = "00:11:22:33:44:55";
    r->name = "cam " + uid.right(1);
    r->version = "1.0.0";
    r->mask = "255.255.255.0";
    r->gateway = "10.77.0.1";
    r->dhcp = dhcp;
    r->fnds = "10.77.0.1";
    r->sdns = "0.0.0.0";
    r->dduser = "ddns-user";
    r->ddpwd = "ddns-pass";
    return r;
}

class LanscoutWizard : public ::testing::Test {
protected:
    void SetUp() override
    {
        installLanscoutStrings();
        applyDarkAppearance();
        wz::UserDefaults::standardUserDefaults().removeObjectForKey("LanscoutFactoryPassword");
        sdk = std::make_shared<FakeSDK>();
        ui::PWCreatAndTools::setSharedSDKForTests(sdk);
        setInteraction(&alerts);
        window = std::make_unique<MainWindowController>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        root = window->rootVC();
    }
    void TearDown() override
    {
        window.reset();
        setInteraction(nullptr);
        ui::PWCreatAndTools::setSharedSDKForTests(nullptr);
    }

    void click(QPushButton *b) { QTest::mouseClick(b, Qt::LeftButton); }
    void deliver(const WzSearchResultPtr &r)
    {
        sdk->Sdelegate()->reciveSearchDevice(r);
        ASSERT_TRUE(wztest::runPostedSteps());
    }
    void choose(int row) { root->twoVC()->tableView()->selectRow(row); }
    // A user's double click on a row: a click, then the second press.
    void doubleClick(int row, int column = 1)
    {
        QTableView *table = root->twoVC()->tableView();
        const QPoint at = table->visualRect(table->model()->index(row, column)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
    }
    // Step three with `found` chosen.
    void toStepThree(const WzSearchResultPtr &found)
    {
        click(root->nextStepBtn());
        deliver(found);
        choose(int(root->twoVC()->dataSource().size()) - 1);
        click(root->nextStepBtn());
        ASSERT_EQ(root->currentIndex(), 2);
    }

    struct Buttons {
        int index;
        bool back, next;
        const char *backKey, *cancelKey;
    };
    void expectButtons(const Buttons &b, const char *when)
    {
        EXPECT_EQ(root->currentIndex(), b.index) << when;
        EXPECT_EQ(root->lastStepBtn()->isEnabled(), b.back) << when;
        EXPECT_EQ(root->nextStepBtn()->isEnabled(), b.next) << when;
        EXPECT_EQ(root->lastStepBtn()->text(), lsText(b.backKey)) << when;
        EXPECT_EQ(root->cancelBtn()->text(), lsText(b.cancelKey)) << when;
        EXPECT_TRUE(root->currentStep()->isVisible()) << when;
    }

    std::shared_ptr<FakeSDK> sdk;
    FakeInteraction alerts;
    std::unique_ptr<MainWindowController> window;
    rootViewController *root = nullptr;
};

}  // namespace

TEST_F(LanscoutWizard, ButtonsThroughTheFourSteps)
{
    EXPECT_EQ(window->windowTitle(), "Lanscout");
    EXPECT_EQ(window->minimumSize(), QSize(1000, 623));
    expectButtons({0, false, true, "LastStep_btn", "Cancel_btn"}, "start");

    click(root->nextStepBtn());
    expectButtons({1, true, false, "LastStep_btn", "Cancel_btn"}, "step two, nothing chosen");
    EXPECT_EQ(sdk->searches, 1);
    EXPECT_EQ(sdk->modes, QList<int>{SEARCH_MODE_ALL});
    EXPECT_TRUE(root->twoVC()->autoEndTimer().isActive());
    EXPECT_EQ(root->twoVC()->autoEndTimer().interval(), 10000);

    deliver(camera("WZPA-000001-AAAAA", "10.77.0.2"));
    choose(0);
    expectButtons({1, true, true, "LastStep_btn", "Cancel_btn"}, "a camera chosen");
    ASSERT_TRUE(root->rootSelectResultCamera());
    EXPECT_NE(root->rootSelectResultCamera(), root->sourceSelectResultCamera());  // a working copy
    EXPECT_EQ(root->threeVC()->selectResultCamera(), root->rootSelectResultCamera());
    EXPECT_EQ(root->fourVC()->selectresult(), root->rootSelectResultCamera());

    click(root->nextStepBtn());
    expectButtons({2, true, true, "LastStep_btn", "Cancel_btn"}, "step three");
    EXPECT_EQ(sdk->stops, 1);  // leaving step two stops the search

    click(root->nextStepBtn());
    expectButtons({3, true, false, "back_btn", "Complete_btn"}, "step four");
    EXPECT_TRUE(root->fourVC()->waitV()->isVisible());
    ASSERT_TRUE(waitFor([&] { return sdk->sent.size() == 2; }));
    EXPECT_EQ(sdk->sentTypes(), (QList<int>{SET_NETINFO, SET_NAME}));

    click(root->lastStepBtn());
    expectButtons({2, true, true, "LastStep_btn", "Cancel_btn"}, "back to step three");
    EXPECT_EQ(sdk->stopAll, 1);  // leaving step four stops the set-up receivers
    click(root->lastStepBtn());
    expectButtons({1, true, true, "LastStep_btn", "Cancel_btn"}, "back to step two");
    click(root->lastStepBtn());
    expectButtons({0, false, true, "LastStep_btn", "Cancel_btn"}, "back to step one");
    click(root->nextStepBtn());
    EXPECT_EQ(sdk->searches, 1);  // the list and the choice stay; no new search
    EXPECT_EQ(root->twoVC()->dataSource().size(), 1);
    expectButtons({1, true, true, "LastStep_btn", "Cancel_btn"}, "step two again");

    click(root->cancelBtn());
    EXPECT_EQ(alerts.terminated, 1);
    EXPECT_EQ(sdk->sent.size(), 2u);
}

TEST_F(LanscoutWizard, TheRefusedFamilyIsListedButNotSetUp)
{
    click(root->nextStepBtn());
    deliver(camera("WZNR-000009-ZZZZZ", "10.77.0.2"));
    choose(0);
    click(root->nextStepBtn());
    EXPECT_EQ(root->currentIndex(), 1);
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0].style, AlertSpec::Critical);
    EXPECT_EQ(alerts.alerts[0].message, lsText("tip_title"));
    EXPECT_EQ(alerts.alerts[0].informative, lsText("unSupport_tip"));
    EXPECT_EQ(alerts.alerts[0].buttons, QStringList{"OK"});

    doubleClick(0);
    EXPECT_EQ(alerts.alerts.size(), 2u);
    EXPECT_TRUE(alerts.opened.isEmpty());

    // The family is deployment data.
    wz::UserDefaults::standardUserDefaults().setObject("ZZZZ", "LanscoutRefusedUidPrefix");
    doubleClick(0);
    wz::UserDefaults::standardUserDefaults().removeObjectForKey("LanscoutRefusedUidPrefix");
    EXPECT_EQ(alerts.opened, QList<QUrl>{QUrl("http://10.77.0.2:80")});
}

TEST_F(LanscoutWizard, DoubleClickOpensOnlyAValidWebAddress)
{
    click(root->nextStepBtn());
    deliver(camera("WZPA-000001-AAAAA", "10.77.0.2", 8080));
    deliver(camera("WZPA-000002-BBBBB", "10.77.0.3 -x", 80));
    for (int r = 0; r < 2; ++r)
        doubleClick(r, 2);
    EXPECT_EQ(alerts.opened, QList<QUrl>{QUrl("http://10.77.0.2:8080")});
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0].informative, lsText("badAddress_tip"));
    EXPECT_FALSE(webPageUrl("10.77.0.2", 0));
    EXPECT_FALSE(webPageUrl("10.77.0.2", 65536));
    EXPECT_FALSE(webPageUrl("host.example", 80));
}

TEST_F(LanscoutWizard, TheTableListsEachCameraOnceSortsByAddressAndRefreshes)
{
    click(root->nextStepBtn());
    deliver(camera("WZPA-000001-AAAAA", "10.0.0.20"));
    deliver(camera("WZPA-000002-BBBBB", "10.0.0.3"));
    auto again = camera("WZPA-000001-AAAAA", "10.0.0.99");
    again->name = "later";
    deliver(again);
    StepTwoViewController *two = root->twoVC();
    ASSERT_EQ(two->dataSource().size(), 2);
    EXPECT_EQ(two->dataSource()[0]->ip, "10.0.0.20");  // the first reply's values stay
    EXPECT_EQ(two->model()->cellText(0, 0), "1");

    choose(0);
    const WzSearchResultPtr before = root->rootSelectResultCamera();
    click(two->sortBtn());
    EXPECT_EQ(two->dataSource()[0]->uid, "WZPA-000002-BBBBB");
    EXPECT_EQ(two->model()->cellText(1, 4), "WZPA-000001-AAAAA");
    EXPECT_EQ(two->model()->cellText(1, 0), "2");
    const QModelIndexList selected = two->tableView()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), 1);  // the choice follows its camera
    EXPECT_EQ(root->rootSelectResultCamera()->uid, "WZPA-000001-AAAAA");
    EXPECT_NE(root->rootSelectResultCamera(), before);  // a fresh working copy

    const int stops = sdk->stops;
    click(two->refreshBtn());
    QCoreApplication::processEvents();
    EXPECT_EQ(two->dataSource().size(), 0);
    EXPECT_FALSE(two->refreshBtn()->isEnabled());
    EXPECT_EQ(sdk->stops, stops + 1);
    EXPECT_EQ(sdk->searches, 1);
    ASSERT_TRUE(waitFor([&] { return sdk->searches == 2; }, 3000));
    EXPECT_TRUE(two->refreshBtn()->isEnabled());
    EXPECT_FALSE(root->nextStepBtn()->isEnabled());
    EXPECT_FALSE(root->rootSelectResultCamera());
    two->autoEndSearch();
    EXPECT_EQ(sdk->stops, stops + 2);
}

// The desktop's alerts: Return and Enter press the first button, the default.
TEST(LanscoutAlerts, ReturnAndEnterPressTheDefaultButton)
{
    installLanscoutStrings();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        // Typed into the alert once it runs; closed instead should it not take the key.
        bool tookTheKey = false;
        QTimer typist;
        QObject::connect(&typist, &QTimer::timeout, [&] {
            QWidget *alert = QApplication::activeModalWidget();
            if (!alert)
                return;
            typist.stop();
            QTest::keyClick(alert->focusWidget() ? alert->focusWidget() : alert, key);
            tookTheKey = !alert->isVisible();
            if (!tookTheKey)
                alert->close();
        });
        typist.start(10);
        const int pressed = interaction().runAlert(
            nullptr, {AlertSpec::Critical, lsText("tip_title"), lsText("portReboot_tip"), {lsText("OK"), lsText("Cancel_btn")}});
        EXPECT_TRUE(tookTheKey);
        EXPECT_EQ(pressed, 0);
    }
}

TEST(LanscoutDeviceOrder, ByTheNumbersOfTheAddress)
{
    DeviceList list;
    for (const char *ip : {"10.0.0.20", "bad", "10.0.0.3", "9.255.0.1", "10.0.0.3", "10.0.1.1"})
        list.append(camera(QString("U%1").arg(list.size()), ip));
    QStringList order;
    for (const auto &r : sortedByAddress(list))
        order.append(r->uid);
    EXPECT_EQ(order, (QStringList{"U3", "U2", "U4", "U0", "U5", "U1"}));
    EXPECT_EQ(addressKey("192.168.1.7"), "192168001007");
    EXPECT_EQ(addressKey("1.2.3"), "");
    EXPECT_EQ(addressKey("1a.b.03.4x"), "001000003004");
    const QList<qreal> w = deviceColumnWidths(1000);
    EXPECT_EQ(w.size(), 7);
    EXPECT_DOUBLE_EQ(w[1], 4 * 908 / 30.0);
    EXPECT_DOUBLE_EQ(w[6], 3.5 * 908 / 30.0);
}

TEST_F(LanscoutWizard, EachResultRestoresWhatItsFailedCommandWasToChange)
{
    struct Case {
        unsigned long code;
        bool success;
        // Expected working copy afterwards.
        const char *ip, *mask, *name;
        qint64 port;
    } cases[] = {
        {0, false, "10.77.0.2", "255.255.255.0", "Edited", 8088},
        {1, false, "10.77.0.2", "255.255.255.0", "Edited", 8088},
        {2, false, "10.77.0.9", "255.0.0.0", "cam A", 8088},
        {3, false, "10.77.0.9", "255.0.0.0", "cam A", 8088},
        {4, false, "10.77.0.9", "255.0.0.0", "Edited", 80},
        {5, false, "10.77.0.9", "255.0.0.0", "Edited", 80},
        {6, false, "10.77.0.9", "255.0.0.0", "Edited", 8088},
        {7, false, "10.77.0.9", "255.0.0.0", "Edited", 8088},
        {2, true, "10.77.0.9", "255.0.0.0", "Edited", 8088},
    };
    toStepThree(camera("WZPA-000001-AAAAA", "10.77.0.2"));
    for (const Case &c : cases) {
        // A fresh choice, edited, and moved to step four as a send does.
        postNotification(kChangeNextBtn, root->sourceSelectResultCamera());
        WzSearchResult &copy = *root->rootSelectResultCamera();
        copy.ip = "10.77.0.50";
        copy.mask = "255.0.0.0";
        copy.name = "Edited";
        copy.port = 8088;
        root->transNextView();
        ASSERT_EQ(root->currentIndex(), 3);
        alerts.alerts.clear();
        // From a receiver thread, which waits while the main thread handles it.
        std::thread receiver([&] { sdk->sendDelegate()->returnSendBackResult(c.code, c.success, "10.77.0.9"); });
        ASSERT_TRUE(waitFor([&] { return !alerts.alerts.empty(); }));
        receiver.join();
        const QString what = QString("code %1 %2").arg(c.code).arg(c.success);
        EXPECT_EQ(alerts.alerts[0].message, lsText("Set") + lsText(c.success ? "succes" : "fail")) << qPrintable(what);
        EXPECT_EQ(alerts.alerts[0].style, c.success ? AlertSpec::Informational : AlertSpec::Warning) << qPrintable(what);
        EXPECT_EQ(copy.ip, c.ip) << qPrintable(what);
        EXPECT_EQ(copy.mask, c.mask) << qPrintable(what);
        EXPECT_EQ(copy.name, c.name) << qPrintable(what);
        EXPECT_EQ(copy.port, c.port) << qPrintable(what);
        EXPECT_EQ(root->fourVC()->centerBtn()->text(), c.ip) << qPrintable(what);
        EXPECT_FALSE(root->fourVC()->waitV()->isVisible());
        EXPECT_EQ(root->fourVC()->isStop, 1);
        // A second result of the same send is not announced again.
        sdk->sendDelegate()->returnSendBackResult(3, true, "10.77.0.10");
        EXPECT_EQ(alerts.alerts.size(), 1u);
        EXPECT_EQ(root->fourVC()->centerBtn()->text(), "10.77.0.10");
        click(root->lastStepBtn());
    }
}

TEST_F(LanscoutWizard, NoAnswerStopsTheBarWithAMessage)
{
    toStepThree(camera("WZPA-000001-AAAAA", "10.77.0.2"));
    root->rootSelectResultCamera()->ip = "10.77.0.60";
    root->transNextView();
    EXPECT_TRUE(root->fourVC()->waitV()->isVisible());
    std::thread receiver([&] { sdk->sendDelegate()->returnSendNoAnswer(0); });
    ASSERT_TRUE(waitFor([&] { return !alerts.alerts.empty(); }));
    receiver.join();
    EXPECT_FALSE(root->fourVC()->waitV()->isVisible());
    EXPECT_EQ(root->fourVC()->mainToplab()->text(), lsText("noAnswer_tip"));
    EXPECT_EQ(alerts.alerts[0].informative, lsText("noAnswer_tip"));
    EXPECT_EQ(root->rootSelectResultCamera()->ip, "10.77.0.2");
    EXPECT_EQ(root->fourVC()->centerBtn()->text(), "10.77.0.2");
}

TEST_F(LanscoutWizard, TheFormShowsTheCameraAndSendsWhatTheUserConfirms)
{
    wz::UserDefaults::standardUserDefaults().setObject("factory-pw", "LanscoutFactoryPassword");
    toStepThree(camera("WZPA-000001-AAAAA", "10.77.0.2", 80, 1));
    StepThreeViewController *three = root->threeVC();
    // A DHCP camera: the form starts with DHCP off and its address rows open;
    // the current values show the camera's DHCP.
    EXPECT_FALSE(three->DCHPBtn()->isChecked());
    EXPECT_EQ(root->rootSelectResultCamera()->dhcp, 0);
    EXPECT_TRUE(three->ipTF()->TFView()->segment(0)->isEnabled());
    EXPECT_TRUE(three->portTF()->TFView()->segment(0)->isEnabled());
    EXPECT_TRUE(three->nameTF()->TFView()->segment(0)->isEnabled());
    EXPECT_TRUE(three->Current_DCHPBtn()->isChecked());
    EXPECT_FALSE(three->Current_ipTF()->TFView()->segment(0)->isEnabled());
    EXPECT_EQ(three->Current_macTF()->TFView()->segment(0)->text(), "00:11:22:33:44:55");
    EXPECT_EQ(three->pwdTF()->TFView()->segment(0)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(three->pwdTF()->TFView()->myRealString(), "factory-pw");
    EXPECT_EQ(three->userTF()->TFView()->myRealString(), "admin");
    EXPECT_TRUE(three->centerTitleLab()->isHidden());
    EXPECT_TRUE(three->wifiSetBtn()->isHidden());
    // Ticked, the address rows rest; unticked again, they open.
    three->DCHPBtn()->click();
    EXPECT_FALSE(three->ipTF()->TFView()->segment(0)->isEnabled());
    EXPECT_FALSE(three->portTF()->TFView()->segment(0)->isEnabled());
    EXPECT_EQ(root->rootSelectResultCamera()->dhcp, 1);
    three->DCHPBtn()->click();
    EXPECT_TRUE(three->ipTF()->TFView()->segment(0)->isEnabled());
    EXPECT_EQ(root->rootSelectResultCamera()->dhcp, 0);

    // A name that would add an option to the command is refused.
    QLineEdit *name = three->nameTF()->TFView()->segment(0);
    name->setFocus();
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, "Gate -resetpwd");
    click(root->nextStepBtn());
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0].informative, lsText("badField_tip").arg(lsText("devName_text")));
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, "Gate 2");
    // An emptied field goes as "0", as the row's value holds it.
    QLineEdit *account = three->userTF()->TFView()->segment(0);
    account->setFocus();
    account->selectAll();
    QTest::keyClick(account, Qt::Key_Delete);
    EXPECT_EQ(three->userTF()->TFView()->myRealString(), "0");

    // A changed port asks first; Cancel sends and writes nothing.
    three->portTF()->TFView()->setString("8081");
    alerts.answers = {1};
    click(root->nextStepBtn());
    ASSERT_EQ(alerts.alerts.size(), 2u);
    EXPECT_EQ(alerts.alerts[1].informative, lsText("portReboot_tip"));
    EXPECT_EQ(alerts.alerts[1].buttons, (QStringList{lsText("OK"), lsText("Cancel_btn")}));
    EXPECT_EQ(root->currentIndex(), 2);
    EXPECT_EQ(root->rootSelectResultCamera()->name, "cam A");
    // A confirmed step sends at once; 400 ms shows a cancelled one does not.
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(400), [&] { return !sdk->sent.empty(); }))
        << "a cancelled step sent";

    // Confirmed: network settings, name and port, in that order.
    alerts.answers = {0};
    click(root->nextStepBtn());
    EXPECT_EQ(root->currentIndex(), 3);
    ASSERT_TRUE(waitFor([&] { return sdk->sent.size() == 3; }));
    EXPECT_EQ(sdk->sentTypes(), (QList<int>{SET_NETINFO, SET_NAME, SET_PORT}));
    const WzSearchResult &netinfo = sdk->sent[0].second;
    EXPECT_EQ(netinfo.ip, "10.77.0.2");
    EXPECT_EQ(netinfo.dhcp, 0);
    EXPECT_EQ(netinfo.dduser, "0");
    EXPECT_EQ(netinfo.ddpwd, "factory-pw");
    EXPECT_EQ(sdk->sent[1].second.name, "Gate 2");
    EXPECT_EQ(sdk->sent[2].second.port, 8081);
    EXPECT_EQ(root->rootSelectResultCamera()->port, 8081);
}

// After a failed send, back on step three the form holds what the user
// typed, while the camera's column shows its values, put back.
TEST_F(LanscoutWizard, BackAfterAFailureShowsWhatWasTyped)
{
    toStepThree(camera("WZPA-000001-AAAAA", "10.77.0.2"));
    StepThreeViewController *three = root->threeVC();
    three->ipTF()->TFView()->setString("10.77.0.77");
    three->nameTF()->TFView()->setString("Typed name");
    click(root->nextStepBtn());
    ASSERT_EQ(root->currentIndex(), 3);
    ASSERT_TRUE(waitFor([&] { return sdk->sent.size() == 2; }));
    std::thread receiver([&] { sdk->sendDelegate()->returnSendBackResult(1, false, "10.77.0.2"); });
    ASSERT_TRUE(waitFor([&] { return !alerts.alerts.empty(); }));
    receiver.join();
    sdk->sendDelegate()->returnSendBackResult(3, false, "10.77.0.2");
    EXPECT_EQ(root->rootSelectResultCamera()->ip, "10.77.0.2");
    EXPECT_EQ(root->rootSelectResultCamera()->name, "cam A");

    click(root->lastStepBtn());
    ASSERT_EQ(root->currentIndex(), 2);
    EXPECT_EQ(three->ipTF()->TFView()->myRealString(), "10.77.0.77");
    EXPECT_EQ(three->nameTF()->TFView()->myRealString(), "Typed name");
    EXPECT_EQ(three->Current_ipTF()->TFView()->myRealString(), "10.77.0.2");
    EXPECT_EQ(three->Current_nameTF()->TFView()->myRealString(), "cam A");

    // another choice of device starts from its own values
    postNotification(kChangeNextBtn, root->sourceSelectResultCamera());
    three->viewWillAppear();
    EXPECT_EQ(three->ipTF()->TFView()->myRealString(), "10.77.0.2");
}

// One send's answers, then back on step three three times: after a send that
// every answer confirmed the page starts from the record (its address the one
// the camera answered from, the factory login, DHCP off); after any failure it
// shows what the user typed, DHCP tick included. The camera's column shows
// DHCP as the camera found has it until it acknowledges the network settings
// sent.
struct SendAnswers {
    const char *what;
    struct Answer {
        unsigned long code;
        bool success;
        bool answered;
    };
    std::vector<Answer> answers;
    bool keepsTyping;
};
void PrintTo(const SendAnswers &c, std::ostream *os) { *os << c.what; }

class LanscoutWizardAfterASend : public LanscoutWizard, public ::testing::WithParamInterface<SendAnswers> {
protected:
    void type(PWTextFiled *field, const QString &text, int segment = 0)
    {
        QLineEdit *e = field->TFView()->segment(segment);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    // A result as the facade gives it, from a receiver thread.
    void answer(const SendAnswers::Answer &a)
    {
        std::atomic<bool> done{false};
        std::thread receiver([&] {
            if (a.answered)
                sdk->sendDelegate()->returnSendBackResult(a.code, a.success, "10.77.0.2");
            else
                sdk->sendDelegate()->returnSendNoAnswer(a.code);
            done = true;
        });
        const bool handled = waitFor([&] { return done.load(); });
        receiver.join();
        EXPECT_TRUE(handled) << a.code;
    }
};

TEST_P(LanscoutWizardAfterASend, ShowsTheRecordOrWhatWasTyped)
{
    const SendAnswers &c = GetParam();
    toStepThree(camera("WZPA-000001-AAAAA", "10.77.0.2"));
    StepThreeViewController *three = root->threeVC();
    type(three->ipTF(), "77", 3);
    type(three->maskTF(), "128", 3);
    type(three->nameTF(), "Gate 2");
    type(three->userTF(), "owner");
    type(three->pwdTF(), "typed-pw");
    three->DCHPBtn()->click();
    click(root->nextStepBtn());
    ASSERT_EQ(root->currentIndex(), 3);
    ASSERT_TRUE(waitFor([&] { return sdk->sent.size() == 2; }));
    const WzSearchResult &netinfo = sdk->sent[0].second;
    ASSERT_EQ(netinfo.ip, "10.77.0.77");
    ASSERT_EQ(netinfo.dduser, "owner");
    ASSERT_EQ(netinfo.dhcp, 1);
    for (const SendAnswers::Answer &a : c.answers)
        answer(a);
    ASSERT_EQ(alerts.alerts.size(), 1u);

    // A failed command put the values found back into the record.
    const auto failed = [&](unsigned long type) {
        return std::any_of(c.answers.begin(), c.answers.end(),
                           [&](const SendAnswers::Answer &a) { return a.code / 2 + 1 == type && !a.success; });
    };
    const QString recordName = failed(SET_NAME) ? "cam A" : "Gate 2";
    const QString recordMask = failed(SET_NETINFO) ? "255.255.255.0" : "255.255.255.128";
    struct Row {
        PWTextFiled *field;
        QString typed, fromRecord;
    };
    const std::vector<Row> form = {
        {three->ipTF(), "10.77.0.77", "10.77.0.2"}, {three->maskTF(), "255.255.255.128", recordMask},
        {three->gatTF(), "10.77.0.1", "10.77.0.1"},   {three->portTF(), "80", "80"},
        {three->nameTF(), "Gate 2", recordName},      {three->userTF(), "owner", "admin"},
        {three->pwdTF(), "typed-pw", "mirel"},
    };
    const std::vector<std::pair<PWTextFiled *, QString>> column = {
        {three->Current_ipTF(), "10.77.0.2"},       {three->Current_maskTF(), recordMask},
        {three->Current_gatTF(), "10.77.0.1"},      {three->Current_macTF(), "00:11:22:33:44:55"},
        {three->Current_nameTF(), recordName},      {three->Current_portTF(), "80"},
    };
    // The camera was found without DHCP; it has it once it took the
    // network settings.
    const bool columnDhcp = !failed(SET_NETINFO);
    const auto expectPage = [&](const std::string &when) {
        for (const Row &r : form)
            EXPECT_EQ(r.field->TFView()->myRealString().toStdString(),
                      (c.keepsTyping ? r.typed : r.fromRecord).toStdString())
                << when << ", form: " << qPrintable(r.field->title()->text());
        for (const auto &[field, value] : column)
            EXPECT_EQ(field->TFView()->myRealString().toStdString(), value.toStdString())
                << when << ", column: " << qPrintable(field->title()->text());
        EXPECT_EQ(three->DCHPBtn()->isChecked(), c.keepsTyping) << when;
        EXPECT_EQ(root->rootSelectResultCamera()->dhcp, c.keepsTyping ? 1 : 0) << when;
        for (PWTextFiled *f : {three->ipTF(), three->maskTF(), three->gatTF(), three->portTF()})
            EXPECT_EQ(f->TFView()->segment(0)->isEnabled(), !c.keepsTyping) << when;
        EXPECT_EQ(three->Current_DCHPBtn()->isChecked(), columnDhcp) << when;
    };
    click(root->lastStepBtn());
    ASSERT_EQ(root->currentIndex(), 2);
    expectPage("back from the result");

    // Twice more through step two: each showing rewrote the record's DHCP.
    for (const char *when : {"shown again", "shown a third time"}) {
        click(root->lastStepBtn());
        ASSERT_EQ(root->currentIndex(), 1);
        click(root->nextStepBtn());
        ASSERT_EQ(root->currentIndex(), 2);
        expectPage(when);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, LanscoutWizardAfterASend,
    ::testing::Values(SendAnswers{"BothSucceeded", {{0, true, true}, {2, true, true}}, false},
                      SendAnswers{"OnMulticastResetFailed",
                                  {{1, true, true}, {3, true, true}, {7, false, true}},
                                  false},
                      SendAnswers{"NameFailed", {{0, true, true}, {3, false, true}}, true},
                      SendAnswers{"NetworkFailed", {{1, false, true}, {2, true, true}}, true},
                      SendAnswers{"NameUnanswered", {{0, true, true}, {2, false, false}}, true},
                      SendAnswers{"NetworkUnanswered", {{0, false, false}, {2, true, true}}, true}),
    [](const ::testing::TestParamInfo<SendAnswers> &info) { return std::string(info.param.what); });

// Every showing of step three starts with DHCP off in the form and the
// record, the address rows open, unless it brings back what was typed for a
// send; the camera's column keeps its DHCP state.
TEST_F(LanscoutWizard, EveryShowingStartsWithDhcpOff)
{
    toStepThree(camera("WZPA-000001-AAAAA", "10.77.0.2", 80, 1));
    StepThreeViewController *three = root->threeVC();
    const auto expectDhcpOff = [&](const char *when) {
        EXPECT_FALSE(three->DCHPBtn()->isChecked()) << when;
        EXPECT_EQ(root->rootSelectResultCamera()->dhcp, 0) << when;
        for (PWTextFiled *f : {three->ipTF(), three->maskTF(), three->gatTF(), three->portTF()})
            EXPECT_TRUE(f->TFView()->segment(0)->isEnabled()) << when;
        EXPECT_TRUE(three->Current_DCHPBtn()->isChecked()) << when;
        EXPECT_FALSE(three->Current_DCHPBtn()->isEnabled()) << when;
    };
    expectDhcpOff("first showing");
    // Ticked, then back to step two and on again: off once more.
    three->DCHPBtn()->click();
    EXPECT_EQ(root->rootSelectResultCamera()->dhcp, 1);
    click(root->lastStepBtn());
    ASSERT_EQ(root->currentIndex(), 1);
    click(root->nextStepBtn());
    ASSERT_EQ(root->currentIndex(), 2);
    expectDhcpOff("shown again");

    // Sent with DHCP off, back before any answer: the typing stays, and the
    // camera's column keeps the camera's DHCP, which it has not given up.
    click(root->nextStepBtn());
    ASSERT_EQ(root->currentIndex(), 3);
    ASSERT_TRUE(waitFor([&] { return sdk->sent.size() == 2; }));
    EXPECT_EQ(sdk->sent[0].second.dhcp, 0);
    click(root->lastStepBtn());
    ASSERT_EQ(root->currentIndex(), 2);
    expectDhcpOff("after a send");

    // A camera without DHCP: its column shows it off.
    postNotification(kChangeNextBtn, camera("WZPA-000001-BBBBB", "10.77.0.3"));
    three->viewWillAppear();
    EXPECT_FALSE(three->DCHPBtn()->isChecked());
    EXPECT_FALSE(three->Current_DCHPBtn()->isChecked());
    EXPECT_TRUE(three->ipTF()->TFView()->segment(0)->isEnabled());
}

// A camera that changes its network settings may acknowledge them late,
// after the user went back to step three: its column then shows the DHCP
// state sent, at once and at every later showing.
TEST_F(LanscoutWizard, ALateAcknowledgementOfTheNetworkSettingsReachesTheColumn)
{
    toStepThree(camera("WZPA-000001-AAAAA", "10.77.0.2"));
    StepThreeViewController *three = root->threeVC();
    three->DCHPBtn()->click();
    click(root->nextStepBtn());
    ASSERT_EQ(root->currentIndex(), 3);
    ASSERT_TRUE(waitFor([&] { return sdk->sent.size() == 2; }));
    ASSERT_EQ(sdk->sent[0].second.dhcp, 1);
    std::thread nameAnswer([&] { sdk->sendDelegate()->returnSendBackResult(2, true, "10.77.0.2"); });
    ASSERT_TRUE(waitFor([&] { return !alerts.alerts.empty(); }));
    nameAnswer.join();
    click(root->lastStepBtn());
    ASSERT_EQ(root->currentIndex(), 2);
    EXPECT_FALSE(three->Current_DCHPBtn()->isChecked()) << "not acknowledged yet";

    sdk->sendDelegate()->returnSendBackResult(0, true, "10.77.0.2");
    EXPECT_TRUE(three->Current_DCHPBtn()->isChecked()) << "on the page shown";
    click(root->lastStepBtn());
    ASSERT_EQ(root->currentIndex(), 1);
    click(root->nextStepBtn());
    ASSERT_EQ(root->currentIndex(), 2);
    EXPECT_TRUE(three->Current_DCHPBtn()->isChecked()) << "shown again";
    EXPECT_FALSE(three->DCHPBtn()->isChecked());
}

TEST_F(LanscoutWizard, ResetSendsTheConfirmedLogin)
{
    toStepThree(camera("WZPA-000001-AAAAA", "10.77.0.2"));
    StepThreeViewController *three = root->threeVC();
    alerts.answers = {1};
    click(three->changeBackBtn());
    EXPECT_TRUE(sdk->sent.empty());
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0].informative, lsText("resetConfirm_tip"));

    three->pwdTF()->TFView()->setString("typed-pw");
    alerts.answers = {0};
    click(three->changeBackBtn());
    ASSERT_EQ(sdk->sent.size(), 1u);
    EXPECT_EQ(sdk->sent[0].first, SET_RESETUSER);
    EXPECT_EQ(sdk->sent[0].second.dduser, "admin");
    EXPECT_EQ(sdk->sent[0].second.ddpwd, "typed-pw");  // not the search reply's DDNS login
    EXPECT_EQ(root->currentIndex(), 2);

    // Its result, on step three, is announced.
    sdk->sendDelegate()->returnSendBackResult(6, true, "10.77.0.2");
    EXPECT_EQ(alerts.alerts.size(), 3u);
}

namespace {

bool near(QRgb c, QColor want, int tolerance = 8)
{
    return std::abs(qRed(c) - want.red()) <= tolerance && std::abs(qGreen(c) - want.green()) <= tolerance &&
           std::abs(qBlue(c) - want.blue()) <= tolerance;
}

// Pixels of `img` inside `area` that are near `want`.
int count(const QImage &img, const QRect &area, QColor want, int tolerance = 12)
{
    int n = 0;
    const QRect r = area.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += near(img.pixel(x, y), want, tolerance);
    return n;
}

QRect inRoot(QWidget *w, QWidget *root) { return QRect(w->mapTo(root, QPoint(0, 0)), w->size()); }

}  // namespace

TEST_F(LanscoutWizard, EachStepsPageLooksAsLaidOut)
{
    const auto shot = [&] {
        QCoreApplication::processEvents();
        return root->grab().toImage();
    };
    // Step one: the window's colour, the framed centre with the picture,
    // the tip in white.
    QImage img = shot();
    EXPECT_TRUE(near(img.pixel(3, 3), containerColor())) << std::hex << img.pixel(3, 3);
    const QRect centre = inRoot(root->oneVC()->centerView(), root);
    EXPECT_TRUE(near(img.pixel(centre.left(), centre.center().y()), borderColor(), 30))
        << std::hex << img.pixel(centre.left(), centre.center().y());
    EXPECT_GT(count(img, inRoot(root->oneVC()->imv(), root), QColor(58, 130, 205)), 50);  // the lens
    EXPECT_GT(count(img, inRoot(root->oneVC()->bottomLab(), root), Qt::white, 60), 50);

    // Step two: the header band, rows in their colour with white text.
    click(root->nextStepBtn());
    deliver(camera("WZPA-000001-AAAAA", "10.77.0.2"));
    deliver(camera("WZPA-000002-BBBBB", "10.77.0.3"));
    img = shot();
    QTableView *table = root->twoVC()->tableView();
    const QRect header = inRoot(table->horizontalHeader(), root);
    EXPECT_GT(count(img, header, headerColor()), header.width() * header.height() / 3);
    const QRect row0 = table->visualRect(table->model()->index(0, 2)).translated(table->viewport()->mapTo(root, QPoint()));
    EXPECT_GT(count(img, row0, rowColor()), row0.width() * row0.height() / 2);
    EXPECT_GT(count(img, row0, Qt::white, 60), 20);
    choose(1);
    img = shot();
    const QRect row1 = table->visualRect(table->model()->index(1, 2)).translated(table->viewport()->mapTo(root, QPoint()));
    EXPECT_GT(count(img, row1, QColor(200, 200, 200)), row1.width() * row1.height() / 2);

    // Step three: white entry rows holding the camera's address in dark digits.
    click(root->nextStepBtn());
    img = shot();
    const QRect ip = inRoot(root->threeVC()->ipTF()->TFView(), root);
    EXPECT_GT(count(img, ip, Qt::white), ip.width() * ip.height() / 2);
    EXPECT_GT(count(img, ip, Qt::black, 90), 20);

    // Step four: the waiting bar covers the address until a result comes.
    click(root->nextStepBtn());
    img = shot();
    const QRect bar = inRoot(root->fourVC()->waitV(), root);
    EXPECT_GT(count(img, bar, QColor(200, 200, 200)), bar.width() * bar.height() / 2);
    sdk->sendDelegate()->returnSendBackResult(0, true, "10.77.0.3");
    img = shot();
    EXPECT_EQ(count(img, bar, QColor(200, 200, 200)), 0);
    EXPECT_GT(count(img, inRoot(root->fourVC()->centerBtn(), root), QColor(60, 150, 255), 40), 20);
}

// Both DHCP boxes of step three, the form's and the camera column's
// (disabled), stand out from the dark page and show plainly whether they are
// ticked.
TEST_F(LanscoutWizard, TheDhcpBoxesShowTheirTickOnTheDarkPage)
{
    toStepThree(camera("WZPA-000001-AAAAA", "10.77.0.2"));
    StepThreeViewController *three = root->threeVC();
    for (QCheckBox *box : {three->DCHPBtn(), three->Current_DCHPBtn()}) {
        SCOPED_TRACE(box->isEnabled() ? "the form's box" : "the column's box");
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect area = box->style()
                               ->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box)
                               .translated(box->mapTo(root, QPoint()));
        ASSERT_GE(area.width() * area.height(), 64);
        const auto shot = [&](bool ticked) {
            box->setChecked(ticked);
            QCoreApplication::processEvents();
            return root->grab(area).toImage();
        };
        const QImage off = shot(false), on = shot(true);
        ASSERT_EQ(off.size(), on.size());
        long sum = 0;
        int changed = 0;
        for (int y = 0; y < off.height(); ++y)
            for (int x = 0; x < off.width(); ++x) {
                sum += qGray(off.pixel(x, y));
                changed += std::abs(qGray(on.pixel(x, y)) - qGray(off.pixel(x, y))) >= 80;
            }
        const int pixels = off.width() * off.height();
        EXPECT_GE(std::abs(int(sum / pixels) - qGray(containerColor().rgb())), 60)
            << "box " << sum / pixels << ", page " << qGray(containerColor().rgb());
        // A stroke of the tick, not a few smoothed edge pixels.
        EXPECT_GE(changed, pixels / 16) << changed << " of " << pixels << " pixels change clearly with the tick";
    }
}

// Every text of the four steps shows whole, in the tool's fonts, at the
// window's first size and at its smallest: a camera with a long name listed
// and chosen, its form filled, its result shown.
TEST_F(LanscoutWizard, EveryStepShowsItsTextsWhole)
{
    QList<wztest::TextMisfit> misfits;
    const auto walk = [&](const QString &what) {
        QCoreApplication::processEvents();
        for (wztest::TextMisfit m : wztest::textMisfits(window.get())) {
            m.where = what + QStringLiteral(": ") + m.where;
            misfits.append(m);
        }
    };
    auto found = camera("WZPA-000001-AAAAA", "192.168.100.200");
    found->name = QStringLiteral("一楼大厅东侧入口走廊监控摄像");
    for (const QSize size : {window->size(), window->minimumSize()}) {
        window->resize(size);
        const QString at = QStringLiteral("%1x%2, ").arg(size.width()).arg(size.height());
        while (root->currentIndex() > 0)
            click(root->lastStepBtn());
        walk(at + QStringLiteral("step one"));
        click(root->nextStepBtn());
        if (root->twoVC()->dataSource().empty()) {
            deliver(found);
            deliver(camera("WZPA-000002-BBBBB", "10.77.0.3"));
        }
        choose(0);
        walk(at + QStringLiteral("step two"));
        click(root->nextStepBtn());
        walk(at + QStringLiteral("step three"));
        click(root->nextStepBtn());
        walk(at + QStringLiteral("step four, waiting"));
        sdk->sendDelegate()->returnSendBackResult(0, true, "192.168.100.200");
        walk(at + QStringLiteral("step four, done"));
    }
    EXPECT_TRUE(misfits.isEmpty()) << misfits.size() << " texts do not fit:\n" << wztest::describe(misfits);
}
