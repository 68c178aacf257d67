#include "writer.h"

#include "failure.h"
#include "fdio.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// The size the buffer grows to, and at which the thread starts.
constexpr std::size_t fullsize = std::size_t{512} * 1024;

void writeall(int fd, std::string_view s)
{
    if (!writefd(fd, s))
        syserror(message::cantwrite);
}

}  // namespace

struct writer::worker {
    std::mutex m;  // guards pending, error and stop
    std::condition_variable changed;
    std::string_view pending;  // what the thread is writing
    int error = 0;             // errno of its failed write
    bool stop = false;
    std::thread thread;

    void work(int fd);
};

writer::writer(int fd, std::size_t bufsize) : fd(fd), size(bufsize > 0 ? bufsize : 1), buf(new char[size]) {}

writer::~writer()
{
    if (helper == nullptr)
        return;
    {
        const std::lock_guard lock(helper->m);
        helper->stop = true;
    }
    helper->changed.notify_all();
    helper->thread.join();
}

void writer::flush()
{
    wait();
    if (len > 0)
        writeall(fd, {buf.get(), len});
    total += len;
    len = 0;
}

void writer::close()
{
    flush();
    if (::close(fd) != 0)
        syserror(message::cantwrite);
}

// s does not fit behind what the buffer holds.
void writer::putfull(std::string_view s)
{
    if (helper != nullptr) {
        handover();
    } else {
        flush();
        // The buffer starts small, so that a table of real size touches
        // little fresh memory, and doubles whenever the output written
        // reaches sixteen times its size, so that a large output takes few
        // system calls.
        if (size < fullsize && total >= 16 * size) {
            buf.reset(new char[2 * size]);
            size *= 2;
            if (size >= fullsize)
                startthread();
        }
    }
    if (s.size() >= size) {
        wait();
        writeall(fd, s);
        total += s.size();
        return;
    }
    std::memcpy(buf.get(), s.data(), s.size());
    len = s.size();
}

// From now on, a second thread writes each full buffer while the filter
// fills the other, so that the kernel's copy of a large output overlaps the
// filter's work. Without the memory or a thread, the output is written in
// turn, and the memory set aside for a failure stays set aside.
void writer::startthread()
{
    const withoutreserve optional;
    try {
        spare.reset(new char[size]);
        helper = std::make_unique<worker>();
        helper->thread = std::thread([w = helper.get(), fd = fd] { w->work(fd); });
    } catch (const std::bad_alloc&) {
        spare.reset();
        helper.reset();
    } catch (const std::system_error&) {
        spare.reset();
        helper.reset();
    }
}

// Gives the full buffer to the thread and goes on in the other one.
void writer::handover()
{
    if (len == 0)
        return;
    wait();
    {
        const std::lock_guard lock(helper->m);
        helper->pending = {buf.get(), len};
    }
    helper->changed.notify_all();
    buf.swap(spare);
    total += len;
    len = 0;
}

// Waits until the thread has written what it was given; throws its failure.
void writer::wait()
{
    if (helper == nullptr)
        return;
    std::unique_lock lock(helper->m);
    helper->changed.wait(lock, [this] { return helper->pending.empty(); });
    if (helper->error != 0)
        syserror(message::cantwrite, helper->error);
}

void writer::worker::work(int fd)
{
    std::unique_lock lock(m);
    for (;;) {
        changed.wait(lock, [this] { return stop || !pending.empty(); });
        if (pending.empty())
            return;
        const std::string_view out = pending;
        lock.unlock();
        const bool ok = writefd(fd, out);
        const int e = errno;
        lock.lock();
        // After a failure the thread is given nothing more: wait() throws.
        if (!ok)
            error = e;
        pending = {};
        changed.notify_all();
    }
}
