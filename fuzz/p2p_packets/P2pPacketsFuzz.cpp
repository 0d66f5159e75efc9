// Arbitrary datagrams into every packet parser of the stack, the receive
// queue and the acknowledgement set; the same bytes as a ServerString and as
// a device ID. The input is read twice: as one datagram, and as a run of
// datagrams each preceded by a 16-bit big-endian length.
#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz/support/QuietOutput.h"
#include "p2pstack/AckSets.h"
#include "p2pstack/Packets.h"
#include "p2pstack/PktQueue.h"
#include "p2pstack/ServerString.h"

namespace {

// A server string whose host does not resolve is reported on standard output.
const fuzzsupport::QuietOutput quiet;

// Dotted addresses only: a fuzz run never asks a name server.
int offlineResolve(const char *host, std::vector<sockaddr_storage> *answers)
{
    sockaddr_storage ss{};
    auto *v4 = reinterpret_cast<sockaddr_in *>(&ss);
    v4->sin_family = AF_INET;
    if (inet_pton(AF_INET, host, &v4->sin_addr) != 1)
        return -2;
    answers->push_back(ss);
    return 0;
}

void parseAll(const uint8_t *d, size_t n, PktQueue *recv, PktAck *acks)
{
    Pkt_Check(d, n);
    PktHeader h;
    PktHeader_Parse(d, n, &h);
    sockaddr_in a;
    int code;
    UidRecord uid;
    for (PktType t : {PktType::Hello, PktType::Alive, PktType::Close})
        Pkt_Parse_Empty(d, n, t);
    Pkt_Parse_HelloAck(d, n, &a);
    Pkt_Parse_PunchTo(d, n, &a);
    Pkt_Parse_SDevLgnAnswer(d, n, &a);
    RlyToBody rlyTo;
    Pkt_Parse_RlyTo(d, n, &rlyTo);
    DevLgnBody devLgn;
    Pkt_Parse_DevLgn(d, n, &devLgn);
    for (PktType t : {PktType::DevLgnAck, PktType::P2pReqAck, PktType::RlyReqAck})
        Pkt_Parse_ResultAck(d, n, t, &code);
    UidAddrBody p2pReq;
    Pkt_Parse_P2PReq(d, n, &p2pReq);
    LanSearchExtAckBody ext;
    if (Pkt_Parse_LanSearchExtAck(d, n, &ext) == 0 && std::strlen(ext.nodeName) > NODE_NAME_SIZE)
        __builtin_trap();
    for (PktType t : {PktType::PunchPkt, PktType::P2pRdy, PktType::ListReq, PktType::RlyRdy, PktType::SDevLgn})
        if (Pkt_Parse_Uid(d, n, t, &uid) == 0)
            UidRecord_ToString(uid);
    ListReqAckBody list;
    if (Pkt_Parse_ListReqAck(d, n, &list) == 0 && list.count > uint32_t(LIST_REQ_ACK_MAX_RELAYS))
        __builtin_trap();
    RlyPortAckBody portAck;
    Pkt_Parse_RlyPortAck(d, n, &portAck);
    RlyReqBody rlyReq;
    Pkt_Parse_RlyReq(d, n, &rlyReq);
    HelloToBody helloTo;
    Pkt_Parse_HelloTo(d, n, &helloTo);
    HelloToAckBody helloToAck;
    Pkt_Parse_HelloToAck(d, n, &helloToAck);
    Pkt_Parse_SdevRun(d, n);

    DrwBody drw;
    if (Pkt_Parse_Drw(d, n, &drw) == 0) {
        PktNode *node = PktNode_New();
        std::memcpy(node->data, d, n);
        node->length = uint16_t(n);
        if (PktQueue_pktPush(recv, node) < 0)
            PktNode_Free(node);
    }
    DrwAckBody ack;
    if (Pkt_Parse_DrwAck(d, n, &ack) == 0) {
        uint16_t sum = 0;
        for (size_t i = 0; i < ack.count; ++i)
            sum = uint16_t(sum + ack.seq(i));
        (void)sum;
        PktAck_ackSet(acks, d + 4, n - 4, 0, 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    PktQueue *recv = PktQueue_New(64, PKT_PAYLOAD_SIZE);
    PktAck *acks = PktAck_New(128);

    parseAll(data, size, recv, acks);
    for (size_t i = 0; i + 2 <= size;) {
        size_t len = size_t(data[i] << 8 | data[i + 1]);
        i += 2;
        if (len > size - i)
            len = size - i;
        // An exactly sized copy, so a read past the datagram shows.
        std::vector<uint8_t> dgram(data + i, data + i + len);
        parseAll(dgram.data(), dgram.size(), recv, acks);
        i += len;
    }

    uint8_t buf[512];
    while (PktQueue_dataRead(recv, buf, int(sizeof buf)) > 0) {
    }
    PktAckRecord records[128];
    PktAck_takeAll(acks, records, 128);
    PktQueue_Free(recv);
    PktAck_Free(acks);

    std::string text(reinterpret_cast<const char *>(data), size);
    sockaddr_in servers[SERVER_MAX];
    UidCheckTable table;
    WZ_ParseServerString(text.c_str(), servers, &table, offlineResolve);
    char out[25];
    WZ_CheckUid(text.c_str(), out, sizeof out, table);
    return 0;
}
