/*
 * Routes each P2P API call to the back-end installed under number 0 or 1, and builds the wire
 * framing on top of that back-end's plain read, write and buffer-check calls. Back-ends sit in a
 * two-slot table behind one lock; each call first copies the shared pointer, so a back-end
 * replaced meanwhile stays alive until that call ends. Commands go out as one header-plus-payload
 * write. Responses, frames and download blocks come in as a buffer check, then a header read, then
 * a payload read of the length the header gives. Per-handle abort flags let WZ_P2P_StopRead end a
 * frame or download read between pieces.
 */
#include "WzP2PSDK/p2p/WzP2PApi.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "WzP2PSDK/tools/Wz_Log.h"

// Sleeps the calling thread; readPieces calls it between timed-out pieces when the back-end's
// piece rule asks for a pause.
void P2PBackend::pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Fallback for back-ends that cannot sleep on a channel: it never looks at the channel, sleeps at
// most 15 ms and returns 0, so the caller treats the wait as timed out and polls again; a 40 ms
// time-out sleeps 15 ms, a 5 ms one sleeps 5 ms.
int P2PBackend::waitReadable(int, int, int timeoutMs, const std::atomic<uint8_t> *, const P2PBlockShape *)
{
    pause(timeoutMs < 15 ? timeoutMs : 15);
    return 0;
}

