/*
 * A test calls open or openWith first. That builds the scene in order: the temporary home, the
 * simulated cameras, a database file filled by the sqlite3 command line and then reopened, a
 * settings file, and the page in a 1280 x 800 window taken through its appear calls. After that,
 * camera, drawn and rowState read one simulated camera's state back from the store, its video view
 * and the device tree, and sql queries the same file directly. TearDown releases the page before
 * the temporary home.
 */
#pragma once
// The live page against simulated cameras over loopback, on the display: a
// store prepared with the sqlite3 tool, settings of its own and the page
// shown in a window.
#include "tests/WZP2PForMac/liveview/LiveCamsim.h"
#include "tests/WZP2PForMac/liveview/LivePageTestSupport.h"

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/liveview/LiveShowSingleView.h"
#include "WZP2PForMac/liveview/LiveShowViewController.h"
#include "WZP2PForMac/liveview/LiveTotalView.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "WzP2PSDK/metalview/WzMTKView.h"
#include "WzP2PSDK/metalview/WzSubMTKView.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace livetest {

class LivePageE2e : public ::testing::Test {
protected:
    // Cameras 0 .. count-1 stored; `assigned` of them with windows 0, 1, ...
    // The cameras take the login of user `cameraUser` with password "s3cret".
    void open(int count, int assigned, const std::string &storedPassword = "s3cret",
              const std::string &storedUser = "admin", const std::string &cameraUser = "admin") {
        // Every camera streams the same 640 x 360 clip at 25 frames a second. Style 0 keeps the
        // page's default grid.
        openWith(std::vector<SimCameras::Media>(size_t(count),
                                                {wztest::fixture("video/live_quads_640x360.h264"), 640, 360, 25}),
                 assigned, 0, storedPassword, storedUser, cameraUser);
    }
    // Camera i streams media[i]; `assigned` of them have their windows; the
    // grid's largest layout is `style` (0: the page's default).
    void openWith(const std::vector<SimCameras::Media> &media, int assigned, int style,
                  const std::string &storedPassword = "s3cret", const std::string &storedUser = "admin",
                  const std::string &cameraUser = "admin") {
        const int count = int(media.size());
        // The home override comes first, so everything made afterwards lives under the temporary
        // directory.
        home = std::make_unique<ScopedHome>(dir.str() + "/home");
        // The simulated cameras always accept "s3cret". A different storedPassword or storedUser
        // makes the store disagree with them.
        ASSERT_EQ(sims.start(media, "s3cret", cameraUser), 0);
        const QString db = QString::fromStdString(dir.str()) + QStringLiteral("/quendal.sqlite");
        // The result of this first open is dropped. The store the test keeps is opened again after
        // sqlite3 has written the rows.
        DataBase::openAtPath(db);
        std::string sql = sqlForDevices(count, 1, storedPassword, storedUser);
        // Only the first `assigned` cameras keep their window rows.
        for (int i = assigned; i < count; ++i) {
            const std::string row = "INSERT INTO tab_DevicesInLiveShowView (dev_uid,num_inLiveShowV) VALUES ('" +
                                    simUid(i).toStdString() + "'," + std::to_string(i) + ");";
            // Removes that exact statement from the script, so camera i is stored with no window.
            sql.erase(sql.find(row), row.size());
        }
        // The whole script goes to sqlite3 in one call; a nonzero exit fails the setup.
        ASSERT_EQ(wztest::run("sqlite3 '" + dbPath() + "' \"" + sql + "\""), 0);
        store = DataBase::openAtPath(db);
        defaults = std::make_unique<wz::UserDefaults>(QString::fromStdString(dir.str()) + QStringLiteral("/ud.ini"));
        if (style > 0) defaults->setInteger(style, wz::keys::kTotal_Picture_Number_Mode);
        // The saved layout is the style when one is given, otherwise 4.
        defaults->setInteger(style > 0 ? style : 4, wz::keys::kSaved_Local_Picture_Number_Mode);
        defaults->setBool(true, wz::keys::kUserHasLogined);
        LiveShowServices s;
        s.store = store.get();
        s.defaults = defaults.get();
        window.move(0, 0);
        window.resize(1280, 800);
        page = std::make_unique<LiveShowViewController>(std::move(s), &window);
        // The page's view is sized to fill the window before the window is shown.
        page->pageView()->setGeometry(window.rect());
        window.show();
        // The appear calls come in the order a shown page receives them.
        page->viewWillAppear();
        page->viewDidAppear();
    }
    std::shared_ptr<MyDefCamera> camera(int i) {
        for (const auto &c : store->cameras_QmrSet().snapshot())
            if (c->uid() == simUid(i)) return c;
        return nullptr;
    }
    quint64 drawn(int i) {
        const auto c = camera(i);
        // Gives 0 when the camera is not in the store or has no video view yet.
        return c && c->mwzsubmtkview ? c->mwzsubmtkview->mtkView()->drawnFrames() : 0;
    }
    int rowState(int i) {
        const auto item = page->tree().deviceItemOfUid(simUid(i));
        // Gives -100 when the device tree has no row for that uid.
        return item ? item->devConctState : -100;
    }
    std::string dbPath() const { return dir.str() + "/quendal.sqlite"; }
    std::string sql(const std::string &query) {
        std::string out;
        // The output of the sqlite3 run is returned. A nonzero exit records a failure but still
        // returns what was printed.
        EXPECT_EQ(wztest::run("sqlite3 '" + dbPath() + "' \"" + query + "\"", &out), 0);
        return out;
    }
    void TearDown() override {
        // The page is released before the home override is undone.
        page.reset();
        home.reset();
    }

    wztest::TempDir dir;
    SimCameras sims;
    std::unique_ptr<DataBase> store;
    std::unique_ptr<wz::UserDefaults> defaults;
    QWidget window;
    std::unique_ptr<LiveShowViewController> page;
    std::unique_ptr<ScopedHome> home;
};

}  // namespace livetest
