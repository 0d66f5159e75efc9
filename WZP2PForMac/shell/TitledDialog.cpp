/*
 * Builds a frameless dialog with its own title strip, optional outline, drag-to-move and a close
 * notice. The constructor only sets the background. The subclass builds its content and then calls
 * setUpTitleBarV, which adds the strip image and title label on top. resizeEvent keeps the strip
 * at the top and the outline over the whole window. done emits dialogWillClose once per close
 * before handing on to QDialog.
 */
#include "WZP2PForMac/shell/TitledDialog.h"

#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/images/ShellArt.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

// A one-point line round its parent, above the parent's other children and
// blind to the pointer.
class WindowFrameLine : public QWidget {
public:
    explicit WindowFrameLine(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("windowFrame"));
        // Clicks pass through the outline to the widgets under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setPen(QPen(wz::shell::gridColor(), 1));
        // Shrinks the rect by one so the right and bottom edges are drawn inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

}  // namespace

TitledDialog::TitledDialog(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    // The window is frameless, so its own palette fill is the only background it gets.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, wz::shell::windowBackgroundColor());
    setPalette(pal);
}

QRectF TitledDialog::titleBarFrame(const QSizeF &size) {
    // In bottom-left points the strip's y is height − 27, which puts it at the top. For a 300-high
    // window, y is 273.
    return QRectF(0, size.height() - kTitleBarHeight, size.width(), kTitleBarHeight);
}

QRectF TitledDialog::titleTextFrame(const QSizeF &size) {
    // The whole strip high, the text centred in it by its font's line: a box
    // 7 points down from the top lets the taller line of the Chinese faces
    // hang onto the strip's foot.
    return QRectF(3, size.height() - kTitleBarHeight, size.width() - 3, kTitleBarHeight);
}

void TitledDialog::setUpTitleBarV() {
    titleBarImage_ = new QLabel(this);
    titleBarImage_->setScaledContents(true);
    titleBarImage_->setPixmap(wz::shell::imageNamed(QStringLiteral("titleBar_Image")));
    // Reads the title once, so setWindowTitle must come before this call. This class does not
    // update the label afterwards.
    titleLabel_ = new QLabel(windowTitle(), this);
    titleLabel_->setObjectName(QStringLiteral("titleLabel"));
    titleLabel_->setTextFormat(Qt::PlainText);
    titleLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titleLabel_->setFont(wz::shell::systemFont(13, true));
    QPalette pal = titleLabel_->palette();
    pal.setColor(QPalette::WindowText, wz::shell::gridColor());
    titleLabel_->setPalette(pal);
    // The label is raised after the image, so it draws on top of it.
    titleBarImage_->raise();
    titleLabel_->raise();
    wz::geo::setFrame(titleBarImage_, titleBarFrame(size()));
    wz::geo::setFrame(titleLabel_, titleTextFrame(size()));
}

void TitledDialog::setFramed(bool framed) {
    // Repeated calls with the same value do nothing, so no second outline is created.
    if (framed == isFramed()) return;
    if (!framed) {
        delete frame_;
        frame_ = nullptr;
        return;
    }
    frame_ = new WindowFrameLine(this);
    frame_->setGeometry(rect());
    frame_->raise();
    frame_->show();
}

void TitledDialog::resizeEvent(QResizeEvent *e) {
    QDialog::resizeEvent(e);
    if (frame_) {
        frame_->setGeometry(rect());
        // Raised again so it stays above children added since it was made.
        frame_->raise();
    }
    // the strip is pinned to the top; the content keeps its first frames
    if (titleBarImage_) wz::geo::setFrame(titleBarImage_, titleBarFrame(size()));
    if (titleLabel_) wz::geo::setFrame(titleLabel_, titleTextFrame(size()));
}

void TitledDialog::done(int result) {
    // The flag keeps a handler that calls done again from emitting a second signal.
    if (!closing_) {
        closing_ = true;
        emit dialogWillClose(this);
    }
    QDialog::done(result);
    // Cleared after QDialog::done, so a reopened dialog signals again.
    closing_ = false;
}

void TitledDialog::mousePressEvent(QMouseEvent *e) {
    // Stores the pointer's offset from the window's corner, used by each move.
    if (e->button() == Qt::LeftButton) dragFrom_ = e->globalPosition() - QPointF(pos());
    QDialog::mousePressEvent(e);
}

void TitledDialog::mouseMoveEvent(QMouseEvent *e) {
    if (dragFrom_ && (e->buttons() & Qt::LeftButton)) move((e->globalPosition() - *dragFrom_).toPoint());
    else dragFrom_.reset();
    QDialog::mouseMoveEvent(e);
}