namespace {

constexpr int kTimeout = -3;  // a back-end read or write that ran out of time
constexpr int kLogType = 1;
constexpr int kErrorLevel = 1;
// A talk write may leave at most this many bytes (131072) waiting in the back-end, the new frame
// included.
constexpr int kTalkSendRoom = 0x20000;
// WZ_P2P_WriteFrame hands the back-end at most 32768 bytes per write call.
constexpr int kWritePiece = 0x8000;
// Scratch size and per-read time-out of the drain in WZ_P2P_StartChannel; the drained bytes are
// thrown away.
constexpr int kDrainBuffer = 51200;
constexpr int kDrainTimeoutMs = 100;

std::mutex gBackendLock;
// Indexed directly by back-end number, so only 0 and 1 may reach it; backendFor and
// WZ_P2P_SetBackend check the number first.
std::shared_ptr<P2PBackend> gBackends[2];

// The abort flags of one back-end, by handle. A handle names one session for
// ever, so its flag goes with the session's close and no later session sees
// it. The stopping thread writes a flag, the reading thread tests it between
// pieces; a reader holds its flag for the read, so a close during it frees
// nothing under it.
using AbortFlag = std::shared_ptr<std::atomic<uint8_t>>;
struct AbortFlags {
    std::mutex lock;
    std::map<int, AbortFlag> byHandle;
};
// One flag table per back-end, indexed like gBackends.
AbortFlags gAbort[2];

// Returns a copy of the shared pointer taken under the lock, so the caller keeps the back-end
// alive for its whole call even if WZ_P2P_SetBackend replaces it; it returns null for other
// numbers or an empty slot, and most API functions answer null with a plain 0.
std::shared_ptr<P2PBackend> backendFor(int backend)
{
    if (backend != P2P_BACKEND_PPCS && backend != P2P_BACKEND_OWN)
        return nullptr;
    std::lock_guard<std::mutex> lk(gBackendLock);
    return gBackends[backend];
}

// The handle's flag (made at its first use), or none for a negative handle.
AbortFlag abortFlag(int backend, int handle)
{
    // backend is not range-checked here, and each caller has already checked it. The map's
    // operator[] inserts an empty slot for a new handle, which is then filled, so WZ_P2P_StopRead
    // can get a flag for a handle no read has used yet.
    if (handle < 0)
        return nullptr;
    AbortFlags &flags = gAbort[backend];
    std::lock_guard<std::mutex> lk(flags.lock);
    AbortFlag &f = flags.byHandle[handle];
    if (!f)
        f = std::make_shared<std::atomic<uint8_t>>(0);
    return f;
}

// With a handle, it forgets that session's flag; with null, as at deinit, it forgets all of the
// back-end's flags. A reader still holding a flag keeps it alive through its own shared_ptr.
void dropAbortFlags(int backend, const int *handle)
{
    AbortFlags &flags = gAbort[backend];
    std::lock_guard<std::mutex> lk(flags.lock);
    if (handle)
        flags.byHandle.erase(*handle);
    else
        flags.byHandle.clear();
}

// Zeroes the caller's buffer on a refused response so that earlier contents are not taken as
// payload; a null buffer or a non-positive length does nothing.
void clearBuffer(uint8_t *buffer, int length)
{
    if (buffer && length > 0)
        std::memset(buffer, 0, size_t(length));
}

// Reads exactly `want` bytes into dst piece by piece, retrying on time-outs;
// with an abort flag, a set flag after any piece ends the read.
int readPieces(P2PBackend &b, int handle, int channel, uint8_t *dst, int want, int timeoutMs,
               const P2PPayloadPieceRule &rule, const std::atomic<uint8_t> *abort)
{
    int got = 0;
    // Example: want 80000 with maxPiece 32768 asks for 32768, 32768 and 14464; with maxPiece 0 or
    // less, each read asks for the whole remainder. A want of 0 returns 0 without any read.
    while (got < want) {
        int ask = want - got;
        if (rule.maxPiece > 0 && ask > rule.maxPiece)
            ask = rule.maxPiece;
        int count = ask;
        // A fixed time-out of 0 or more in the rule overrides the caller's time-out; a negative
        // one keeps the caller's.
        int r = b.read(handle, channel, dst + got, &count, rule.fixedTimeoutMs >= 0 ? rule.fixedTimeoutMs : timeoutMs);
        // A time-out is not a failure: the part that arrived is kept and the loop asks again for
        // the rest. Any other non-zero code ends the read, with the bytes read so far left in dst.
        if (r != 0 && r != kTimeout)
            return r;
        // a back-end that reports more than asked stored no more than asked
        if (count > 0)
            got += count < ask ? count : ask;
        // The flag is tested after every piece, including a time-out that read nothing, so a stop
        // takes effect within one back-end read time-out.
        if (abort && abort->load(std::memory_order_relaxed))
            return P2P_ERR_STOPPED;
        // The pause only follows a time-out that left bytes still missing.
        if (r == kTimeout && got < want && rule.pauseAfterTimeoutMs > 0)
            b.pause(rule.pauseAfterTimeoutMs);
    }
    return 0;
}

// The default-built rule, used for headers, download payloads and command responses; only frame
// payloads take the back-end's own rule.
const P2PPayloadPieceRule kCallersPieces{};

// The bytes ready to read on a channel; a failing check is logged and returned.
int checkReadable(P2PBackend &b, int handle, int channel, uint32_t *readable)
{
    // Passes null for the waiting count, since the readers only need the readable count.
    int r = b.checkBuffer(handle, channel, nullptr, readable);
    if (r < 0)
        WZ_LOG(Wz_LogE3, "buffer check failed", handle, channel, r, 0, kLogType, kErrorLevel);
    return r;
}

// Returns 0 when no back-end is installed and 0 after a write the back-end accepted, else a
// P2PResult or the back-end's negative code.
int sendCommand(int backend, int handle, int channel, uint32_t cmd, const uint8_t *payload, int length, bool ext,
                uint32_t crc, uint32_t keyStamp)
{
    auto b = backendFor(backend);
    if (!b)
        return 0;
    // Refuses a length outside 0..P2P_MAX_COMMAND_PAYLOAD, and a non-empty length with a null
    // payload, before any header is built.
    if (length < 0 || length > P2P_MAX_COMMAND_PAYLOAD || (length > 0 && !payload)) {
        WZ_LOG(Wz_LogE2, "command payload refused", int(cmd), length, 0, kLogType, kErrorLevel);
        return P2P_ERR_PARAM;
    }
    if (channel != P2P_CHANNEL_COMMAND) {
        WZ_LOG(Wz_LogE2, "command channel refused", int(cmd), channel, 0, kLogType, kErrorLevel);
        return P2P_ERR_PARAM;
    }
    // Zero-initialized and sized for the largest command, so header and payload go out in a single
    // write call.
    std::array<uint8_t, P2P_COMMAND_HEADER_SIZE + P2P_MAX_COMMAND_PAYLOAD> buf{};
    CommandHeader h;
    h.u32DataLen = uint32_t(length);
    h.u32Cmd = cmd;
    // Extension fields are filled only when the caller asked for them and the back-end sends them;
    // otherwise they keep CommandHeader's defaults.
    if (ext && b->sendsExtensionFields()) {
        h.u8ExtFlag = P2P_EXT_FLAG_VALID;
        h.u16Crc = uint16_t(crc);
        h.u32KeyStamp = keyStamp;
    }
    CommandHeader_Write(h, buf.data(), buf.size());
    if (length > 0)
        std::memcpy(buf.data() + P2P_COMMAND_HEADER_SIZE, payload, size_t(length));
    // The write length is the header size plus the payload length, not the whole array; a
    // non-negative write result counts as success.
    int w = b->write(handle, P2P_CHANNEL_COMMAND, buf.data(), P2P_COMMAND_HEADER_SIZE + length);
    if (w < 0) {
        WZ_LOG(Wz_LogE3, "command write failed", handle, int(cmd), w, 0, kLogType, kErrorLevel);
        return w;
    }
    return 0;
}

// Frame and download reads share their shape: buffer check, header pieces,
// then the payload behind the header. `headerSize` is 16, 36 or 12.
enum class BlockKind { Frame, Download };

// Returns header plus payload length, headerSize for an empty payload, 0 when nothing is readable
// or no back-end is installed, a marker frame's flag value, or a failure code.
int readBlock(int backend, int handle, int channel, uint8_t *buffer, int bufferSize, int timeoutMs, int headerSize,
              BlockKind kind)
{
    auto b = backendFor(backend);
    if (!b)
        return 0;
    // a buffer that cannot hold the header would also wrap the size check below
    if (!buffer || bufferSize < headerSize) {
        WZ_LOG(Wz_LogE2, "read buffer too small", handle, bufferSize, 0, kLogType, kErrorLevel);
        return P2P_ERR_BAD_FRAME;
    }
    // Clears any stop left from an earlier read, so only a WZ_P2P_StopRead made during this read
    // ends it; the local shared_ptr keeps the flag alive if the session is closed meanwhile.
    const AbortFlag abort = abortFlag(backend, handle);
    if (abort)
        abort->store(0, std::memory_order_relaxed);

    uint32_t readable = 0;
    int r = checkReadable(*b, handle, channel, &readable);
    if (r < 0)
        return r;
    // With nothing buffered, it returns 0 at once without waiting out the time-out.
    if (readable == 0)
        return 0;

    // The header is read with the default piece rule whatever the back-end, and the abort flag can
    // stop this read too.
    r = readPieces(*b, handle, channel, buffer, headerSize, timeoutMs, kCallersPieces, abort.get());
    if (r != 0) {
        if (r != P2P_ERR_STOPPED)
            WZ_LOG(Wz_LogE3, "header read failed", handle, channel, r, 0, kLogType, kErrorLevel);
        return r;
    }

    uint32_t length = 0;
    P2PPayloadPieceRule rule = kCallersPieces;
    if (kind == BlockKind::Download) {
        DownloadHeader h;
        DownloadHeader_Read(&h, buffer, size_t(bufferSize));
        // Download blocks are checked by magic only, and their payload length is u32DataLen.
        if (h.u32Magic != P2P_DOWNLOAD_MAGIC) {
            WZ_LOG(Wz_LogE2, "download magic", handle, int(h.u32Magic), 1, kLogType, kErrorLevel);
            return P2P_ERR_BAD_FRAME;
        }
        length = h.u32DataLen;
    } else {
        FrameHeader h;
        FrameHeader_Read(&h, buffer, size_t(bufferSize));
        // A marker frame has no payload to read, so its flag value is returned in place of a
        // length.
        if (P2P_IsMarkerFrame(h.u32FrameFlag)) {
            WZ_LOG(Wz_LogE2, "marker frame", handle, int(h.u32FrameFlag), 1, kLogType, kErrorLevel);
            return int(h.u32FrameFlag);
        }
        if (!P2P_IsPayloadFrame(h.u32FrameFlag)) {
            WZ_LOG(Wz_LogE2, "unknown frame type", handle, int(h.u32FrameFlag), 1, kLogType, kErrorLevel);
            return P2P_ERR_BAD_FRAME;
        }
        length = h.u32FrameLen;
        // Only frame payloads use the back-end's piece rule.
        rule = b->framePayloadRule();
    }
    // The unsigned subtraction cannot wrap because bufferSize >= headerSize was checked above.
    // Example: bufferSize 1000 with a 16-byte header accepts a payload of up to 984 bytes and
    // returns 1000 for it; 985 is refused.
    if (length > uint32_t(bufferSize) - uint32_t(headerSize)) {
        WZ_LOG(Wz_LogE3, "payload larger than the buffer", handle, int(length), bufferSize, 0, kLogType,
               kErrorLevel);
        return P2P_ERR_BAD_FRAME;
    }
    if (length == 0)
        return headerSize;
    // The payload lands right behind the header, so the buffer holds the whole block as received.
    r = readPieces(*b, handle, channel, buffer + headerSize, int(length), timeoutMs, rule, abort.get());
    if (r != 0) {
        if (r != P2P_ERR_STOPPED)
            WZ_LOG(Wz_LogE3, "payload read failed", handle, channel, r, 0, kLogType, kErrorLevel);
        return r;
    }
    return int(length) + headerSize;
}

// Labels for NetInfo's NAT_Type, each with a leading space; an unlisted value prints nothing after
// the colon.
const char *natTypeText(int8_t type)
{
    switch (type) {
    case 0: return " Unknow";
    case 1: return " IP-Restricted Cone";
    case 2: return " Port-Restricted Cone";
    case 3: return " Symmetric";
    default: return "";
    }
}

}  // namespace

