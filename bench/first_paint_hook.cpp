// Preloaded into a Qt program (LD_PRELOAD): at the first flush of a window's
// backing store, that is the first paint that reaches the screen, it writes
// how long the program took since its launch and its peak memory to the file
// named by TOVIK_BENCH_REPORT, then ends the program. The launch time comes
// from TOVIK_BENCH_LAUNCH_NS (CLOCK_MONOTONIC, set by the harness just
// before exec), so neither program carries benchmark code. With
// TOVIK_BENCH_FRAME set, it also saves that first frame there as a PNG.
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QBackingStore>
#include <QImage>
#include <QString>

namespace {

long PeakRssKb() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::strtol(line + 6, nullptr, 10);
    std::fclose(status);
    return kb;
}

}  // namespace

void QBackingStore::flush(const QRegion& region, QWindow* window, const QPoint& offset) {
    using Flush = void (*)(QBackingStore*, const QRegion&, QWindow*, const QPoint&);
    static auto real =
        reinterpret_cast<Flush>(dlsym(RTLD_NEXT, "_ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint"));
    real(this, region, window, offset);

    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (const char* frame = std::getenv("TOVIK_BENCH_FRAME"); frame && paintDevice()->devType() == QInternal::Image)
        static_cast<QImage*>(paintDevice())->save(QString::fromLocal8Bit(frame), "PNG");
    const char* launched = std::getenv("TOVIK_BENCH_LAUNCH_NS");
    const char* report = std::getenv("TOVIK_BENCH_REPORT");
    if (!launched || !report) return;
    const long long elapsedNs = now.tv_sec * 1'000'000'000LL + now.tv_nsec - std::atoll(launched);
    if (FILE* out = std::fopen(report, "w")) {
        std::fprintf(out, "%lld %ld\n", elapsedNs / 1000, PeakRssKb());
        std::fclose(out);
    }
    _exit(0);
}
