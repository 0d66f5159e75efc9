#pragma once
// Step one: the welcome page with its picture, a tip and the version.
#include "Lanscout/PWLabel.h"
#include "Lanscout/StepViewController.h"

#include <QRectF>
#include <QSizeF>

namespace lanscout::ui {

class StepOneViewController : public StepViewController {
    Q_OBJECT
public:
    explicit StepOneViewController(QWidget *parent = nullptr);

    // Frames in the page's bottom-left points for a page of `size`.
    struct Layout {
        QRectF centerView, imv, bottomLab, versionLab;  // imv within centerView
    };
    static Layout layoutFor(const QSizeF &size);

    void updateViewConstraints() override { refreshFrame(); }
    void refreshFrame();

    QWidget *centerView() const { return centerView_; }
    QWidget *imv() const { return imv_; }
    PWLabel *bottomLab() const { return bottomLab_; }
    PWLabel *versionLab() const { return versionLab_; }

private:
    QWidget *centerView_;
    QWidget *imv_;
    PWLabel *bottomLab_;
    PWLabel *versionLab_;
};

}  // namespace lanscout::ui