// Other numbers would index past gBackends, so they are dropped here.
void WZ_P2P_SetBackend(int backend, std::shared_ptr<P2PBackend> impl)
{
    if (backend != P2P_BACKEND_PPCS && backend != P2P_BACKEND_OWN)
        return;
    std::lock_guard<std::mutex> lk(gBackendLock);
    gBackends[backend] = std::move(impl);
}

std::shared_ptr<P2PBackend> WZ_P2P_GetBackend(int backend) { return backendFor(backend); }

int WZ_P2P_Init(int backend, const char *serverString)
{
    auto b = backendFor(backend);
    if (!b)
        return 0;
    int r = b->init(serverString);
    if (r < 0)
        WZ_LOG(Wz_LogE2, "init failed", backend, r, 0, kLogType, kErrorLevel);
    return r;
}

// The back-end's result is only logged and the call returns 0; every abort flag of this back-end
// is dropped, as closing each of its sessions would do.
int WZ_P2P_DeInit(int backend)
{
    auto b = backendFor(backend);
    if (!b)
        return 0;
    int r = b->deInit();
    dropAbortFlags(backend, nullptr);
    WZ_LOG(Wz_LogE2, "deinit", backend, r, 0, kLogType, 0);
    return 0;
}

// Logs the four version bytes, top byte first; for example 0x04020105 logs 4, 2, 1, 5 and is
// returned as the int 67240197.
int WZ_P2P_GetSDKInfo(int backend)
{
    auto b = backendFor(backend);
    if (!b)
        return 0;
    uint32_t v = b->apiVersion();
    WZ_LOG(Wz_LogE4, "version", int(v >> 24), int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF), 0, kLogType,
           0);
    return int(v);
}

