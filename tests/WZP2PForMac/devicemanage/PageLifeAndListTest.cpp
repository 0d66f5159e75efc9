// The page's life cycle, buttons and modal windows, and the list of cameras
// found on the LAN fed by a fake search source (no network).
#include "DevManagePageFixture.h"

#include "WZP2PForMac/shell/AddOrRemoveOneThinFilm.h"
#include "WZP2PForMac/shell/CustomTableView.h"
#include "WZP2PForMac/shell/TableCells.h"
#include "WzP2PSDK/tools/WzSearchSDK.h"
#include "tests/support/ScriptLook.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>

#include <gtest/gtest.h>

#include <thread>

using namespace devmanagetest;

using namespace std::chrono_literals;

namespace {

class ListTest : public PageTest {
protected:
    void found(const char *uid, const char *ip = "10.77.0.2", int port = 80) {
        page().receiveSearchResult(uid, ip, port, "cam", "1.0");
    }
    bool listed(int rows) {
        return waitUntil([&] { return page().deviceListArr().size() == rows && page().searchCell(rows - 1, 2); });
    }
    void tickRow(int row) {
        DevListTabVCellView *cell = page().searchCell(row, 0);
        ASSERT_NE(cell, nullptr);
        cell->selectBtn()->click();
    }
    QStringList foundUids() {
        QStringList uids;
        for (const auto &c : page().deviceListArr()) uids.append(c->uid);
        return uids;
    }
};

TEST_F(PageTest, EveryButtonIsOffAfterItsPressWhateverItsMethodDid) {
    for (int tag = 0; tag < 9; ++tag) {
        press(tag);
        EXPECT_FALSE(page().manageButton(tag)->isChecked()) << tag;
        EXPECT_EQ(page().manageButton(tag)->text(), QString::fromUtf8(DeviceManageViewController::buttonTitle(tag)));
        for (QDialog *w : std::initializer_list<QDialog *>{page().addNewDev_windowC, page().warnDevMag_WindowC})
            if (w) w->close();
    }
    // what the presses showed: the region buttons want a highlighted region,
    // the UID button its dialog, the delete its confirmation, the add a region
    EXPECT_EQ(modal_.notices, (QStringList{"请选择父层区域！", "请选择要修改的区域！", "请选择要删除的区域！",
                                           "请选择要修改的设备！", "请选择要添加的区域！"}));
    EXPECT_EQ(modal_.ran.size(), 7);
}

// A notice over an open form ends its own run, and the form keeps the
// window dimmed until it closes itself.
TEST_F(PageTest, ANoticeOverAFormLeavesTheFilmToTheForm) {
    page().show();
    storeRegion("gate");
    page().viewWillAppear();
    struct Form {
        const char *what;
        std::function<QDialog *()> open;     // opens the form, answers it
        std::function<void()> refuse;        // an entry the form refuses with a notice
    };
    const Form forms[] = {
        {"add region",
         [&]() -> QDialog * {
             highlight("gate");
             press(Tag::kAddRegion);
             return page().addNewReg_WindowC;
         },
         [&] { page().addNewReg_WindowC->sureBtn()->click(); }},
        {"edit region",
         [&]() -> QDialog * {
             page().clickManageDevItem = node("gate");
             page().outLineViewDoubleClick(page().treeIndex(node("gate")));
             return page().modifyReg_WindowC;
         },
         [&] {
             page().modifyReg_WindowC->regionNameTF()->setText("");
             page().modifyReg_WindowC->sureBtn()->click();
         }},
        {"add device",
         [&]() -> QDialog * {
             press(Tag::kEnterUid);
             return page().addNewDev_windowC;
         },
         [&] { page().addNewDev_windowC->sureBtn()->click(); }},
    };
    for (const Form &f : forms) {
        SCOPED_TRACE(f.what);
        QPointer<QDialog> form = f.open();
        ASSERT_TRUE(form);
        EXPECT_TRUE(AddOrRemoveOneThinFilm::currentFilm());
        const int stops = modal_.stops;
        modal_.notices.clear();
        f.refuse();
        EXPECT_EQ(modal_.notices.size(), 1);
        EXPECT_EQ(modal_.stops, stops + 1);
        ASSERT_TRUE(form && form->isVisible());
        EXPECT_TRUE(AddOrRemoveOneThinFilm::currentFilm()) << "the open form lost its film";
        form->close();
        EXPECT_EQ(modal_.stops, stops + 2);
        EXPECT_FALSE(AddOrRemoveOneThinFilm::currentFilm());
    }
    // a window the page does not know still ends the run
    QDialog stranger;
    page().clickManageDevItem = node("gate");
    const int stops = modal_.stops;
    page().windowWillClose(&stranger);
    EXPECT_EQ(modal_.stops, stops + 1);
    EXPECT_FALSE(page().clickManageDevItem);
}

// The drawn text of `label` ends in "…": its last three marks are dots,
// small and side by side at one height (on the baseline after Latin, at
// mid-height after Chinese).
bool drawnElided(QLabel *label) {
    const QImage image = label->grab().toImage();
    const int ground = qGray(image.pixel(0, 0));
    struct Mark {
        int left, right, top, bottom;
    };
    QList<Mark> marks;  // from the right: runs of inked columns
    bool inMark = false;
    for (int x = image.width() - 1; x >= 0 && (marks.size() < 3 || inMark); --x) {
        int top = image.height(), bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) <= ground + (255 - ground) / 3) continue;
            top = std::min(top, y);
            bottom = y;
        }
        if (bottom < 0) {
            inMark = false;
        } else if (!inMark) {
            marks.append({x, x, top, bottom});
            inMark = true;
        } else {
            marks.last() = {x, marks.last().right, std::min(marks.last().top, top), std::max(marks.last().bottom, bottom)};
        }
    }
    const int dot = label->fontMetrics().height() / 5;
    if (marks.size() < 3) return false;
    for (const Mark &m : marks)
        if (m.right - m.left >= dot || m.bottom - m.top >= dot || std::abs(m.top - marks.first().top) > 1) return false;
    return true;
}

