#pragma once

// Profiling of the timed regions alone: with ORVEK_PERF_CTL and ORVEK_PERF_ACK naming the
// control and acknowledgement FIFOs of a `perf record` started disabled, each ProfiledRegion
// turns recording on for its life, so the untimed set-up (loading the recipients, building
// windows) stays out of the profile:
//
//   mkfifo /tmp/ctl /tmp/ack
//   ORVEK_PERF_CTL=/tmp/ctl ORVEK_PERF_ACK=/tmp/ack perf record -D -1 -g
//       --control=fifo:/tmp/ctl,/tmp/ack -- bench_road --benchmark_filter=BM_Road/10000/
//
// Starting a region waits until perf has acknowledged that it records (the first one also
// waits until perf has opened the FIFOs), so a timed region takes its start time after the
// region has begun and ends it before the region ends; otherwise perf's reaction time counts
// in the figure.
//
// Without the variables a region costs nothing but one test of a static flag.

#include <QByteArray>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

class ProfiledRegion {
public:
    enum Start { Now, Later };
    explicit ProfiledRegion(Start start = Now)
    {
        if (start == Now) begin();
    }
    ~ProfiledRegion() { end(); }
    // A region that starts after its declaration, or ends before its scope does (a timed
    // region that ends inside a callback). Both return after perf's acknowledgement.
    void begin()
    {
        if (!m_running) command("enable\n");
        m_running = true;
    }
    void end()
    {
        if (m_running) command("disable\n");
        m_running = false;
    }
    ProfiledRegion(const ProfiledRegion &) = delete;
    ProfiledRegion &operator=(const ProfiledRegion &) = delete;

private:
    bool m_running = false;
    struct Fifos {
        int control = -1;
        int ack = -1;
        Fifos()
        {
            const QByteArray ctl = qgetenv("ORVEK_PERF_CTL");
            const QByteArray ackPath = qgetenv("ORVEK_PERF_ACK");
            if (ctl.isEmpty() || ackPath.isEmpty()) return;
            control = ::open(ctl.constData(), O_WRONLY | O_CLOEXEC);
            ack = ::open(ackPath.constData(), O_RDONLY | O_CLOEXEC);
        }
    };
    static void command(const char *text)
    {
        static const Fifos fifos;
        if (fifos.control < 0 || fifos.ack < 0) return;
        if (::write(fifos.control, text, std::strlen(text)) < 0) return;
        // perf answers "ack\n" once the change has taken effect; the whole line is read, so
        // nothing goes on before it, however perf's write arrives.
        char c = 0;
        while (c != '\n') {
            const ssize_t n = ::read(fifos.ack, &c, 1);
            if (n == 0 || (n < 0 && errno != EINTR)) return;
        }
    }
};
