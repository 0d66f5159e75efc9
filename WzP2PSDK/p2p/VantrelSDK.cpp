/*
 * Installs the two P2P back-ends behind the shared P2P API and runs their initialisation,
 * detection and shutdown in a fixed order, transport 0 then 1, with installBackends called first
 * by each entry point. initAsync seeds the UID directory on the calling thread, then initialises
 * both transports on the global queue and posts one result to the main queue. The remaining
 * members forward to the logger switch and the text cipher.
 */
#include "WzP2PSDK/p2p/VantrelSDK.h"

#include <QtGlobal>

#include <atomic>

#include "WzP2PSDK/AES_Code/AesHelpers.h"
#include "WzP2PSDK/p2p/DirectoryDeployment.h"
#include "WzP2PSDK/p2p/WzGetUid.h"
#include "WzP2PSDK/p2p/WzGnP2P.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "WzP2PSDK/p2p/WzRdP2P.h"
#include "WzP2PSDK/tools/WzNSLog.h"
#include "platform/foundation/Dispatch.h"

namespace {

constexpr int kTransports = 2;

// The transport's initialisation with its default server string.
int initTransport(int backend)
{
    // The server string comes from the directory deployment for that back-end.
    const std::string server = Directory_DefaultServerString(backend);
    return WZ_P2P_Init(backend, server.c_str());
}

}  // namespace

void VantrelSDK::installBackends()
{
    if (!WZ_P2P_GetBackend(P2P_BACKEND_PPCS))
        WZ_P2P_SetBackend(P2P_BACKEND_PPCS, std::make_shared<WzGnP2P>());
    if (!WZ_P2P_GetBackend(P2P_BACKEND_OWN))
        WZ_P2P_SetBackend(P2P_BACKEND_OWN, std::make_shared<WzRdP2P>());
}

void VantrelSDK::initAsync(std::shared_ptr<VantrelInitCallback> delegate)
{
    installBackends();
    // One counter per start: a second start while the first is still in
    // flight cannot then lose or double either one's report.
    auto finished = std::make_shared<std::atomic<int>>(0);
    WzGetUid().SeedAtStart();
    for (int backend : {P2P_BACKEND_PPCS, P2P_BACKEND_OWN}) {
        // Each closure holds its own copies of the finished and delegate shared pointers, which
        // keeps both alive until the last closure has run.
        wz::dispatchGlobal(wz::QueuePriority::Default, [backend, finished, delegate] {
            const int r = initTransport(backend);
            // fetch_add returns the count before this call. The first finisher sees 0+1=1 and
            // returns; the second sees 1+1=2 and posts its own r, so the reported result depends
            // on which transport finishes last.
            if (finished->fetch_add(1) + 1 != kTransports)
                return;
            wz::dispatchMain([delegate, r] {
                if (delegate)
                    delegate->onInitResult(r);
            });
        });
    }
}

int VantrelSDK::init()
{
    installBackends();
    // Transport 0's result is dropped; only transport 1's is returned.
    initTransport(P2P_BACKEND_PPCS);
    return initTransport(P2P_BACKEND_OWN);
}

int VantrelSDK::GetNetWorkDetect()
{
    installBackends();
    WZ_P2P_GetNetworkDetect(P2P_BACKEND_PPCS);
    return WZ_P2P_GetNetworkDetect(P2P_BACKEND_OWN);
}

int VantrelSDK::uninit()
{
    installBackends();
    WZ_P2P_DeInit(P2P_BACKEND_PPCS);
    return WZ_P2P_DeInit(P2P_BACKEND_OWN);
}

QString VantrelSDK::getSDKVersion() { return QStringLiteral("1.0.2"); }

void VantrelSDK::Wz_SetDebugFlagL(int l, int c, int level)
{
    WzSetDebugFlagLAndCAndLevel(l, c, level);
    qInfo("[函数名:%s][行号:%d] %d  %d   %d ", "Wz_SetDebugFlagL:AndC:AndLevel:", __LINE__, c, l, level);
}

int VantrelSDK::WZ_P2P_Encrypt(char *buf, int len, int capacity) { return WZ_P2P_TextEncrypt(buf, len, capacity); }

int VantrelSDK::WZ_P2P_Decrypt(char *buf, int len) { return WZ_P2P_TextDecrypt(buf, len); }