// Each field goes out as two lines: a prefix with the file name and source line, then the text.
void P2P_PrintNetInfo(FILE *out, const NetInfo &info)
{
    auto line = [out](int lineNo, const std::string &text) {
        std::fprintf(out, "(%s%d)%s: \n", __FILE__, lineNo, "P2P_PrintNetInfo");
        std::fprintf(out, "%s\n", text.c_str());
    };
    auto yesNo = [](uint8_t flag) { return std::string(flag == 1 ? "YES" : "NO"); };
    // Copies at most 16 chars, so an address field without a terminating zero still prints only
    // its own bytes.
    auto ipText = [](const char (&ip)[16]) { return std::string(ip, strnlen(ip, sizeof ip)); };
    line(__LINE__, "-------------- NetInfo: -------------------");
    line(__LINE__, "Internet Reachable     : " + yesNo(info.bFlagInternet));
    line(__LINE__, "P2P Server IP resolved : " + yesNo(info.bFlagHostResolved));
    line(__LINE__, "P2P Server Hello Ack   : " + yesNo(info.bFlagServerHello));
    line(__LINE__, std::string("Local NAT Type         :") + natTypeText(info.NAT_Type));
    line(__LINE__, "My Wan IP : " + ipText(info.MyWanIP));
    line(__LINE__, "My Lan IP : " + ipText(info.MyLanIP));
    std::fflush(out);
}

