#pragma once
// Stand-ins for the set-up tool's page tests: a facade that records what the
// pages ask of it, and answers to the alerts in place of the user.
#include "Lanscout/Interaction.h"
#include "LanscoutSDK/sendBrocast/LanscoutSDK.h"

#include <QList>

#include <deque>
#include <functional>
#include <vector>

namespace lanscout::uitest {

class FakeSDK : public LanscoutSDK {
public:
    int searches = 0, stops = 0, stopAll = 0;
    QList<int> modes;
    // Each command sent: its type and the values it carried.
    std::vector<std::pair<int, WzSearchResult>> sent;

    void searchDevice(int mode) override
    {
        ++searches;
        modes.append(mode);
    }
    void stopSearch() override { ++stops; }
    SetCheck sendSetNetInfo(const WzSearchResultPtr &r) override { return record(SET_NETINFO, r); }
    SetCheck sendSetDevName(const WzSearchResultPtr &r) override { return record(SET_NAME, r); }
    SetCheck sendSetPort(const WzSearchResultPtr &r) override { return record(SET_PORT, r); }
    SetCheck sendResetUserInfo(const WzSearchResultPtr &r) override { return record(SET_RESETUSER, r); }
    void stopAllRecvThread() override { ++stopAll; }
    QList<int> sentTypes() const
    {
        QList<int> t;
        for (const auto &s : sent)
            t.append(s.first);
        return t;
    }

private:
    SetCheck record(int type, const WzSearchResultPtr &r)
    {
        sent.emplace_back(type, *r);
        return checkSetCommand(type, *r);
    }
};

class FakeInteraction : public ui::Interaction {
public:
    std::vector<ui::AlertSpec> alerts;
    std::deque<int> answers;  // buttons to press, in order; the first button when empty
    std::function<void()> whileAlertRuns;
    QList<QUrl> opened;
    int terminated = 0;

    int runAlert(QWidget *, const ui::AlertSpec &alert) override
    {
        alerts.push_back(alert);
        if (whileAlertRuns)
            whileAlertRuns();
        if (answers.empty())
            return 0;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    void openUrl(const QUrl &url) override { opened.append(url); }
    void terminate() override { ++terminated; }
};

}  // namespace lanscout::uitest
