#pragma once
// The device management page, the first child page of the settings area:
// the cameras a LAN search finds (left), nine buttons (middle), and the tree
// of regions and devices of the data store (right), with the operations
// that add, edit and delete regions and devices.
//
// The settings page makes the page once, installs its refresh hook
// (`needLiveShowRefrenshDataBlock`, run after every change that reached the
// store, so the live view reloads its tree) and calls viewWillAppear and
// viewWillDisappear as it shows and leaves the page. Everything runs on the
// main thread; only the search's receiver threads call receiveSearchResult,
// which hands each result to the main thread. Modal windows (dialogs,
// notices, the delete confirmation) run through the given ModalSession: the
// call that shows one returns once it has closed.
#include "WZP2PForMac/devicemanage/DeviceDialogs.h"
#include "WZP2PForMac/devicemanage/DeviceManageTree.h"
#include "WZP2PForMac/devicemanage/SearchDeviceList.h"
#include "WZP2PForMac/shell/DeviceListOutlineView.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class CameraIOSessionProtocol;
class CustomTableView;
class DataBase;
class DevListTabVCellView;
class DevMangeListItemCellView;
class LongTipOfDevManageWindowController;
class ModalSession;
class MessageWindowController;
class MyDefCamera;
class QAbstractButton;
class QAbstractScrollArea;
class QMRButton;
class SearchResultBlockReceiver;
class TipOfDevManageWindowController;
class WarnOfDevManageWindowController;
class WzSearchSDK;

namespace wz {
class UserDefaults;
namespace devmanage {
class DevManageTreeModel;
}
}  // namespace wz

// The frames of the page's parts in a page of `size`, bottom-left points.
struct DeviceManageLayout {
    QRectF leftV, rightV;
    std::array<QRectF, 9> buttons;  // by tag
};
DeviceManageLayout deviceManageLayout(const QSizeF &size);

class DeviceManageViewController : public QWidget, public OutlineViewMouseRightClickDelegate {
    Q_OBJECT
public:
    using Node = wz::devmanage::Node;

    // The nine buttons' tags.
    enum Tag : int {
        kAddRegion, kModifyRegion, kDeleteRegion, kEnterUid, kModifyDevice, kDeleteDevice, kAddFound, kSearch,
        kSelectAll,
    };
    static const char *buttonTitle(int tag);

    // `store` may be null (no database): the page then shows an empty tree
    // and stores nothing.
    DeviceManageViewController(DataBase *store, wz::UserDefaults &defaults, ModalSession &modal,
                               QWidget *parent = nullptr);
    ~DeviceManageViewController() override;

    // ---- life cycle (the settings page calls these)
    void viewWillAppear();
    void viewWillDisappear();

    std::function<void()> needLiveShowRefrenshDataBlock;
    void setNeedLiveShowRefrenshDataBlock(std::function<void()> block) {
        needLiveShowRefrenshDataBlock = std::move(block);
    }

    // ---- the middle buttons
    QMRButton *manageButton(int tag) const;
    void clickToManageRegionOrDeviceByButton(QAbstractButton *sender);

    // ---- notices and modal windows
    void showNoticeForWrongWithNoticeString(const QString &text);
    void showLongLongNoticeForWrongWithNoticeString(const QString &text);
    // Every modal window of the page reports its closing here.
    void windowWillClose(QDialog *window);

    // ---- cameras found on the LAN
    void searchAllDevides();
    void selectAllDevices();
    void addNewDevice();
    // The search's result (a receiver thread): checked, then listed on the
    // main thread.
    void receiveSearchResult(const char *uid, const char *ip, int port, const char *name, const char *version);
    bool isSearching() const { return isSearching_; }
    const QList<wz::devmanage::FoundCamera> &deviceListArr() const { return searchModel_->deviceListArr(); }
    wz::devmanage::FoundTickSet &selectDevListArr_QmrSet() { return selectDevListArr_; }
    const std::shared_ptr<WzSearchSDK> &wzSearch() const { return wzSearch_; }
    CustomTableView *LeftSearchDevTabV() const { return LeftSearchDevTabV_; }
    DevListTabVCellView *searchCell(int row, int column) const;
    // A click on a row of the list (refused while a search is starting).
    bool selectSearchRow(int row);

    // ---- regions
    void addNewRegion();
    void creatAnWindowForAddingNewRegion();
    void addOneNewRegion();
    void modifyTheRegion();
    void creatAnWindowForSettingTheSelectRegion();
    void setInfosForRegion();
    void deleteTheRegion();
    void deleteTheRegionReally();
    void dismissTheDeleteRegionOrDeviceView();

    // ---- devices
    void enterTheDeviceUID();
    void creatAnWindowForAddingDeviceAndEnterTheDeviceUID();
    void addOneNewDevice();
    static QVariantMap JudgeInputUidMidlle(int middle, int bottom, const QString &all);
    static bool isConrectTop(const QString &text);
    static bool isABC(const QString &text);
    void modifyTheDevice();
    void outLineViewDoubleClick(const QModelIndex &index);
    void creatAnWindowForSettingTheSelectDevice();
    void setInfosForDevice();
    void deleteTheDevice();
    void createAnWindowForDeletingAreaOrDeviceisArea(bool isArea);
    QList<Node> getTheLeftMouseSelectDevicesArray();
    QList<Node> getTheLeftMouseSelectRegionsArray();
    void deleteTheDeviceReally();

