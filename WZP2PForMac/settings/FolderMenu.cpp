/*
 * Finds which folder field lies under a point on a page, and pops up a one-item context menu whose
 * choice runs an action the caller supplies. A caller can use the folder that folderAt returns to
 * decide whether to show the menu at all.
 */
#include "WZP2PForMac/settings/FolderMenu.h"

#include "WZP2PForMac/shell/QMRTextField.h"
#include "WZP2PForMac/shell/ShellStyle.h"

#include <QMenu>

#include <functional>

namespace wz::settings {

QString folderAt(const QWidget *page, const QList<FolderField> &fields, const QPoint &pagePos) {
    for (const FolderField &f : fields) {
        if (!f.field) continue;
        // The field's rectangle in page coordinates: its top-left corner is mapped into the page
        // and paired with the field's own size.
        const QRect r(f.field->mapTo(page, QPoint(0, 0)), f.field->size());
        // edges count as inside
        if (pagePos.x() >= r.left() && pagePos.x() <= r.left() + r.width() && pagePos.y() >= r.top() &&
            pagePos.y() <= r.top() + r.height())
            return f.folder;
    }
    // Also empty when `fields` is empty or every entry's field is null; otherwise the first
    // matching field wins.
    return {};
}

void popUpFolderMenu(QWidget *page, const QPoint &globalPos, const std::function<void()> &open) {
    QMenu menu(wz::shell::localizedString("处理本地文件"), page);
    QAction *show = menu.addAction(QStringLiteral("Show in Finder"));
    // exec blocks until the menu closes, and `open` runs only when the returned action is the item
    // itself, not when the menu is dismissed.
    if (menu.exec(globalPos) == show) open();
}

}  // namespace wz::settings
