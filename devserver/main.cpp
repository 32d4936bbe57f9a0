// tovik-devserver: the local stand-in for the Tovik service.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "dev_http.h"
#include "dev_service.h"

namespace {

// What the command line asks for, with the values used when an option is absent. Port 0 leaves the
// choice of a port to the system.
struct Options {
    int Port = 8787;
    std::string Bind = "127.0.0.1";
    std::string TlsCertificate;  // both set: HTTPS
    std::string TlsKey;
    tovik::dev::ServiceSettings Settings;
};

// Falls back to the current folder when HOME is unset or empty. The folder is created here because
// opening a database file does not create its parents; a failure throws.
std::string DefaultDatabase() {
    const char* home = std::getenv("HOME");
    std::filesystem::path folder = std::filesystem::path(home && *home ? home : ".") / ".local/share/tovik-devserver";
    std::filesystem::create_directories(folder);
    return (folder / "tovik.db").string();
}

[[noreturn]] void Usage(int status) {
    (status ? std::cerr : std::cout)
        << "usage: tovik-devserver [--port N] [--db PATH|:memory:] [--bind 127.0.0.1|localhost|::1]\n"
           "                       [--demo-password PASSWORD] [--tls-cert FILE --tls-key FILE]\n"
           "  --port 0 picks a free port and prints it.\n"
           "  --tls-cert and --tls-key serve HTTPS with that certificate (PEM, chain) and key.\n";
    std::exit(status);
}

Options Parse(int argc, char** argv) {
    Options options;
    // Empty stands for "no --db given", so any preset path is cleared before the arguments are
    // read.
    options.Settings.DatabasePath.clear();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") Usage(0);
        // Every option but help takes a value, so a last argument without one is a usage error.
        // This also keeps the step to the next argument within argv.
        if (i + 1 >= argc) Usage(2);
        const std::string value = argv[++i];
        if (arg == "--port") {
            try {
                options.Port = std::stoi(value);
            } catch (const std::exception&) {
                Usage(2);
            }
            if (options.Port < 0 || options.Port > 65535) Usage(2);
        } else if (arg == "--db") {
            options.Settings.DatabasePath = value;
        } else if (arg == "--bind") {
            options.Bind = value;
        } else if (arg == "--demo-password") {
            options.Settings.DemoPassword = value;
        } else if (arg == "--tls-cert") {
            options.TlsCertificate = value;
        } else if (arg == "--tls-key") {
            options.TlsKey = value;
        } else {
            Usage(2);
        }
    }
    // True when just one of the two is given: a certificate is of no use without its key, nor a
    // key without its certificate.
    if (options.TlsCertificate.empty() != options.TlsKey.empty()) Usage(2);
    // Worked out only when needed, so a run with its own --db does not create the default folder.
    if (options.Settings.DatabasePath.empty()) options.Settings.DatabasePath = DefaultDatabase();
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    if (!tovik::dev::IsLoopbackAddress(options.Bind)) {
        std::cerr << "tovik-devserver only listens on the loopback interface, not on " << options.Bind << ".\n";
        return 2;
    }

    // SIGINT and SIGTERM are taken by a waiting thread, which stops the server.
    sigset_t stopSignals;
    // Blocked before any thread is started, because new threads inherit the mask. A thread with
    // these signals unblocked could take one, and its default action would end the process without
    // front.Stop().
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A client that leaves in the middle of an answer ends its write, not the server.
    std::signal(SIGPIPE, SIG_IGN);

    try {
        tovik::dev::DevService service(options.Settings, std::cout);
        tovik::dev::HttpFront front(service);
        // Set up before Run, as the address printed below depends on whether TLS is on.
        if (!options.TlsCertificate.empty()) front.UseTls(options.TlsCertificate, options.TlsKey, std::cout);
        std::thread stopper([&] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            front.Stop();
        });
        // Detached because it sleeps until a signal comes: joining it would hang when Run fails to
        // listen and no signal is ever sent.
        stopper.detach();
        // The callback prints the port it is handed rather than options.Port, which may be 0.
        // std::endl flushes, so a script waiting for the address sees it at once.
        const bool ok = front.Run(options.Bind, options.Port, [&](int port) {
            std::cout << "database " << options.Settings.DatabasePath << "\n"
                      << "demo account: demo@example.com, password \"" << options.Settings.DemoPassword << "\"\n"
                      << "listening on " << (front.Tls() ? "https" : "http") << "://"
                      << (options.Bind == "::1" ? "[::1]" : options.Bind) << ":" << port << std::endl;
        });
        if (!ok) {
            std::cerr << "tovik-devserver could not listen on " << options.Bind << ":" << options.Port << ".\n";
            return 1;
        }
    } catch (const std::exception& e) {
        // Start-up failures, such as a certificate that does not match its key, end here with
        // status 1; wrong usage gives 2.
        std::cerr << "tovik-devserver: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
