#pragma once
// The left pane's list of local recordings: the search that fills it from
// the media folders and tab_LocalVideos (and drops the rows whose files have
// gone), the table itself, and its context menu "Show in Finder".
#include "WZP2PForMac/shell/CustomTableView.h"

#include <QObject>
#include <QPoint>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

class LocalPlayBackViewController;
class LocalVideoItem;
class LocalVideoListModel;
class QMenu;

namespace wz::localplay {
enum class RecordingKind;
}

class LocalPlayListPart : public QObject, public TableMouseRightClidkDelegate {
    Q_OBJECT
public:
    explicit LocalPlayListPart(LocalPlayBackViewController &page);
    ~LocalPlayListPart() override;

    const std::vector<std::shared_ptr<LocalVideoItem>> &localVideoArr() const { return localVideoArr_; }
    const QStringList &realVideoArr() const { return realVideoArr_; }
    bool isInSearchState() const { return isInSearchState_; }
    LocalVideoListModel *model() const { return model_.get(); }

    // The search panel's block (the kind index is read from the panel).
    void search(const QString &day, const QString &start, const QString &end, int64_t kindIndex, int64_t deviceIndex);
    // How long the search state outlasts the shown list.
    static constexpr std::chrono::milliseconds kSearchSettle{500};

    void setUpLeftViews();
    void removeLeftViewsSubViews();
    void emptyLists();

    // The table's right-click: remembers the row's file for the menu.
    void tableView(VideoListTableView *table, const wz::shell::IndexSet &rows) override;
    void rightMouseDown(const QPoint &globalPos);
    // The menu "处理本地文件" with its one item (the caller owns it).
    QMenu *makeFileMenu();
    void creatWindowForOpenFolder();
    void openFolderWithFilePath(const QString &path);

private:
    void scanKind(wz::localplay::RecordingKind kind, const QString &uid, const QString &day, const QString &start,
                  const QString &end);
    void finishSearch();

    LocalPlayBackViewController &page_;
    std::vector<std::shared_ptr<LocalVideoItem>> localVideoArr_;
    QStringList realVideoArr_;
    bool isInSearchState_ = false;
    std::unique_ptr<LocalVideoListModel> model_;
};
