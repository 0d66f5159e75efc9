// The camsim program as a user starts it: what it prints, where its sockets
// are bound (seen with ss: loopback only unless --lan was asked for), its
// errors (a video file that is nowhere, a second instance on the same
// address), and that a client reaches its loopback-bound camera through its
// server while a --lan camera also answers LAN searches.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <signal.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QStringList>

#include <chrono>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "WzP2PSDK/tools/callbackSearch.h"
#include "p2pstack/LanRoles.h"
#include "p2pstack/P2PApi.h"
#include "p2pstack/Stack.h"
#include "p2pstack/Utils.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr const char *kUid = "WZPA-000042-CAMSIM";
constexpr const char *kVideo = "tests/fixtures/video/h264_main.h264";

// A running camsim with its output gathered. Started with fork and exec, not
// QProcess: Qt starts children with vfork semantics (the child runs in this
// process's memory until its exec), which leaves ThreadSanitizer blind to
// this thread's locks afterwards, and this test runs a stack here too.
class Camsim {
public:
    explicit Camsim(const QStringList &args, const QString &folder = QString())
    {
        std::vector<std::string> argv{CAMSIM_PROGRAM};
        for (const QString &a : args)
            argv.push_back(a.toStdString());
        std::vector<char *> cargv;
        for (std::string &a : argv)
            cargv.push_back(a.data());
        cargv.push_back(nullptr);
        const std::string dir = folder.toStdString();
        int out[2], err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only calls that are safe between fork and exec.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a test that was killed
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            if (!dir.empty() && ::chdir(dir.c_str()) != 0)
                ::_exit(127);
            ::execv(cargv[0], cargv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        out_fd_ = out[0];
        err_fd_ = err[0];
    }
    ~Camsim()
    {
        if (running()) {
            ::kill(pid_, SIGKILL);
            wait(5000);
        }
        for (int fd : {out_fd_, err_fd_})
            if (fd >= 0)
                ::close(fd);
    }
    // Waits until the output holds `text`; the output so far.
    bool waitFor(const QString &text, int ms = 15000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!out_.contains(text) && std::chrono::steady_clock::now() < end) {
            if (!read(100) && !running())
                break;
        }
        return out_.contains(text);
    }
    // Ends it as Ctrl-C would; its exit code.
    int interrupt()
    {
        if (pid_ > 0)
            ::kill(pid_, SIGINT);
        wait(15000);
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    // Waits for it to end by itself: its exit code and the error text.
    int finished(QString *errText)
    {
        wait(15000);
        while (read(0)) {
        }
        *errText = err_;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    qint64 pid() const { return pid_; }
    const QString &output() const { return out_; }
    // The value printed after a label at the start of a line.
    QString field(const QString &label) const
    {
        QRegularExpression re(QStringLiteral("^%1\\s+(\\S+)").arg(QRegularExpression::escape(label)),
                              QRegularExpression::MultilineOption);
        return re.match(out_).captured(1);
    }

private:
    bool running()
    {
        if (pid_ <= 0 || ended_)
            return false;
        if (::waitpid(pid_, &status_, WNOHANG) == pid_)
            ended_ = true;
        return !ended_;
    }
    // Ends when it has ended or `ms` passed, reading its output meanwhile.
    void wait(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (running() && std::chrono::steady_clock::now() < end)
            read(50);
    }
    // Reads what is there (waiting up to `ms` for something); true if it read.
    bool read(int ms)
    {
        pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
        if (::poll(fds, 2, ms) <= 0)
            return false;
        bool got = false;
        char buffer[4096];
        for (int k = 0; k < 2; ++k) {
            if (!(fds[k].revents & (POLLIN | POLLHUP)))
                continue;
            const ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
            if (n > 0) {
                (k == 0 ? out_ : err_) += QString::fromUtf8(buffer, int(n));
                got = true;
            }
        }
        return got;
    }

    pid_t pid_ = -1;
    int out_fd_ = -1, err_fd_ = -1;
    int status_ = 0;
    bool ended_ = false;
    QString out_, err_;
};

// Local addresses of a process's sockets as ss lists them (UDP and TCP).
QStringList localAddresses(qint64 pid)
{
    std::string text;
    EXPECT_EQ(wztest::run("ss -H -a -n -u -t -p", &text), 0);
    QStringList out;
    const QString tag = QStringLiteral("pid=%1,").arg(pid);
    for (const QString &line : QString::fromStdString(text).split('\n')) {
        if (!line.contains(tag))
            continue;
        const QStringList f = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (f.size() >= 5)
            out << f[4];  // Netid State Recv-Q Send-Q Local:Port Peer:Port Process
    }
    return out;
}

std::string freeLoopbackHost()
{
    std::mt19937 rng(std::random_device{}());
    return "127.88." + std::to_string(rng() % 250 + 1) + "." + std::to_string(rng() % 250 + 1);
}

bool insideTestLan()
{
    sockaddr_in lan{};
    GetLanIP(&lan);
    char t[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &lan.sin_addr, t, sizeof t);
    return std::string(t).rfind("10.77.0.", 0) == 0;
}

TEST(CamsimProgram, WithoutCamerasItSaysWhatItServes)
{
    Camsim sim({});
    ASSERT_TRUE(sim.waitFor(QStringLiteral("cameras"))) << sim.output().toStdString();
    EXPECT_TRUE(sim.output().contains(QStringLiteral("cameras      none"))) << sim.output().toStdString();
    EXPECT_TRUE(sim.field(QStringLiteral("P2P server")).startsWith(QStringLiteral("127.")));
    EXPECT_FALSE(sim.field(QStringLiteral("server string")).isEmpty());
    EXPECT_EQ(sim.interrupt(), 0);
}

// Started from a folder that is not the repository, with the fixture named
// relative to the repository: the camera finds its video, every socket is on
// loopback, and a client reaches the camera through the printed server.
TEST(CamsimProgram, CamerasBindLoopbackOnlyAndAreReachedThroughTheServer)
{
    wztest::TempDir elsewhere;
    Camsim sim({"--directory", "--camera", QStringLiteral("%1,Secret123,h264,%2").arg(kUid, kVideo)},
               QString::fromStdString(elsewhere.str()));
    ASSERT_TRUE(sim.waitFor(QStringLiteral("bound to"))) << sim.output().toStdString();
    EXPECT_TRUE(sim.output().contains(QStringLiteral("camera       %1").arg(kUid)));
    const QString host = sim.field(QStringLiteral("P2P server")).section(':', 0, 0);
    EXPECT_EQ(sim.field(QStringLiteral("bound to")), host);

    const QStringList local = localAddresses(sim.pid());
    EXPECT_GE(local.size(), 5) << "server, relay, UID list, camera session and search port";
    for (const QString &a : local)
        EXPECT_TRUE(a.startsWith(QStringLiteral("127."))) << a.toStdString();
    EXPECT_TRUE(local.contains(host + QStringLiteral(":32108"))) << "the camera's search port, on the server's address";
    EXPECT_TRUE(local.contains(QStringLiteral("127.0.0.1:33001")));

    Stack client;
    const std::string ss = sim.field(QStringLiteral("server string")).toStdString();
    ASSERT_EQ(P2P_Init(client, ss.c_str(), 2, 8, 256, 1024, "client"), 0);
    const int h = PPPP_ConnectByServer(client, kUid, 1, 0, ss.c_str());
    EXPECT_GE(h, 0);
    P2P_DeInit(client);
    EXPECT_EQ(sim.interrupt(), 0);
}

TEST(CamsimProgram, ErrorsNameWhatIsMissingOrTaken)
{
    wztest::TempDir elsewhere;
    Camsim missing({"--camera", QStringLiteral("%1,pw,h264,no/such/file.h264").arg(kUid)},
                   QString::fromStdString(elsewhere.str()));
    QString err;
    EXPECT_EQ(missing.finished(&err), 2);
    EXPECT_TRUE(err.contains(QStringLiteral("\"no/such/file.h264\" not found"))) << err.toStdString();

    const QString host = QString::fromStdString(freeLoopbackHost());
    Camsim first({"--host", host});
    ASSERT_TRUE(first.waitFor(QStringLiteral("cameras"))) << first.output().toStdString();
    Camsim second({"--host", host});
    EXPECT_EQ(second.finished(&err), 1);
    EXPECT_TRUE(err.contains(host + QStringLiteral(":32100"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("another camsim"))) << err.toStdString();
    EXPECT_EQ(first.interrupt(), 0);

    Camsim notLoopback({"--host", "10.77.0.1"});
    EXPECT_EQ(notLoopback.finished(&err), 2);
    EXPECT_TRUE(err.contains(QStringLiteral("not a loopback address"))) << err.toStdString();

    Camsim frontOffLoopback({"--relay-front", "10.77.0.1"});
    EXPECT_EQ(frontOffLoopback.finished(&err), 2);
    EXPECT_TRUE(err.contains(QStringLiteral("--relay-front takes a loopback address"))) << err.toStdString();
}

// The results the client's LAN search delivers, by UID.
std::mutex g_foundLock;
QStringList g_found;
void noteFound(const char *uid, const char *, const char *, int, const char *, const char *)
{
    std::lock_guard<std::mutex> lock(g_foundLock);
    g_found << QString::fromUtf8(uid);
}

// --lan, inside the test namespace: the camera's sockets take every address
// and it answers the stack's LAN search and the client's one-key-add search.
TEST(CamsimProgram, LanCamerasAnswerLanSearches)
{
    if (!insideTestLan())
        GTEST_SKIP() << "not inside the test network namespace";
    Camsim sim({"--lan", "--camera", QStringLiteral("%1,mirel").arg(kUid)});
    ASSERT_TRUE(sim.waitFor(QStringLiteral("LAN "))) << sim.output().toStdString();
    const QStringList local = localAddresses(sim.pid());
    EXPECT_TRUE(local.contains(QStringLiteral("0.0.0.0:32108")) || local.contains(QStringLiteral("*:32108")))
        << local.join(' ').toStdString();

    LanSearchEntry found[4];
    ASSERT_EQ(P2P_NodesLanSearch(found, 4, 1000), 1);
    EXPECT_STREQ(found[0].uid, kUid);

    Search_SetTiming({20, 20});
    start_search(noteFound);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(g_foundLock);
            if (!g_found.isEmpty() || std::chrono::steady_clock::now() > end)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    end_search();
    {
        std::lock_guard<std::mutex> lock(g_foundLock);
        ASSERT_FALSE(g_found.isEmpty());
        EXPECT_EQ(g_found.front(), QString::fromLatin1(kUid));
    }
    for (int i = 0; i < 300 && Search_LiveThreads() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(sim.interrupt(), 0);
}

}  // namespace
