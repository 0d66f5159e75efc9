// camsim: a P2P server and relay, an optional UID-list server and simulated
// cameras, on loopback addresses only, until interrupted.
#include <arpa/inet.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/camsim/SimCamera.h"
#include "tools/camsim/DirectoryServer.h"
#include "tools/camsim/P2PServer.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int) { g_stop = 1; }

void usage()
{
    std::fprintf(stderr,
                 "usage: camsim [--host 127.x.y.z] [--no-relay] [--directory] [--directory-list TEXT]\n"
                 "              [--user NAME] [--video WxH@FPS] --camera UID,PASSWORD[,h264|h265[,VIDEO_FILE[,own|ppcs]]] ...\n"
                 "--video sets the picture size and frame rate of the cameras after it (320x240@10).\n"
                 "The last camera field names the transport its clients use (own by default):\n"
                 "it sets the audio frame size, 800 bytes on our own stack, 160 on the PPCS kit.\n"
                 "Serves on loopback addresses only; runs until interrupted.\n");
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
    for (std::string p; std::getline(in, p, ',');)
        parts.push_back(p);
    if (parts.size() < 2 || parts.size() > 5 || parts[0].empty())
        return false;
    c->uid = parts[0];
    c->password = parts[1];
    if (parts.size() > 2) {
        if (parts[2] != "h264" && parts[2] != "h265")
            return false;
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

// WxH@FPS: the picture size the cameras announce and the rate they send at.
bool parseVideo(const std::string &spec, camsim::CameraConfig *v)
{
    int w = 0, h = 0, fps = 0;
    char tail = 0;
    if (std::sscanf(spec.c_str(), "%dx%d@%d%c", &w, &h, &fps, &tail) != 3 || w <= 0 || h <= 0 || w > 4999 ||
        h > 4999 || fps <= 0 || fps > 60)
        return false;
    v->width = w;
    v->height = h;
    v->fps = fps;
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    std::string host, user = "admin", directoryList;
    bool relay = true, directory = false;
    std::vector<camsim::CameraConfig> cameras;
    camsim::CameraConfig video;  // size and rate of the cameras that follow
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--host" && hasValue) {
            host = argv[++i];
        } else if (a == "--no-relay") {
            relay = false;
        } else if (a == "--directory") {
            directory = true;
        } else if (a == "--directory-list" && hasValue) {
            directory = true;
            directoryList = argv[++i];
        } else if (a == "--user" && hasValue) {
            user = argv[++i];
        } else if (a == "--video" && hasValue) {
            if (!parseVideo(argv[++i], &video)) {
                std::fprintf(stderr, "camsim: bad video \"%s\" (WxH@FPS)\n", argv[i]);
                return 2;
            }
        } else if (a == "--camera" && hasValue) {
            camsim::CameraConfig c = video;
            if (!parseCamera(argv[++i], &c)) {
                std::fprintf(stderr, "camsim: bad camera \"%s\"\n", argv[i]);
                return 2;
            }
            cameras.push_back(c);
        } else {
            usage();
            return 2;
        }
    }
    if (!host.empty() && !isLoopback(host)) {
        std::fprintf(stderr, "camsim: %s is not a loopback address; camsim serves on 127.0.0.0/8 only\n",
                     host.c_str());
        return 2;
    }

    camsim::P2PServer server;
    if (server.start(host) != 0) {
        std::fprintf(stderr, "camsim: cannot bind the P2P server\n");
        return 1;
    }
    std::printf("P2P server   %s:%u\n", server.host().c_str(), unsigned(server.port()));
    camsim::P2PRelay relayService;
    if (relay) {
        if (relayService.start() != 0) {
            std::fprintf(stderr, "camsim: cannot bind the relay\n");
            return 1;
        }
        server.addRelay(relayService.addr());
        std::printf("relay        %s:%u\n", relayService.host().c_str(), unsigned(relayService.port()));
    }
    std::printf("server string %s\n", server.serverString().c_str());

    camsim::DirectoryServer dir;
    if (directory) {
        dir.setList(directoryList);
        if (dir.start() < 0) {
            std::fprintf(stderr, "camsim: cannot start the UID-list server\n");
            return 1;
        }
        std::printf("UID list     127.0.0.1:%d (tcp)\n", dir.port());
    }

    std::vector<std::unique_ptr<camsim::SimCamera>> running;
    for (camsim::CameraConfig c : cameras) {
        c.user = user;
        c.serverString = server.serverString();
        auto cam = std::make_unique<camsim::SimCamera>(c);
        if (cam->start() != 0) {
            std::fprintf(stderr, "camsim: camera %s did not start (video file \"%s\")\n", c.uid.c_str(),
                         c.videoFile.c_str());
            return 1;
        }
        // The password is the caller's own; it is not echoed back.
        std::printf("camera       %s user %s %s %s\n", c.uid.c_str(), c.user.c_str(),
                    c.videoType == 5 ? "h265" : "h264", c.videoFile.empty() ? "(no video)" : c.videoFile.c_str());
        running.push_back(std::move(cam));
    }
    std::fflush(stdout);

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!g_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (auto &cam : running)
        cam->stop();
    dir.stop();
    relayService.stop();
    server.stop();
    return 0;
}