// A name wider than the pane ends in "…" and the row shows the whole text
// as its tool tip; the tree never scrolls sideways, and a name that fits
// shows whole without a tip. The page appears before it is shown, as the
// settings page shows it.
TEST_F(PageTest, ALongNameIsElidedWithTheWholeTextAsTheRowsToolTip) {
    storeDevice("WZPA-000001-AAAAA", "区域");
    storeRegion("东区一号楼地下停车场入口通道北侧");
    storeRegion("gate", "东区一号楼地下停车场入口通道北侧");
    ASSERT_TRUE(store_->insertIntoDevicesListWithAnDevice(
        deviceRow("WZPA-000002-ABCDE", "gate", "canteen 一楼大厅东侧入口走廊监控摄像")));
    page().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page()));
    QTreeView *tree = page().outLineV();
    struct Case {
        QString key;
        QString text;
        bool elided;
    };
    const Case cases[] = {
        {"WZPA-000001-AAAAA", "WZPA-000001-AAAAA", false},
        {"东区一号楼地下停车场入口通道北侧", "东区一号楼地下停车场入口通道北侧", true},
        {"WZPA-000002-ABCDE", "WZPA-000002-ABCDE (canteen 一楼大厅东侧入口走廊监控摄像)", true},
    };
    // shown after its first appearance, then built again while shown (as a
    // tick or an operation rebuilds it)
    for (bool rebuilt : {false, true}) {
        SCOPED_TRACE(rebuilt ? "rebuilt while shown" : "first appearance");
        if (rebuilt) page().viewWillAppear();
        QToolTip::hideText();
        ASSERT_TRUE(waitUntil([] { return !QToolTip::isVisible(); }));
        for (const Case &c : cases) {
            SCOPED_TRACE(c.key.toStdString());
            DevMangeListItemCellView *cell = page().treeCell(node(c.key));
            ASSERT_TRUE(cell);
            ASSERT_TRUE(waitUntil([&] { return cell->isVisible() && cell->label()->width() > 0; }));
            EXPECT_EQ(cell->label()->text().toStdString(), c.text.toStdString());
            EXPECT_EQ(drawnElided(cell->label()), c.elided);
            // the pointer resting on the text: the label lets it through to the cell
            const QPoint at = cell->label()->mapTo(tree->viewport(), QPoint(10, 10));
            QWidget *under = tree->viewport()->childAt(at);
            ASSERT_EQ(under, cell);
            QHelpEvent hover(QEvent::ToolTip, under->mapFrom(tree->viewport(), at), tree->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(under, &hover);
            const QString tip = QToolTip::isVisible() ? QToolTip::text() : QString();
            EXPECT_EQ(tip.toStdString(), c.elided ? c.text.toStdString() : "");
        }
        EXPECT_EQ(tree->horizontalScrollBar()->maximum(), 0);
        EXPECT_GE(tree->header()->sectionSize(0), 257);  // never narrower than the design
    }
    QToolTip::hideText();
}

