#include "platform/foundation/QuitOnSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace wz {
namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int sig) {
    const int saved = errno;
    const char c = char(sig);
    // Nothing else is safe here; a full pipe already holds a quit.
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
    errno = saved;
}

}  // namespace

bool quitOnTerminationSignals() {
    auto *app = QCoreApplication::instance();
    if (!app) return false;
    if (signalPipe[0] < 0) {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) return false;
        signalPipe[0] = fds[0];
        signalPipe[1] = fds[1];
        auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, app);
        QObject::connect(notifier, &QSocketNotifier::activated, app, [] {
            char buf[16];
            while (::read(signalPipe[0], buf, sizeof buf) > 0) {
            }
            QCoreApplication::quit();
        });
    }
    // Armed again on each call: SA_RESETHAND lets the next one of these
    // signals after a caught one end the process.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART | SA_RESETHAND;
    if (::sigaction(SIGTERM, &sa, nullptr) != 0 || ::sigaction(SIGINT, &sa, nullptr) != 0) {
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
        return false;
    }
    return true;
}

}  // namespace wz
