/*
 * Hands out one menu presenter: the replacement pointer when one is set, otherwise a static
 * presenter that runs the menu's own nested loop through exec.
 */
#include "WZP2PForMac/localplayback/LocalMenuPresenter.h"

#include <QMenu>

namespace {

class ExecPresenter : public LocalMenuPresenter {
public:
    void popUp(QMenu &menu, const QPoint &globalPos) override { menu.exec(globalPos); }
};

LocalMenuPresenter *&replacement() {
    static LocalMenuPresenter *p = nullptr;
    return p;
}

}  // namespace

LocalMenuPresenter &LocalMenuPresenter::shared() {
    static ExecPresenter exec;
    LocalMenuPresenter *p = replacement();
    return p ? *p : exec;
}

// Only the pointer is stored, not ownership; the caller keeps the presenter alive until it sets
// null again.
void LocalMenuPresenter::setShared(LocalMenuPresenter *presenter) { replacement() = presenter; }
