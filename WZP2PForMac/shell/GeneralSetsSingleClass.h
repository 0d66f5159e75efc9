#pragma once
// App-wide state the pages coordinate through: window state, which playback
// pages have used the audio output, the live-view layout limit of this run,
// and the render objects every video view draws with. One instance per
// process; pages touch it on the main thread only, apart from the render
// objects, which are written once and only read afterwards.
#include "WzP2PSDK/metalview/WzMainMTKView.h"

#include <QPointer>

#include <cstdint>
#include <memory>

class GeneralSetsSingleClass : public OnWzMainMTKViewResult {
public:
    // Made on the first call (thread-safe), never reset.
    static GeneralSetsSingleClass &shareGeneralSetsSingleClass();

    GeneralSetsSingleClass(const GeneralSetsSingleClass &) = delete;
    GeneralSetsSingleClass &operator=(const GeneralSetsSingleClass &) = delete;

    bool needStopLiveShowWhenDoubleClick() const { return needStopLiveShowWhenDoubleClick_; }
    void setNeedStopLiveShowWhenDoubleClick(bool v) { needStopLiveShowWhenDoubleClick_ = v; }
    bool hasSettedTotalPicNumStyle() const { return hasSettedTotalPicNumStyle_; }
    void setHasSettedTotalPicNumStyle(bool v) { hasSettedTotalPicNumStyle_ = v; }
    bool hasLocalVideoPlayBack() const { return hasLocalVideoPlayBack_; }
    void setHasLocalVideoPlayBack(bool v) { hasLocalVideoPlayBack_ = v; }
    bool hasOnlineVideoPlayBack() const { return hasOnlineVideoPlayBack_; }
    void setHasOnlineVideoPlayBack(bool v) { hasOnlineVideoPlayBack_ = v; }
    bool isInMiniaturizeState() const { return isInMiniaturizeState_; }
    void setIsInMiniaturizeState(bool v) { isInMiniaturizeState_ = v; }
    bool isInTheFrontGround() const { return isInTheFrontGround_; }
    void setIsInTheFrontGround(bool v) { isInTheFrontGround_ = v; }
    // Highest layout mode offered this run (0-7 show 1, 4, 6, 8, 9, 16, 25, 36 windows).
    int32_t totalPicNumStyle() const { return totalPicNumStyle_; }
    void setTotalPicNumStyle(int32_t v) { totalPicNumStyle_ = v; }

    // The one main video view. Qt's parent owns the widget; this only keeps
    // track of it, and reads null once it is gone.
    WzMainMTKView *mwzmainmtkview() const { return mwzmainmtkview_.data(); }
    void setMwzmainmtkview(WzMainMTKView *v) { mwzmainmtkview_ = v; }

    // The shared render objects. On OpenGL the command queue, pipeline state
    // and both buffers (commandQueue, pipelineState, vertices, convertMatrix)
    // live together in one WzRenderShared, so their four accessors are this
    // one object.
    const std::shared_ptr<WzRenderShared> &renderShared() const { return renderShared_; }
    void setRenderShared(std::shared_ptr<WzRenderShared> shared) { renderShared_ = std::move(shared); }
    uint64_t numVertices() const { return numVertices_; }
    void setNumVertices(uint64_t n) { numVertices_ = n; }

    // The main video view's result: keeps its render objects for the pages.
    void CallBack(const std::shared_ptr<WzRenderShared> &shared) override;

private:
    GeneralSetsSingleClass() = default;

    bool needStopLiveShowWhenDoubleClick_ = false;
    bool hasSettedTotalPicNumStyle_ = false;
    bool hasLocalVideoPlayBack_ = false;
    bool hasOnlineVideoPlayBack_ = false;
    bool isInMiniaturizeState_ = false;
    bool isInTheFrontGround_ = true;
    int32_t totalPicNumStyle_ = 0;
    QPointer<WzMainMTKView> mwzmainmtkview_;
    std::shared_ptr<WzRenderShared> renderShared_;
    uint64_t numVertices_ = 0;
};