    // ---- the tree
    void getDatasFirstTime();
    void makeOutLineViewExpand();
    void makeOutLineViewExpandWithOffHeight(double offHeight, double offWidth, QAbstractScrollArea *scrollView);
    void setScrollView(QAbstractScrollArea *scrollView, double offHeight, double offWidth);
    QList<Node> getLeftMouseDevItemListArrForSelectOneRegionWithDevItem(const Node &node) const;
    // A click on a row: it becomes the highlight.
    bool outlineViewShouldSelectItem(const Node &node);
    // The right click of the tree: the row becomes the highlight.
    void outlineView(DeviceListOutlineView *outline, const wz::shell::IndexSet &rows) override;
    DeviceListOutlineView *outLineV() const { return outLineV_; }
    const wz::devmanage::DeviceManageTree &tree() const { return tree_; }
    const QList<Node> &regionsArr() const { return tree_.regionsArr(); }
    const QList<Node> &totalItemArr() const { return tree_.totalItemArr(); }
    wz::devmanage::TickSet &leftMouseDevItemListArr_QmrSet() { return leftMouseDevItemListArr_; }
    // The cell of the first row showing the node (by its four keys), or null.
    DevMangeListItemCellView *treeCell(const Node &node) const;
    QModelIndex treeIndex(const Node &node) const;

    Node nowHighLightItem;
    Node clickManageDevItem;

    // ---- the open windows, one per kind (null when closed)
    QPointer<AddNewRegionWindowController> addNewReg_WindowC;
    QPointer<ModifyRegionWindowController> modifyReg_WindowC;
    QPointer<AddNewDeviceWindowController> addNewDev_windowC;
    QPointer<ModifyDeviceWindowController> modifyDev_WindowC;
    QPointer<TipOfDevManageWindowController> tipDevMag_WindowC;
    QPointer<LongTipOfDevManageWindowController> longTipDevMag_WindowC;
    QPointer<WarnOfDevManageWindowController> warnDevMag_WindowC;

    // The factory-default camera login given to new devices.
    QString defaultCameraPassword() const;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void viewDidLoad();
    void setUpMiddileManageViews();
    void setUpRightViews();
    void setUpLeftSearchedDeviceListViews();
    void setUpBlock();
    void layOut();

    // Centres the window on the page's window, dims the page's window and
    // runs it modally; returns once it has closed.
    void presentModal(TitledDialog *window);
    void showNotice(MessageWindowController *notice, const QString &text);

    // The list: cells made again from the model, the row highlight once.
    void reloadSearchList();
    void searchResultOnMainThread(const SearchDeviceItem &item);
    void tickFoundCamera(DevListTabVCellView *cell, int row);

    // The tree: the model shown again (new cells) and every node expanded
    // with the scroll position kept; or only the cells' ticks and highlight.
    void reloadTree();
    void refreshTreeCells();
    void reloadTreeKeepingScroll();
    void tickClicked(DevMangeListItemCellView *cell);
    QPointF treeScrollOrigin() const;
    // The tree rebuilt from the store and reloaded with its scroll position.
    void refreshTree();
    void runRefreshHook();
    // Highlights the region named `name` (from regionsArr), when there is one.
    void highlightRegionNamed(const QString &name);

    // The camera steps of a deleted device: the camera of cameras_QmrSet
    // with that UID disconnected and out of the camera sets, its
    // need-connect and live-view rows deleted. False when one of those two
    // deletes failed.
    bool dropCameraOfDeletedDevice(const QString &uid);
    // The camera of cameras_QmrSet with that UID, or null.
    std::shared_ptr<MyDefCamera> connectCamera(const QString &uid) const;
    static bool isInUse(const std::shared_ptr<MyDefCamera> &camera);
    void makeCameraForDevice(const DevItem &device);
    void closeConfirmation();

    DataBase *store_;
    wz::UserDefaults &defaults_;
    ModalSession &modal_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    QWidget *leftV_ = nullptr;
    QWidget *rightV_ = nullptr;
    std::array<QMRButton *, 9> buttons_{};

    // cameras found on the LAN
    bool isSearching_ = false;
    bool reloadQueued_ = false;
    std::optional<int> selectTabVRow_;
    CustomTableView *LeftSearchDevTabV_ = nullptr;
    wz::devmanage::SearchDeviceTableModel *searchModel_ = nullptr;
    wz::devmanage::FoundTickSet selectDevListArr_;
    std::shared_ptr<WzSearchSDK> wzSearch_;
    std::shared_ptr<SearchResultBlockReceiver> searchReceiver_;

    // the tree
    wz::devmanage::DeviceManageTree tree_;
    wz::devmanage::TickSet leftMouseDevItemListArr_;
    DeviceListOutlineView *outLineV_ = nullptr;
    wz::devmanage::DevManageTreeModel *treeModel_ = nullptr;

    // The node a dialog edits, fixed when the dialog opens.
    Node editedItem_;
    // The delegate the page registers with cameras it deletes.
    std::shared_ptr<CameraIOSessionProtocol> sessionDelegate_;
};
