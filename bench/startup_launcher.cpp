// Starts a program once and prints how long it took from the moment it was started to its
// first painted frame: the child prints frame_ns=<CLOCK_MONOTONIC> when it has painted, and
// the clock is the same for both processes. The child's other key=value lines pass through.
//   bench-startup PROGRAM [ARGS...]
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::int64_t MonotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

constexpr int kTimeoutMs = 30000;

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs("usage: bench-startup PROGRAM [ARGS...]\n", stderr);
        return 2;
    }
    int out[2];
    if (pipe(out) != 0) {
        std::perror("bench-startup: pipe");
        return 1;
    }
    const std::int64_t startedAt = MonotonicNs();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("bench-startup: fork");
        return 1;
    }
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execvp(argv[1], argv + 1);
        std::perror("bench-startup: exec");
        _exit(127);
    }
    close(out[1]);

    std::string pending;
    std::int64_t frameNs = -1;
    bool open = true;
    while (open) {
        const int left = int(kTimeoutMs - (MonotonicNs() - startedAt) / 1000000);
        if (left <= 0)
            break;
        pollfd p{out[0], POLLIN, 0};
        const int ready = poll(&p, 1, left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buf[4096];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) {
            open = false;
            continue;
        }
        pending.append(buf, size_t(n));
        for (size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, eol);
            pending.erase(0, eol + 1);
            if (line.rfind("frame_ns=", 0) == 0)
                frameNs = std::atoll(line.c_str() + 9);
            else
                std::printf("%s\n", line.c_str());
        }
    }
    close(out[0]);
    if (frameNs < 0)
        kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (frameNs < 0) {
        std::fprintf(stderr, "bench-startup: %s never reported its first frame\n", argv[1]);
        return 1;
    }
    std::printf("startup_ms=%.3f\n", double(frameNs - startedAt) / 1e6);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
