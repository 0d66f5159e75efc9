#pragma once
// Points one transport of the P2P API and the UID directory's "WZSIM" prefix
// at an in-process simulated P2P server, the way the end-to-end tests of the
// camera session reach their simulated cameras. Call it inside
// ASSERT_NO_FATAL_FAILURE.
#include <gtest/gtest.h>

#include <QString>
#include <QVariantMap>

#include <memory>

#include "WzP2PSDK/p2p/WzGetUid.h"
#include "WzP2PSDK/p2p/WzGnP2P.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "WzP2PSDK/p2p/WzRdP2P.h"
#include "platform/foundation/UserDefaults.h"
#include "tools/camsim/P2PServer.h"

// `loginKind`: the directory's login form for the prefix (0 plain, 1 encrypted).
inline void useSimServer(const camsim::P2PServer &server, int transport, int loginKind)
{
    std::shared_ptr<P2PBackend> backend;
    if (transport == P2P_BACKEND_OWN)
        backend = std::make_shared<WzRdP2P>();
    else
        backend = std::make_shared<WzGnP2P>();
    WZ_P2P_SetBackend(transport, backend);
    ASSERT_EQ(WZ_P2P_Init(transport, server.serverString().c_str()), 0);
    QVariantMap dic;
    WzGetUid::doWrite2Def("WZSIM", QString::fromStdString(server.serverString()), "127.0.0.1", transport,
                          "127.0.0.1", loginKind, dic);
    wz::UserDefaults::standardUserDefaults().setObject(dic, WzGetUid::kUserKey);
}
