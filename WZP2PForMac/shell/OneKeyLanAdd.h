#pragma once
// One-key LAN add: a 5-s search of the local network under a blocking
// notice; every camera that answers and is new to tab_Devices is stored with
// the factory-default credentials (and queued in tab_DevicesNeedConnect),
// and at the end the live view takes the new devices in and connects them.
// Answers arrive on the search's receiver threads; the duplicate test and
// the store run under one lock, so one UID passes once however many threads
// deliver it. Start and end run on the main thread.
#include "WzP2PSDK/tools/WzSearchSDK.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class DataBase;
class DevItem;
class QWidget;

namespace wz {
class UserDefaults;
}

// One answer of the search.
struct SearchDeviceItem {
    QString uid, ip, name, version;
    int port = 0;
    static SearchDeviceItem initWithUid(const char *uid, const char *ip, int port, const char *name,
                                        const char *version);
    // The answer as the client keeps it: its UID checked and in canonical
    // form; none when the UID does not pass the check.
    static std::optional<SearchDeviceItem> checkedResult(const char *uid, const char *ip, int port,
                                                         const char *name, const char *version);
};

// Connects a newly stored device; the camera class implements it.
class CameraConnect {
public:
    virtual ~CameraConnect() = default;
    // `connectNow`: the live view is current; otherwise the device is taken
    // in now and connected when the live view is next shown.
    virtual void connectAddedDevice(const DevItem &device, bool connectNow) = 0;
};

class OneKeyLanAdd {
public:
    // The live view's side of the one-key add.
    struct LiveView {
        std::function<void(bool)> setIsShowingNoticeOfOnekeyAdd;
        std::function<void(bool)> setIsOneKeyAdding;
        std::function<bool()> isCurrentPage;
        std::function<void(bool)> setIsNeedToRefrenshViews;
        std::function<void(bool)> viewRefrenshAllViewByAddingAllDevicesIsInLiveShowVC;
    };
    using Scheduler = std::function<void(std::chrono::milliseconds, std::function<void()>)>;

    static constexpr std::chrono::milliseconds kSearchDuration{5000};
    static constexpr std::chrono::milliseconds kDelegateClearDelay{500};
    // The factory-default camera login; a setting so that a deployment can
    // change it without a new build.
    static const QString kDefaultCameraPasswordKey;
    static const QString kDefaultCameraPassword;
    static const QString kDefaultCameraUser;
    static QString noticeText();

    // `window` is the main window's content (null: no notice is shown).
    OneKeyLanAdd(QWidget *window, DataBase *store, wz::UserDefaults &defaults, LiveView liveView,
                 std::shared_ptr<CameraConnect> connector, Scheduler scheduler = {});
    ~OneKeyLanAdd();

    void addAllDeivcesCanBeSearched() { searchAllDevides(); }
    // Starts a one-key add unless one is running.
    void searchAllDevides();
    bool isRunning() const;

    // The result handler (any thread).
    void receiveSearchResult(const char *uid, const char *ip, int port, const char *name, const char *version);

    QList<SearchDeviceItem> deviceListArr() const;
    // UIDs stored by the current search, in order.
    QStringList addedUids() const;
    const std::shared_ptr<WzSearchSDK> &wzSearch() const { return wzSearch_; }
    void setSearchDuration(std::chrono::milliseconds d) { searchDuration_ = d; }

    // The row written for a found camera.
    DevItem deviceRowFor(const QString &uid) const;

private:
    // What the receiver threads touch; shared with the result handler so an
    // answer still in delivery when the controller goes finds it alive.
    struct Results {
        std::mutex mutex;  // the list, the added UIDs and the store step
        QList<SearchDeviceItem> deviceListArr;
        QStringList added;
        DataBase *store = nullptr;
        QString cameraPassword;
    };
    static void handleResult(Results &results, const SearchDeviceItem &item);
    static DevItem deviceRow(const QString &uid, const QString &password);
    QString cameraPassword() const;
    void finishSearch();

    QWidget *window_;
    DataBase *store_;
    wz::UserDefaults &defaults_;
    LiveView liveView_;
    std::shared_ptr<CameraConnect> connector_;
    Scheduler scheduler_;
    std::chrono::milliseconds searchDuration_ = kSearchDuration;
    std::shared_ptr<WzSearchSDK> wzSearch_;
    std::shared_ptr<SearchResultBlockReceiver> receiver_;  // the search's delegate while running
    bool running_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<Results> results_ = std::make_shared<Results>();
};
