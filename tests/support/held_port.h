#pragma once
// A loopback TCP port held open as another program would hold it, for tests of a listener that
// cannot listen, or kept for a listener that starts later (release() frees it then). The port is
// below the range the kernel gives outgoing connections: released, it cannot be taken meanwhile
// by another program's connection (a flood of them on loopback churns through that range).
// port() is 0 when none could be held.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>

class HeldLoopbackPort {
public:
    HeldLoopbackPort()
    {
        // Below the outgoing connections' range, going on from the last port tried in this process
        // (one just released is not handed out again at once, as the kernel would not), from a
        // place that differs between processes, so that tests side by side seldom try the same.
        static std::atomic<unsigned> next{unsigned(getpid()) * 97u};
        int outgoingLow = 32768, outgoingHigh = 60999;
        std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> outgoingLow >> outgoingHigh;
        const int first = 10000, count = outgoingLow - first;
        for (int i = 0; count > 0 && i < count && port_ == 0; i++)
            hold(first + int(next++ % unsigned(count)));
        if (port_ == 0)
            hold(0);  // any port the kernel picks
    }
    ~HeldLoopbackPort() { release(); }
    HeldLoopbackPort(const HeldLoopbackPort&) = delete;
    HeldLoopbackPort& operator=(const HeldLoopbackPort&) = delete;

    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    // Frees the port before the holder goes.
    void release()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    void hold(int port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(uint16_t(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd_, 1) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length) == 0) {
            port_ = ntohs(addr.sin_port);
            return;
        }
        release();
    }

    int fd_ = -1;
    int port_ = 0;
};
