#pragma once
// The SDK's entry point: start-up (directory seeding, then both transports
// initialised at the same time on a background queue, one report on the main
// queue), the version text, the loggers' switch, the synchronous forms of
// initialisation, detection and de-initialisation, and the fixed-key text
// cipher. Class operations only.
#include <QString>

#include <cstdint>
#include <memory>

// The start-up delegate.
class VantrelInitCallback {
public:
    virtual ~VantrelInitCallback() = default;
    // On the main queue, once per initAsync: the result of the transport
    // that finished last.
    virtual void onInitResult(int32_t result) = 0;
};

class VantrelSDK {
public:
    VantrelSDK() = delete;

    // Puts the two transports behind the P2P API: the PPCS interface as
    // back-end 0, our own stack (the process default) as back-end 1. A
    // back-end already installed stays. Every operation below does this first.
    static void installBackends();

    // Called on the main thread: seeds the directory there, then initialises
    // both transports concurrently and reports to the delegate, which is held
    // until the report is delivered.
    static void initAsync(std::shared_ptr<VantrelInitCallback> delegate);
    // Transport 0, then 1, with the default server strings; transport 1's result.
    static int init();
    // Detection on transport 0, then 1; transport 1's result.
    static int GetNetWorkDetect();
    // De-initialises transport 0, then 1; transport 1's result.
    static int uninit();
    static QString getSDKVersion();
    // Object logger from (l, level), plain-module logger from (c, level).
    static void Wz_SetDebugFlagL(int l, int c, int level);
    static int Wz_test() { return 1; }

    // The fixed-key text cipher: enciphers len bytes of buf in place into
    // their Base64 text; capacity is buf's size. The text's length, or -1.
    static int WZ_P2P_Encrypt(char *buf, int len, int capacity);
    // The plain length, or -1.
    static int WZ_P2P_Decrypt(char *buf, int len);
};
