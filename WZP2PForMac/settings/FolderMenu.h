#pragma once
// The right-click menu of the pages that show folder paths (the options and
// run-log pages): "处理本地文件" with its one item "Show in Finder", offered
// only over a path field.
#include <QList>
#include <QPoint>
#include <QString>

#include <functional>

class QMRTextField;
class QWidget;

namespace wz::settings {

struct FolderField {
    QMRTextField *field = nullptr;
    QString folder;  // the folder the field names
};

// The folder of the field under `pagePos` (a point in `page`), edges
// included; empty when the point is over none.
QString folderAt(const QWidget *page, const QList<FolderField> &fields, const QPoint &pagePos);

// Pops the menu up at a screen position; choosing its item runs `open`.
void popUpFolderMenu(QWidget *page, const QPoint &globalPos, const std::function<void()> &open);

}  // namespace wz::settings
