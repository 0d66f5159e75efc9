#pragma once
// The image-view display path of the OpenGL build. A camera or a local file
// player owns one image view, made inside a host view that a page hands over;
// its decode thread shows each decoded picture there through a display step
// that runs on the main thread while the decode thread waits. The newer
// build has no such path: its owners hold null and use the frame bridge.
//
// The owners call this interface only; the OpenGL program installs the maker
// of the real path (glviews), so that both builds share every library.
#include <QPointer>

#include <functional>
#include <memory>
#include <string>

#include "WzP2PSDK/data/Rgb565ToUIImage.h"
#include "platform/foundation/MainHandoff.h"

class QObject;
class QRectF;
class QWidget;

class WzImageViewPath {
public:
    // Makes the picture for the view: packed RGB of exactly width x height,
    // or a null image.
    using PictureMaker = std::function<RgbImage(int width, int height)>;
    // `owner` names the camera (its UID) or the player in log lines.
    using Maker = std::function<std::shared_ptr<WzImageViewPath>(const std::string &owner)>;

    virtual ~WzImageViewPath() = default;

    // The maker the program installs at start; without one make() gives null
    // (the newer build).
    static void setMaker(Maker maker);
    static std::shared_ptr<WzImageViewPath> make(const std::string &owner);

    // ---- the image view; main thread
    // Makes the view when there is none (black, the parent's size) and puts
    // it in `parent`, covering it; a view that sits elsewhere moves.
    virtual void SetImgview(QWidget *parent) = 0;
    // Places the view in its parent (the frame in the parent's top-left
    // coordinates); nothing but the log line without a view.
    virtual void SetImgviewFrame(const QRectF &frame) = 0;
    // Takes the view out of its parent and destroys it.
    virtual void RemImgview() = 0;
    // Inside a display step: asks for a picture of the view's size in points
    // (truncated; the picture's own size when the view has none) and shows
    // it; a null picture leaves the view black.
    virtual void showPicture(const PictureMaker &make) = 0;

    // Told on the main thread after each display step that showed a
    // picture: a page that hid the view's host until the next picture shows
    // it again from here. One handler; setting another replaces it.
    void setPictureShown(wz::Task shown) { pictureShown_ = std::move(shown); }
    void pictureShown() const
    {
        if (pictureShown_)
            pictureShown_();
    }

    // Whether the view exists; any thread.
    virtual bool hasImgview() const = 0;
    // Whether the view sits in `parent`; main thread.
    virtual bool isImgviewIn(const QWidget *parent) const = 0;

    // ---- the decode thread's hand-off
    // Runs `step` on the main thread and waits for it (MainHandoff::run).
    bool runDisplayStep(const std::function<bool()> &wanted, const wz::Task &step)
    {
        return handoff_.run(wanted, step);
    }
    // The owner's stop calls this after clearing its decode thread's run
    // flag and before joining it.
    void releaseDisplayStep() { handoff_.release(); }

    // ---- the grid view bound to the owner (not owned; nothing binds one in
    // the client). Main thread.
    QObject *monitor() const { return monitor_.data(); }
    void setMonitor(QObject *monitor) { monitor_ = monitor; }

private:
    wz::MainHandoff handoff_;
    QPointer<QObject> monitor_;
    wz::Task pictureShown_;
};
