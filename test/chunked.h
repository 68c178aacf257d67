// Input in reads of a chosen size, so that a line end falls at any place of
// a read with the program's own buffers: a file gives them whole.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <linux/sockios.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// A socket from which s comes in reads of at most k bytes, then its end: a
// thread sends each piece once the one before has been read.
class chunked {
public:
    chunked(std::string s, std::size_t k)
    {
        int sv[2] = {-1, -1};
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
            std::abort();
        in = sv[0];
        sender = std::thread([s = std::move(s), k, out = sv[1]] {
            for (std::size_t at = 0; at < s.size(); at += k) {
                // (a reader that left ends the sending, without SIGPIPE)
                if (::send(out, s.data() + at, std::min(k, s.size() - at), MSG_NOSIGNAL) < 0)
                    break;
                // Sent bytes not yet read, which a reader that left drops too.
                // Where that cannot be asked, reads would merge unseen: stop.
                int queued = 0;
                for (;;) {
                    if (::ioctl(out, SIOCOUTQ, &queued) != 0) {
                        std::perror("chunked: ioctl SIOCOUTQ");
                        std::abort();
                    }
                    if (queued == 0)
                        break;
                    ::sched_yield();
                }
            }
            ::close(out);
        });
    }
    ~chunked()
    {
        ::close(in);
        sender.join();
    }
    chunked(const chunked&) = delete;
    chunked& operator=(const chunked&) = delete;

    int fd() const { return in; }

    // Why input cannot come in reads of a chosen size here, or "": the
    // sender waits on the count of a socket's unread bytes (SIOCOUTQ).
    static const std::string& missing()
    {
        static const std::string why = [] {
            int sv[2] = {-1, -1};
            if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
                return std::string("socketpair fails: ") + std::strerror(errno);
            int queued = 0;
            const bool ok = ::ioctl(sv[1], SIOCOUTQ, &queued) == 0;
            const int e = errno;
            ::close(sv[0]);
            ::close(sv[1]);
            return ok ? std::string() : std::string("ioctl SIOCOUTQ on a socket fails: ") + std::strerror(e);
        }();
        return why;
    }

private:
    int in;
    std::thread sender;
};