// A row mixing Chinese and Latin draws both in one face and as bright: a
// Latin face with Chinese borrowed from another draws the Latin thin and
// grey beside heavier white Chinese.
TEST_F(PageTest, ARowDrawsChineseAndLatinInOneFaceAndColour) {
    ASSERT_TRUE(store_->insertIntoDevicesListWithAnDevice(deviceRow("WZPA-000003", "区域", "大门东侧")));
    page().show();
    DevMangeListItemCellView *cell = page().treeCell(node("WZPA-000003"));
    ASSERT_TRUE(cell);
    ASSERT_TRUE(waitUntil([&] { return cell->isVisible() && cell->label()->width() > 0; }));
    QLabel *label = cell->label();
    const QImage image = page().outLineV()->viewport()->grab(cell->geometry()).toImage();
    EXPECT_EQ(wztest::mixedScriptsMisfit(image, image.rect(), label->font(), label->text()), "");
}

// The application's own nested loops: the press returns only once the
// dialog has closed, and a notice over the dialog returns to it.
TEST(RealModalLoops, ARefusedNameShowsANoticeOverTheDialogAndAGoodOneClosesIt) {
    wztest::TempDir dir;
    auto store = DataBase::openAtPath(QString::fromStdString(dir.str() + "/quendal.sqlite"));
    ASSERT_TRUE(store);
    wz::UserDefaults defaults(QString::fromStdString(dir.str() + "/defaults.ini"));
    EventLoopModalSession loops;
    DeviceManageViewController page(store.get(), defaults, loops);
    page.resize(1200, 700);
    page.show();
    page.viewWillAppear();
    page.outlineViewShouldSelectItem(page.regionsArr().first());

    QStringList seen;
    int step = 0;
    bool filmUnderForm = false;
    // What the user does, one step at a time; each look is a timer of its
    // own, since a timer does not fire again while its handler waits in a
    // nested loop.
    std::function<void()> look = [&] {
        if (step == 0 && page.addNewReg_WindowC && !page.tipDevMag_WindowC) {
            page.addNewReg_WindowC->regionNameTF()->setText("区域");
            ++step;
            QTimer::singleShot(20, look);
            page.addNewReg_WindowC->sureBtn()->click();  // opens the notice and waits in it
            return;
        }
        if (step == 1 && page.tipDevMag_WindowC) {
            seen << page.tipDevMag_WindowC->tipContentLabel()->text();
            ++step;
            QTimer::singleShot(20, look);
            page.tipDevMag_WindowC->sureBtn()->click();
            return;
        }
        if (step == 2 && page.addNewReg_WindowC && !page.tipDevMag_WindowC) {
            filmUnderForm = AddOrRemoveOneThinFilm::currentFilm() != nullptr;
            page.addNewReg_WindowC->regionNameTF()->setText("gate");
            ++step;
            page.addNewReg_WindowC->sureBtn()->click();
            return;
        }
        if (step < 3) QTimer::singleShot(20, look);
    };
    QTimer::singleShot(20, look);
    page.manageButton(DeviceManageViewController::kAddRegion)->click();  // returns when the dialog has closed
    EXPECT_EQ(step, 3);
    EXPECT_EQ(seen, QStringList{"该名称不能使用！"});
    EXPECT_TRUE(filmUnderForm);
    EXPECT_FALSE(page.addNewReg_WindowC);
    EXPECT_FALSE(AddOrRemoveOneThinFilm::currentFilm());
    EXPECT_EQ(dbtest::sqlite(dir.str() + "/quendal.sqlite", "select regionName from tab_Devices;"), "gate\n");
}