// The record is printed even when detection failed, and the code is returned either way.
int WZ_P2P_GetNetworkDetect(int backend)
{
    auto b = backendFor(backend);
    if (!b)
        return 0;
    NetInfo info;
    int r = b->networkDetect(&info);
    if (r != 0)
        std::printf("%s_NetworkDetect error %d\n", b->name(), r);
    P2P_PrintNetInfo(stdout, info);
    return r;
}

// A non-negative connect result is the session handle: it is stored when handle is non-null, and 0
// is returned. A negative result is logged with the UID and returned, with *handle left untouched.
static int openResult(int r, int *handle, const char *uid)
{
    if (r >= 0) {
        if (handle)
            *handle = r;
        return 0;
    }
    WZ_LOG(Wz_LogEstr, "session open failed", uid ? uid : "", kLogType, kErrorLevel);
    WZ_LOG(Wz_LogE1, "session open result", r, 0, kLogType, kErrorLevel);
    return r;
}

int WZ_P2P_SessionOpen(int backend, int *handle, const char *uid)
{
    auto b = backendFor(backend);
    if (!b)
        return 0;
    return openResult(b->connect(uid), handle, uid);
}

int WZ_P2P_SessionOpenByServer(int backend, int *handle, const char *uid, const char *serverString)
{
    auto b = backendFor(backend);
    if (!b)
        return 0;
    return openResult(b->connectByServer(uid, serverString), handle, uid);
}

// A null UID is ignored, and the result is always 0.
int WZ_P2P_SessionOpenBreak(int backend, const char *uid)
{
    auto b = backendFor(backend);
    if (b && uid)
        b->connectBreak(uid);
    return 0;
}

int WZ_P2P_SessionClose(int backend, int handle)
{
    auto b = backendFor(backend);
    if (!b)
        return 0;
    // Only this session ends: a stack-wide connect break here would also
    // fail the connects other cameras have in progress.
    int r = b->forceClose(handle);
    // A reader still running keeps its own copy of the dropped flag until it returns.
    dropAbortFlags(backend, &handle);
    WZ_LOG(Wz_LogE2, "session closed", handle, r, 0, kLogType, 0);
    return 0;
}

