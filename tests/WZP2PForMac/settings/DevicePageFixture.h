#pragma once
// A device page shown over the fake camera: its notices logged, its message
// windows run without blocking, the waits' time-out restored afterwards.
#include "WZP2PForMac/settings/DeviceSettingsPage.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "tests/WZP2PForMac/settings/SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace settingstest {

template <class Page>
class DevicePageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        PageNotices::setShared(&notices);
        ModalSession::setShared(&modal);
        camera = std::make_shared<FakeCamera>();
    }
    void TearDown() override {
        page.reset();
        PageNotices::setShared(nullptr);
        ModalSession::setShared(nullptr);
        DeviceSettingsPage::setWaitTimeout(std::chrono::milliseconds(15000));
    }
    // A new page for the current camera, appeared and shown.
    void show() {
        page = std::make_unique<Page>();
        page->resize(pageSize);
        page->setMyCamera(std::static_pointer_cast<SettingsCamera>(camera));
        page->viewWillAppear();
        page->show();
    }
    // Answers and lets the main queue apply it.
    void answer(uint32_t code, const std::vector<uint8_t> &bytes, int status = 0) {
        camera->reply(code, bytes, status);
        spinFor(20);
    }
    void refuse(uint32_t code) {
        camera->refuse(code);
        spinFor(20);
    }
    MessageWindowController *window(MessageWindowKind kind) { return page->messageHost().window(kind); }

    QSize pageSize{900, 700};
    NoticeLog notices;
    InstantModalSession modal;
    std::shared_ptr<FakeCamera> camera;
    std::unique_ptr<Page> page;
};

}  // namespace settingstest