TEST_F(ListTest, EachAppearanceStartsEmptyAndLeavingStopsTheSearch) {
    storeRegion("gate");
    found("WZPA-000001-AAAAA");
    ASSERT_TRUE(listed(1));
    tickRow(0);
    tick("gate");
    EXPECT_EQ(page().selectDevListArr_QmrSet().count(), 1);
    ASSERT_TRUE(page().wzSearch());

    page().viewWillDisappear();
    EXPECT_FALSE(page().wzSearch());
    found("WZPA-000002-BBBBB");  // no handler while the page is away
    storeRegion("yard");         // changed elsewhere meanwhile
    page().viewWillAppear();
    // A result is listed by a posted step: 50 ms show the one from while
    // the page was away is not.
    EXPECT_TRUE(wztest::spinQuietFor(50ms, [&] { return !page().deviceListArr().isEmpty(); }));
    EXPECT_EQ(page().LeftSearchDevTabV()->model()->rowCount(), 0);
    EXPECT_EQ(page().selectDevListArr_QmrSet().count(), 0);
    EXPECT_EQ(page().leftMouseDevItemListArr_QmrSet().count(), 0);
    EXPECT_TRUE(page().wzSearch());
    ASSERT_TRUE(page().treeCell(node("yard")));
    EXPECT_TRUE(page().outLineV()->isExpanded(page().treeIndex(node("区域"))));
    EXPECT_FALSE(page().treeCell(node("gate"))->isSelected());
}

TEST_F(ListTest, ResultsFromTwoReceiverThreadsGiveOneCheckedRowPerUid) {
    page();
    // 1,000 results: 200 cameras five times each, in every spelling a camera
    // might send, and a few that are no UID at all
    auto fire = [this](int from) {
        for (int i = 0; i < 500; ++i) {
            const int n = (from + i) % 200;
            char uid[32];
            std::snprintf(uid, sizeof uid, i % 3 == 0 ? "wzpa%06dabcde" : "WZPA-%06d-ABCDE", n);
            page().receiveSearchResult(uid, "10.77.0.2", 80, "<b>cam</b>", "1.0");
            if (i % 50 == 7) page().receiveSearchResult("../../x", "10.77.0.2", 80, "cam", "1.0");
        }
    };
    std::thread a(fire, 0), b(fire, 100);
    a.join();
    b.join();
    ASSERT_TRUE(listed(200)) << page().deviceListArr().size();
    EXPECT_TRUE(wztest::spinQuietFor(50ms, [&] { return page().deviceListArr().size() != 200; })) << "more rows came";
    QStringList uids = foundUids();
    uids.removeDuplicates();
    EXPECT_EQ(uids.size(), 200);
    for (const QString &uid : uids) EXPECT_TRUE(uid.startsWith("WZPA-") && uid.endsWith("-ABCDE")) << uid.toStdString();
    EXPECT_TRUE(page().LeftSearchDevTabV()->isEnabled());
    // texts from the camera are plain text
    EXPECT_EQ(page().searchCell(0, 2)->label()->textFormat(), Qt::PlainText);
    EXPECT_EQ(page().searchCell(0, 1)->string(), "1");
    EXPECT_EQ(page().searchCell(0, 4)->string(), "80");
}

TEST_F(ListTest, SelectAllTicksAllUnlessAllAreTicked) {
    for (const char *uid : {"WZPA-000001-AAAAA", "WZPA-000002-BBBBB", "WZPA-000003-CCCCC"}) found(uid);
    ASSERT_TRUE(listed(3));
    tickRow(1);
    EXPECT_EQ(page().selectDevListArr_QmrSet().count(), 1);
    press(DeviceManageViewController::kSelectAll);
    EXPECT_EQ(page().selectDevListArr_QmrSet().count(), 3);
    for (int row = 0; row < 3; ++row) EXPECT_TRUE(page().searchCell(row, 0)->isTicked()) << row;
    press(DeviceManageViewController::kSelectAll);
    EXPECT_EQ(page().selectDevListArr_QmrSet().count(), 0);
    EXPECT_FALSE(page().searchCell(0, 0)->isTicked());
}