int WZ_P2P_SessionStatus(int backend, int handle, int *mode)
{
    auto b = backendFor(backend);
    if (!b)
        return 0;
    // The mode is read into a local, so *mode changes only on success.
    int m = 0;
    int r = b->sessionMode(handle, &m);
    if (r < 0) {
        WZ_LOG(Wz_LogE2, "session check failed", handle, r, 0, kLogType, kErrorLevel);
        return r;
    }
    if (mode)
        *mode = m;
    return 0;
}

int WZ_P2P_Cmd_Request(int backend, int handle, int channel, uint32_t cmd, const uint8_t *payload, int length)
{
    return sendCommand(backend, handle, channel, cmd, payload, length, false, 0, 0);
}

// Extension fields on, with this CRC and a key stamp of 0; a back-end that does not send extension
// fields drops both.
int WZ_P2P_Cmd_RequestExt(int backend, int handle, int channel, uint32_t cmd, const uint8_t *payload, int length,
                          uint32_t crc)
{
    return sendCommand(backend, handle, channel, cmd, payload, length, true, crc, 0);
}

int WZ_P2P_Cmd_RequestNewExt(int backend, int handle, int channel, uint32_t cmd, const uint8_t *payload,
                             int length, uint32_t crc, uint32_t keyStamp)
{
    return sendCommand(backend, handle, channel, cmd, payload, length, true, crc, keyStamp);
}

int WZ_P2P_Cmd_ReadResponse(int backend, int handle, int channel, uint32_t *cmd, uint8_t *buffer, int *extFlag,
                            uint16_t *crc, int bufferLength, int timeoutMs)
{
    auto b = backendFor(backend);
    if (!b)
        return 0;
    // Responses may come on the command, talk or second response channel; any other channel is
    // refused before the back-end is touched.
    if (channel != P2P_CHANNEL_COMMAND && channel != P2P_CHANNEL_TALK && channel != P2P_CHANNEL_RESPONSE2)
        return P2P_ERR_BAD_CHANNEL;

    uint32_t readable = 0;
    int r = checkReadable(*b, handle, channel, &readable);
    if (r < 0)
        return r;
    // Unlike the frame reads, an empty channel is reported as an error code, not as 0.
    if (readable == 0)
        return P2P_ERR_NOTHING_TO_READ;

    uint8_t raw[P2P_COMMAND_HEADER_SIZE];
    // This read has no abort flag, so WZ_P2P_StopRead does not end it.
    r = readPieces(*b, handle, channel, raw, P2P_COMMAND_HEADER_SIZE, timeoutMs, kCallersPieces, nullptr);
    if (r != 0) {
        WZ_LOG(Wz_LogE3, "response header read failed", handle, channel, r, 0, kLogType, kErrorLevel);
        return r;
    }
    CommandHeader h;
    CommandHeader_Read(&h, raw, sizeof raw);
    // cmd and extFlag are reported before any check, so a refused response still names its
    // command; crc is written only when the extension flag is valid.
    if (cmd)
        *cmd = h.u32Cmd;
    if (extFlag)
        *extFlag = h.u8ExtFlag;
    if (h.u8ExtFlag == P2P_EXT_FLAG_VALID && crc)
        *crc = h.u16Crc;

    // The length is checked before the payload is read, so the local array of
    // P2P_MAX_COMMAND_PAYLOAD bytes cannot be overrun from the channel.
    if (h.u32DataLen > uint32_t(P2P_MAX_COMMAND_PAYLOAD)) {
        WZ_LOG(Wz_LogE2, "response length out of range", int(h.u32Cmd), int(h.u32DataLen), 0, kLogType,
               kErrorLevel);
        clearBuffer(buffer, bufferLength);
        return P2P_ERR_BAD_RESPONSE;
    }
    if (h.u32Magic != P2P_COMMAND_MAGIC) {
        WZ_LOG(Wz_LogE2, "response magic", int(h.u32Cmd), int(h.u32Magic), 1, kLogType, kErrorLevel);
        clearBuffer(buffer, bufferLength);
        return P2P_ERR_BAD_MAGIC;
    }

    // The payload is read into this local array whatever the caller's buffer size, so it always
    // leaves the channel whole.
    std::array<uint8_t, P2P_MAX_COMMAND_PAYLOAD> payload;
    const int length = int(h.u32DataLen);
    r = readPieces(*b, handle, channel, payload.data(), length, timeoutMs, kCallersPieces, nullptr);
    if (r != 0) {
        WZ_LOG(Wz_LogE3, "response payload read failed", handle, channel, r, 0, kLogType, kErrorLevel);
        return r;
    }
    // The result code is examined only after the payload has been consumed.
    if (h.s32Result == P2P_RESULT_REFUSED) {
        clearBuffer(buffer, bufferLength);
        return P2P_ERR_REFUSED;
    }
    if (h.s32Result < 0) {
        WZ_LOG(Wz_LogE2, "response failed", int(h.u32Cmd), h.s32Result, 0, kLogType, kErrorLevel);
        clearBuffer(buffer, bufferLength);
        return P2P_ERR_BAD_RESPONSE;
    }
    // The payload has left the channel, so the next response still starts on
    // its header; a payload the caller cannot hold is refused, never copied
    // past the buffer.
    if (length > 0 && (!buffer || length > bufferLength)) {
        WZ_LOG(Wz_LogE3, "response larger than the buffer", int(h.u32Cmd), length, bufferLength, 0, kLogType,
               kErrorLevel);
        clearBuffer(buffer, bufferLength);
        return P2P_ERR_BAD_RESPONSE;
    }
    // A zero-length response leaves the buffer as it was and returns 0.
    if (length > 0)
        std::memcpy(buffer, payload.data(), size_t(length));
    return length;
}

