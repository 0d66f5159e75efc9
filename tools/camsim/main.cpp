// camsim: a P2P server and relay, an optional UID-list server and simulated
// cameras, on loopback addresses only (the cameras on the server's own
// address), until interrupted. With --lan, inside a private network
// namespace, the cameras also answer LAN searches.
#include <arpa/inet.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "p2pstack/Packets.h"
#include "p2pstack/Utils.h"
#include "tools/camsim/DirectoryServer.h"
#include "tools/camsim/LanDevice.h"
#include "tools/camsim/P2PServer.h"
#include "tools/camsim/SdCardStore.h"
#include "tools/camsim/SimCamera.h"

namespace {

// Set by the signal handler and polled by main's wait loop.
volatile std::sig_atomic_t g_stop = 0;

// The client's built-in UID-list server port.
constexpr int kDirectoryPort = 33001;

void onSignal(int) { g_stop = 1; }

// Defaults to stderr for errors; --help prints it to stdout and exits 0, and every parse error
// exits 2.
void usage(std::FILE *to = stderr)
{
    std::fprintf(to,
                 "usage: camsim [--host 127.x.y.z] [--no-relay] [--directory] [--directory-list TEXT]\n"
                 "              [--user NAME] [--lan [--no-dns]] [--size WxH] [--fps N] [--road lan|p2p|relay]\n"
                 "              [--download-cut BYTES] [--print-sends] [--relay-front 127.x.y.z]\n"
                 "              --camera UID,PASSWORD[,h264|h265[,VIDEO_FILE[,own|ppcs]]] ...\n"
                 "The last camera field names the transport its clients use (own by default):\n"
                 "it sets the audio frame size, 800 bytes on our own stack, 160 on the PPCS kit.\n"
                 "A relative VIDEO_FILE is looked up in the current folder, then in the repository.\n"
                 "A camera announces and streams its video file's own picture size and frame\n"
                 "rate, read from the file's first SPS; --size and --fps override them for every\n"
                 "camera. Its SD card holds recordings of its video, 10 s or longer, dated today\n"
                 "and the day before. --road makes the server offer clients that one road only.\n"
                 "--print-sends: a line \"sent UID N MICROSECONDS\" for every video frame a camera\n"
                 "sends (N counts from the live start, the time is the monotonic clock's).\n"
                 "Serves on loopback addresses only; the cameras bind the P2P server's address.\n"
                 "--user NAME: the user name every camera's login takes (admin by default); a\n"
                 "login with any other user name is refused.\n"
                 "--lan: the cameras bind every address and answer LAN searches (the client's\n"
                 "one-key add and the stack's LAN road) and the LAN set-up commands, printing\n"
                 "each set-up they apply; only inside a private network namespace\n"
                 "(../shared/tools/netns-run). --no-dns: their search replies carry no DNS\n"
                 "servers (no Fdns, no Sdns), as cameras without DNS answer.\n"
                 "--relay-front HOST: the server gives clients the relay at this loopback host,\n"
                 "on the relay's own port, where a proxy of the caller's forwards to the relay\n"
                 "(the cameras still go to the relay itself).\n"
                 "--download-cut BYTES: every download of a card recording stops after that\n"
                 "many bytes and the camera sends nothing more (a stalled download).\n"
                 "Runs until interrupted.\n");
}

bool isLoopback(const std::string &host)
{
    in_addr a{};
    return inet_pton(AF_INET, host.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

// UID,PASSWORD[,codec[,file[,transport]]]
bool parseCamera(const std::string &spec, camsim::CameraConfig *c)
{
    std::vector<std::string> parts;
    std::stringstream in(spec);
    // A trailing comma adds no empty part, since getline stops at the end of the stream. Example:
    // "cam1,pw,h265,clip.h265,ppcs" yields 5 parts, video type 5 and 160-byte audio frames.
    for (std::string p; std::getline(in, p, ',');)
        parts.push_back(p);
    // The UID must be non-empty, while the password may be empty.
    if (parts.size() < 2 || parts.size() > 5 || parts[0].empty())
        return false;
    c->uid = parts[0];
    c->password = parts[1];
    if (parts.size() > 2) {
        if (parts[2] != "h264" && parts[2] != "h265")
            return false;
        // When the codec field is absent, CameraConfig's own default video type stays.
        c->videoType = parts[2] == "h265" ? 5 : 4;
    }
    if (parts.size() > 3)
        c->videoFile = parts[3];
    if (parts.size() > 4) {
        if (parts[4] != "own" && parts[4] != "ppcs")
            return false;
        c->audioFrameBytes = parts[4] == "ppcs" ? 160 : 800;
    }
    return true;
}

// A camera's video file: as given when it exists from the current folder (or
// is absolute), else the same path under the repository. "" when neither.
std::string resolveVideoFile(const std::string &path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // The error_code overloads turn an unreadable path into "not found" instead of an exception.
    if (fs::exists(path, ec))
        return path;
    // An absolute path is not retried under the repository.
    if (fs::path(path).is_relative()) {
        const fs::path inRepo = fs::path(CAMSIM_SOURCE_DIR) / path;
        if (fs::exists(inRepo, ec))
            return inRepo.string();
    }
    return {};
}

// Whether this process runs in a network namespace other than the host's:
// 1 yes, 0 no, -1 cannot tell (the host's is not readable here).
int inPrivateNetworkNamespace()
{
    char own[128] = {}, host[128] = {};
    // readlink does not add a terminator; the zeroed buffers and the size - 1 limit keep both
    // strings terminated for strcmp.
    ssize_t a = readlink("/proc/self/ns/net", own, sizeof own - 1);
    ssize_t b = readlink("/proc/1/ns/net", host, sizeof host - 1);
    if (a <= 0 || b <= 0)
        return -1;
    // Only a definite 0 makes main refuse --lan; with -1 it goes ahead.
    return std::strcmp(own, host) != 0 ? 1 : 0;
}

std::string ipText(const sockaddr_in &a)
{
    char t[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, t, sizeof t);
    return t;
}

}  // namespace

// Parses and checks every option first, then starts the server, the relay, the UID-list server and
// the cameras in that order, waits for a signal, and stops them from the last started to the
// first.
int main(int argc, char **argv)
{
    // Ctrl-C ends camsim cleanly from the start, also while it sets up.
    std::signal(SIGINT, onSignal);
    // Installed before parsing, so an interrupt during set-up makes the wait loop end at once.
    std::signal(SIGTERM, onSignal);

    std::string host, user = "admin", directoryList, road, relayFront;
    bool relay = true, directory = false, lan = false, lanDns = true, printSends = false;
    int width = 0, height = 0, fps = 0;
    size_t downloadCut = 0;
    std::vector<camsim::CameraConfig> cameras;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that takes a value but ends the command line falls through to usage and exit
        // 2.
        const bool hasValue = i + 1 < argc;
        if (a == "--host" && hasValue) {
            host = argv[++i];
        } else if (a == "--relay-front" && hasValue) {
            relayFront = argv[++i];
        } else if (a == "--no-relay") {
            relay = false;
        } else if (a == "--directory") {
            directory = true;
        } else if (a == "--directory-list" && hasValue) {
            // --directory-list implies --directory.
            directory = true;
            directoryList = argv[++i];
        } else if (a == "--lan") {
            lan = true;
        } else if (a == "--no-dns") {
            lanDns = false;
        } else if (a == "--print-sends") {
            printSends = true;
        } else if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--user" && hasValue) {
            user = argv[++i];
        } else if (a == "--size" && hasValue) {
            // Reads "WxH", for example "1280x720"; both numbers must be positive.
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
                std::fprintf(stderr, "camsim: bad size \"%s\"\n", argv[i]);
                return 2;
            }
        } else if (a == "--fps" && hasValue) {
            // atoi gives 0 for non-numeric text, so that is refused with the 1 to 120 range check.
            fps = std::atoi(argv[++i]);
            if (fps <= 0 || fps > 120) {
                std::fprintf(stderr, "camsim: bad frame rate \"%s\"\n", argv[i]);
                return 2;
            }
        } else if (a == "--download-cut" && hasValue) {
            // strtoul gives 0 for non-numeric text, so it is refused together with an explicit 0.
            downloadCut = std::strtoul(argv[++i], nullptr, 10);
            if (downloadCut == 0) {
                std::fprintf(stderr, "camsim: bad download cut \"%s\"\n", argv[i]);
                return 2;
            }
        } else if (a == "--road" && hasValue) {
            road = argv[++i];
            if (road != "lan" && road != "p2p" && road != "relay") {
                usage();
                return 2;
            }
        } else if (a == "--camera" && hasValue) {
            camsim::CameraConfig c;
            if (!parseCamera(argv[++i], &c)) {
                std::fprintf(stderr, "camsim: bad camera \"%s\"\n", argv[i]);
                return 2;
            }
            if (!c.videoFile.empty()) {
                const std::string found = resolveVideoFile(c.videoFile);
                if (found.empty()) {
                    std::fprintf(stderr,
                                 "camsim: video file \"%s\" not found, neither from the current folder nor in "
                                 "the repository (%s)\n",
                                 c.videoFile.c_str(), CAMSIM_SOURCE_DIR);
                    return 2;
                }
                // The resolved path replaces the given one, so the camera opens it and the
                // printout shows it.
                c.videoFile = found;
            }
            cameras.push_back(c);
        } else {
            usage();
            return 2;
        }
    }
    // An empty host is allowed; the server then picks a free 127.x.y.z address, as its error
    // message says.
    if (!host.empty() && !isLoopback(host)) {
        std::fprintf(stderr, "camsim: %s is not a loopback address; camsim serves on 127.0.0.0/8 only\n",
                     host.c_str());
        return 2;
    }

    // The relay front is only given out with the relay running.
    if (!relayFront.empty() && (!isLoopback(relayFront) || !relay)) {
        std::fprintf(stderr, "camsim: --relay-front takes a loopback address and the relay (no --no-relay)\n");
        return 2;
    }

    if (lan && inPrivateNetworkNamespace() == 0) {
        std::fprintf(stderr, "camsim: --lan makes the cameras answer on this host's own network; run it inside a "
                             "private network namespace: ../shared/tools/netns-run build/tools/camsim/camsim --lan ...\n");
        return 2;
    }

    camsim::P2PServer server;
    if (server.start(host) != 0) {
        // errno is saved at once, before the fprintf arguments make other calls.
        const int e = errno;
        std::fprintf(stderr, "camsim: cannot bind the P2P server on %s:%d: %s%s\n",
                     host.empty() ? "a free 127.x.y.z address" : host.c_str(), int(P2P_SERVER_PORT),
                     std::strerror(e), e == EADDRINUSE ? " (is another camsim running?)" : "");
        return 1;
    }
    // With no --road, no road is forced.
    if (road == "lan")
        server.forceRoad(camsim::P2PRoad::Lan);
    else if (road == "p2p")
        server.forceRoad(camsim::P2PRoad::P2P);
    else if (road == "relay")
        server.forceRoad(camsim::P2PRoad::Relay);
    std::printf("P2P server   %s:%u\n", server.host().c_str(), unsigned(server.port()));
    camsim::P2PRelay relayService;
    if (relay) {
        if (relayService.start() != 0) {
            std::fprintf(stderr, "camsim: cannot bind the relay on a free 127.x.y.z address: %s\n",
                         std::strerror(errno));
            return 1;
        }
        server.addRelay(relayService.addr());
        std::printf("relay        %s:%u\n", relayService.host().c_str(), unsigned(relayService.port()));
        if (!relayFront.empty()) {
            server.setRelayFront(relayFront);
            std::printf("relay front  %s:%u\n", relayFront.c_str(), unsigned(relayService.port()));
        }
    }
    std::printf("server string %s\n", server.serverString().c_str());

    camsim::DirectoryServer dir;
    if (directory) {
        // The list is set before the server starts answering.
        dir.setList(directoryList);
        // The client's built-in UID-list server.
        if (dir.start(kDirectoryPort) < 0) {
            const int e = errno;
            std::fprintf(stderr, "camsim: cannot bind the UID-list server on 127.0.0.1:%d: %s%s\n", kDirectoryPort,
                         std::strerror(e), e == EADDRINUSE ? " (is another camsim running?)" : "");
            return 1;
        }
        std::printf("UID list     127.0.0.1:%d (tcp)\n", dir.port());
    }

    // With --lan the cameras are found on the LAN at this host's LAN address.
    sockaddr_in lanAddr{};
    // lanAddr stays zeroed without --lan.
    if (lan)
        GetLanIP(&lanAddr);
    std::vector<std::unique_ptr<camsim::SimCamera>> running;
    std::vector<std::unique_ptr<camsim::LanDevice>> lanDevices;
    // Each config is copied, so the overrides below leave the parsed list untouched.
    for (camsim::CameraConfig c : cameras) {
        c.user = user;
        c.serverString = server.serverString();
        // --size sets width and height together; otherwise the camera keeps its own.
        if (width > 0) {
            c.width = width;
            c.height = height;
        }
        if (fps > 0)
            c.fps = fps;
        c.printSends = printSends;
        // Loopback only, unless asked for the LAN: never on the host's own interfaces.
        c.bindHost = lan ? std::string() : server.host();
        auto cam = std::make_unique<camsim::SimCamera>(c);
        if (cam->start() != 0) {
            std::fprintf(stderr, "camsim: camera %s did not start (video file \"%s\")\n", c.uid.c_str(),
                         c.videoFile.c_str());
            return 1;
        }
        if (downloadCut > 0) {
            // Built only with --download-cut: a copy of the camera's default card, with the cut
            // set, installed under its UID.
            auto card = std::make_shared<camsim::SdCardStore>(*camsim::SdCardStore::makeDefault(*cam));
            card->downloadCutAt = downloadCut;
            camsim::SdCardStore::install(c.uid, card);
        }
        // The password is the caller's own; it is not echoed back.
        std::printf("camera       %s user %s %s %s\n", c.uid.c_str(), c.user.c_str(),
                    c.videoType == 5 ? "h265" : "h264", c.videoFile.empty() ? "(no video)" : c.videoFile.c_str());
        running.push_back(std::move(cam));
        if (lan) {
            camsim::LanDevice::Info info;
            info.uid = c.uid;
            info.deviceId.clear();
            // The device ID is the UID without dashes: "AB-12-CD" gives "AB12CD".
            for (char ch : c.uid)
                if (ch != '-')
                    info.deviceId += ch;
            info.ip = ipText(lanAddr);
            // The LAN set-up commands ask for the camera's own login.
            info.user = c.user;
            info.password = c.password;
            // One MAC per camera, in the locally administered range.
            char mac[18];
            // Uses the camera count after push_back, so the first camera gets 02:00:00:00:00:01
            // and the 256th gets 02:00:00:00:01:00; the 02 first octet is a locally administered
            // address.
            std::snprintf(mac, sizeof mac, "02:00:00:00:%02x:%02x", unsigned(running.size() >> 8) & 0xFF,
                          unsigned(running.size()) & 0xFF);
            info.mac = mac;
            info.hasDns = lanDns;
            info.logSetup = true;
            auto device = std::make_unique<camsim::LanDevice>(info);
            // A camera that cannot answer LAN searches ends camsim with exit 1.
            if (!device->start()) {
                std::fprintf(stderr, "camsim: camera %s cannot answer LAN searches (ports 12222 and 12109)\n",
                             c.uid.c_str());
                return 1;
            }
            lanDevices.push_back(std::move(device));
        }
    }
    if (cameras.empty()) {
        std::printf("cameras      none: the P2P server runs alone; add one with --camera UID,PASSWORD[,h264|h265[,FILE]]\n");
    } else if (lan) {
        std::printf("LAN          the cameras answer LAN searches as %s\n", ipText(lanAddr).c_str());
    } else {
        std::printf("bound to     %s only (loopback; --lan inside a network namespace for LAN searches)\n",
                    server.host().c_str());
    }
    // Flushed so a caller reading stdout through a pipe sees the addresses before the long wait.
    std::fflush(stdout);

    // The flag is checked every 200 ms, so shutdown starts within about that time of a signal.
    while (!g_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Stops things in reverse start order: LAN responders, cameras, UID-list server, relay, then
    // the P2P server.
    for (auto &device : lanDevices)
        device->stop();
    for (auto &cam : running)
        cam->stop();
    dir.stop();
    relayService.stop();
    server.stop();
    return 0;
}