TEST_F(ListTest, ARowClickHighlightsItOnceAndIsRefusedWhileASearchStarts) {
    found("WZPA-000001-AAAAA");
    found("WZPA-000002-BBBBB");
    ASSERT_TRUE(listed(2));
    ASSERT_TRUE(page().selectSearchRow(1));
    const QColor clicked(59, 149, 253);
    EXPECT_EQ(page().searchCell(1, 2)->palette().color(QPalette::Window), clicked);
    EXPECT_NE(page().searchCell(0, 2)->palette().color(QPalette::Window), clicked);
    page().selectAllDevices();  // any later reload paints it normally
    EXPECT_NE(page().searchCell(1, 2)->palette().color(QPalette::Window), clicked);

    tickRow(0);
    press(DeviceManageViewController::kSearch);
    EXPECT_TRUE(page().isSearching());
    EXPECT_FALSE(page().selectSearchRow(0));
    page().viewWillDisappear();  // no search goes out from this test
    ASSERT_TRUE(waitUntil([&] { return !page().isSearching(); }));
    EXPECT_TRUE(page().deviceListArr().isEmpty());
    EXPECT_EQ(page().selectDevListArr_QmrSet().count(), 0);
    // the list keeps its rows, disabled, until results come
    EXPECT_FALSE(page().LeftSearchDevTabV()->isEnabled());
    EXPECT_EQ(page().LeftSearchDevTabV()->model()->rowCount(), 2);
}

TEST_F(ListTest, AddingTheTickedCamerasStoresTheNewOnesInTheHighlightedRegion) {
    storeRegion("gate");
    storeDevice("WZPA-000002-BBBBB", "gate");
    // an object of the third camera exists already
    store_->allCameras_QmrSet().addObjectForItemArrayObject(MyDefCamera::initWithUid("WZPA-000003-CCCCC", "x", "y"));
    for (const char *uid : {"wzpa000001aaaaa", "WZPA-000002-BBBBB", "WZPA-000003-CCCCC"}) found(uid);
    ASSERT_TRUE(listed(3));

    press(DeviceManageViewController::kAddFound);
    EXPECT_EQ(modal_.notices, QStringList{"请选择要添加的区域！"});
    highlight("gate");
    press(DeviceManageViewController::kAddFound);  // nothing ticked: nothing happens
    EXPECT_EQ(modal_.notices.size(), 1);
    EXPECT_EQ(hooks_, 0);

    press(DeviceManageViewController::kSelectAll);
    press(DeviceManageViewController::kAddFound);
    EXPECT_EQ(modal_.notices.mid(1), QStringList{"WZPA-000002-BBBBB 设备已经存在！"});
    EXPECT_EQ(sql("select dev_uid, dev_pwd, view_acc, view_pwd, video_quality, fatherRegion, isTheRegion "
                  "from tab_Devices where isTheRegion = 0 order by rowid;"),
              "WZPA-000002-BBBBB|pw|admin|pw|1|gate|0\n"
              "WZPA-000001-AAAAA|mirel|admin|mirel|1|gate|0\n"
              "WZPA-000003-CCCCC|mirel|admin|mirel|1|gate|0\n");
    EXPECT_EQ(sql("select count(*) from tab_DevicesNeedConnect;"), "0\n");
    EXPECT_EQ(cameraUids(store_->allCameras_QmrSet()), (QStringList{"WZPA-000003-CCCCC", "WZPA-000001-AAAAA"}));
    EXPECT_EQ(store_->cameras_QmrSet().count(), 0);
    EXPECT_EQ(page().selectDevListArr_QmrSet().count(), 0);
    EXPECT_FALSE(page().searchCell(0, 0)->isTicked());
    EXPECT_EQ(hooks_, 1);
    ASSERT_TRUE(page().treeCell(node("WZPA-000001-AAAAA")));

    // into the root, with the site's default password
    defaults_->setObject(QStringLiteral("site"), OneKeyLanAdd::kDefaultCameraPasswordKey);
    found("WZPA-000004-DDDDD");
    ASSERT_TRUE(listed(4));
    highlight("区域");
    tickRow(3);
    press(DeviceManageViewController::kAddFound);
    EXPECT_EQ(sql("select dev_pwd, fatherRegion from tab_Devices where dev_uid = 'WZPA-000004-DDDDD';"), "site|区域\n");
    EXPECT_EQ(hooks_, 2);
}

}  // namespace