// Example: emptyReads 3 with reads returning 500, 0, 0, 200 and 0 bytes ends after the fifth read.
// Empty reads need not be consecutive, and each non-empty read is logged and thrown away.
int WZ_P2P_StartChannel(int backend, int handle, int channel, int emptyReads)
{
    auto b = backendFor(backend);
    if (!b || emptyReads <= 0)
        return 0;
    // With the per-pass check, a failed check ends the drain with its code. With
    // readFailureEndsDrain, a failed read ends the drain with 0; otherwise a failed read with no
    // bytes counts as one empty read.
    const P2PDrainRule rule = b->drainRule();
    std::vector<uint8_t> buf(kDrainBuffer);
    int left = emptyReads;
    while (left > 0) {
        if (rule.checkBufferEachPass) {
            int c = b->checkBuffer(handle, channel, nullptr, nullptr);
            if (c < 0) {
                WZ_LOG(Wz_LogE3, "drain buffer check failed", handle, channel, c, 0, kLogType, kErrorLevel);
                return c;
            }
        }
        int count = kDrainBuffer;
        int r = b->read(handle, channel, buf.data(), &count, kDrainTimeoutMs);
        // A negative count counts as a failed read even when the code is 0 or the time-out.
        const bool failed = (r != 0 && r != kTimeout) || count < 0;
        if (failed && rule.readFailureEndsDrain)
            break;
        if (count <= 0)
            --left;
        else
            WZ_LOG(Wz_LogE2, "drained", channel, count, 0, kLogType, 0);
    }
    return 0;
}

