#pragma once
// Starting one device in a window from the tree's double-click (refusals,
// the window choice, the assignment rows, the 0.3 s delayed start, the
// hidden placeholder host), and the one-window helpers other parts use:
// ending a camera's recording, talk and listen, stopping a window, deleting
// assignment rows, re-applying a window's icons and writing its label.
// Owns the page's copy of the assignment rows. Main thread.
#include <QString>
#include <QVariantMap>

#include <memory>

#include "WZP2PForMac/database/SqliteTool.h"

class LiveShowSingleView;
class LiveShowViewController;
class MyDefCamera;

class LiveOneWindow {
public:
    explicit LiveOneWindow(LiveShowViewController &page) : page_(page) {}

    void outLineViewDoubleClick();
    void doubleClickToStartPlayDeviceForLiveShow();
    void stopLiveShowForTheCamera(const std::shared_ptr<MyDefCamera> &camera);
    void stopLiveShowForOneLiveShowSingleView(LiveShowSingleView *window);
    void refrenshAndDeleteOneDevNeedInLiveShowViewFromDevicesListWithDeleteConditionDict(const SqlKeyValues &condition);
    void dealWhenStartLiveshowForLiveShowSingleViewWithDoubleClickCameraUID(LiveShowSingleView *window,
                                                                          const QString &uid);
    void setTheUIDLabelForTheSingleViewWithCameraUIDStr(LiveShowSingleView *window, const QString &uid);

    // The assignment rows {"dev_uid", "num_inLiveShowV"} as last read.
    const SqlRows &needLiveShowDev_Arr() const { return needLiveShowDev_Arr_; }
    void reloadAssignments();
    bool hasRowForUid(const QString &uid) const;
    bool tableHas(const QString &key, const QVariant &value) const;
    // Inserts (uid, number) unless the table has a row for the UID.
    void insertAssignmentUnlessPresent(const QString &uid, int number);

private:
    // Window count of the style "Total_Picture_Number_Mode" for the search.
    int windowCountOfStyle() const;
    void placeInWindow(const std::shared_ptr<MyDefCamera> &camera, LiveShowSingleView *window);
    void delayedStart(const std::shared_ptr<MyDefCamera> &camera, LiveShowSingleView *window, int number,
                      const QString &uid);

    LiveShowViewController &page_;
    SqlRows needLiveShowDev_Arr_;
};
