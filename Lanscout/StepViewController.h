#pragma once
// A wizard step: a page the container shows and hides, told as it does so.
// Frames of its children are laid out in updateViewConstraints, from the
// page's size in bottom-left points.
#include <QWidget>

namespace lanscout::ui {

class StepViewController : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void viewWillAppear() {}
    virtual void viewDidAppear() {}
    virtual void viewDidDisappear() {}
    virtual void updateViewConstraints() {}

protected:
    void resizeEvent(QResizeEvent *) override { updateViewConstraints(); }
};

}  // namespace lanscout::ui