// Returns 0 once everything has been handed to the back-end, or the first failure.
int WZ_P2P_WriteFrame(int backend, int handle, int channel, const uint8_t *data, int length)
{
    auto b = backendFor(backend);
    if (!b)
        return 0;
    if (length < 0 || (length > 0 && !data))
        return P2P_ERR_PARAM;
    uint32_t waiting = 0;
    // Asks only for the bytes still waiting to be sent.
    int r = b->checkBuffer(handle, channel, &waiting, nullptr);
    if (r < 0) {
        WZ_LOG(Wz_LogE3, "buffer check failed", handle, channel, r, 0, kLogType, kErrorLevel);
        return r;
    }
    // Computed in 64 bits so a large waiting count cannot wrap. Example: 100000 bytes waiting
    // leaves room for 31072, so a 40000-byte frame is refused before any byte is written.
    if (int64_t(kTalkSendRoom) - int64_t(waiting) < int64_t(length)) {
        WZ_LOG(Wz_LogE3, "no room for the frame", handle, int(waiting), length, 0, kLogType, kErrorLevel);
        return P2P_ERR_PARAM;
    }
    // Example: 70000 bytes go out as 32768, 32768 and 4464; a failed piece returns at once, with
    // the earlier pieces already written.
    for (int off = 0; off < length; off += kWritePiece) {
        int piece = length - off < kWritePiece ? length - off : kWritePiece;
        int w = b->write(handle, channel, data + off, piece);
        if (w < 0) {
            WZ_LOG(Wz_LogE3, "frame write failed", handle, channel, w, 0, kLogType, kErrorLevel);
            return w;
        }
    }
    return 0;
}

int WZ_P2P_ReadFrame(int backend, int handle, int channel, uint8_t *buffer, int bufferSize, int timeoutMs)
{
    return readBlock(backend, handle, channel, buffer, bufferSize, timeoutMs, P2P_FRAME_HEADER_SIZE,
                     BlockKind::Frame);
}

int WZ_P2P_ReadFrame_New(int backend, int handle, int channel, uint8_t *buffer, int bufferSize, int timeoutMs)
{
    return readBlock(backend, handle, channel, buffer, bufferSize, timeoutMs, P2P_FRAME_HEADER_NEW_SIZE,
                     BlockKind::Frame);
}

int WZ_P2P_ReadDownLoad(int backend, int handle, int channel, uint8_t *buffer, int bufferSize, int timeoutMs)
{
    return readBlock(backend, handle, channel, buffer, bufferSize, timeoutMs, P2P_DOWNLOAD_HEADER_SIZE,
                     BlockKind::Download);
}

// Returns 0 when no back-end is installed, otherwise whatever the back-end's waitReadable returns;
// the default one returns 0 after sleeping at most 15 ms.
int WZ_P2P_WaitFrame(int backend, int handle, int channel, int timeoutMs, int headerSize)
{
    auto b = backendFor(backend);
    if (!b)
        return 0;
    const AbortFlag abort = abortFlag(backend, handle);
    // A payload frame is whole with its payload; a marker or a frame of an
    // unknown type is the header alone (the read then reports it).
    const P2PBlockShape frame{headerSize, [headerSize](const uint8_t *header) {
                                  FrameHeader h;
                                  FrameHeader_Read(&h, header, size_t(headerSize));
                                  if (P2P_IsMarkerFrame(h.u32FrameFlag) || !P2P_IsPayloadFrame(h.u32FrameFlag))
                                      return int64_t(headerSize);
                                  return int64_t(headerSize) + h.u32FrameLen;
                              }};
    // Only the two frame header sizes get a shape; any other headerSize waits for readable bytes
    // of any amount.
    const bool framed = headerSize == P2P_FRAME_HEADER_SIZE || headerSize == P2P_FRAME_HEADER_NEW_SIZE;
    return b->waitReadable(handle, channel, timeoutMs, abort.get(), framed ? &frame : nullptr);
}

void WZ_P2P_StopRead(int backend, int handle)
{
    if (backend != P2P_BACKEND_PPCS && backend != P2P_BACKEND_OWN)
        return;
    // Creates the flag if none exists yet; a negative handle has no flag, and the call then does
    // nothing.
    const AbortFlag abort = abortFlag(backend, handle);
    if (!abort)
        return;
    // The reader sees the flag at its next check between pieces, and wakeReaders ends a wait at
    // once where the back-end supports it.
    abort->store(1, std::memory_order_relaxed);
    // A reader waiting for the next frame stops waiting too.
    if (auto b = backendFor(backend))
        b->wakeReaders(handle);
}

// Does nothing for any back-end number.
int WZ_P2P_SessionSetValue(int, int, uint32_t) { return 0; }
