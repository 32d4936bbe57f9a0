// The performance table: each figure of the program against its floor,
// measured side by side in one run (medians and minima of interleaved
// rounds). Run through scripts/bench, which builds Release and provides an
// X display and a secret store.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <curl/curl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QScrollArea>

#include "child_process.h"
#include "dev_server.h"
#include "fake_service.h"
#include "heap_policy.h"
#include "main_form.h"
#include "temp_folder.h"
#include "temp_home.h"
#include "test_certificates.h"
#include "tovik_answer_reader.h"
#include "tovik_api.h"
#include "tovik_list_cache.h"
#include "tovik_store.h"
#include "tovik_theme.h"

using namespace tovik;
using Clock = std::chrono::steady_clock;

namespace {

struct Sample {
    std::vector<double> values;
    void Add(double v) { values.push_back(v); }
    double Median() const {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    double Min() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
};

// Whether a figure meets its goal, from the medians of ours and its floor.
using Goal = std::function<bool(double ours, double floor)>;

Goal RatioAtMost(double limit) {
    return [limit](double ours, double floor) { return ours <= limit * floor; };
}

Goal AtMost(double limit) {
    return [limit](double ours, double) { return ours <= limit; };
}

void Row(const std::string& figure, const Sample& ours, const Sample& floor, const char* goal, const Goal& holds) {
    const double ratio = ours.Median() / std::max(floor.Median(), 1e-9);
    std::printf("| %-46s | %10.1f | %10.1f | %10.1f | %10.1f | %6.2fx | %-22s | %-5s |\n", figure.c_str(),
                ours.Median(), ours.Min(), floor.Median(), floor.Min(), ratio, goal,
                holds ? (holds(ours.Median(), floor.Median()) ? "yes" : "NO") : "-");
}

// A raw libcurl GET on the handle's connection.
void RawGet(CURL* raw, const std::string& address) {
    curl_easy_setopt(raw, CURLOPT_URL, address.c_str());
    curl_easy_perform(raw);
}

size_t Append(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// The floor of a list load: raw libcurl GETs on the handle's connection,
// each answer parsed by nlohmann::json.
void RawGetAndParse(CURL* raw, const std::string& base) {
    std::string body;
    curl_easy_setopt(raw, CURLOPT_WRITEFUNCTION, &Append);
    curl_easy_setopt(raw, CURLOPT_WRITEDATA, &body);
    for (const char* path : {"/api/v1/tasks", "/api/v1/chat"}) {
        body.clear();
        RawGet(raw, base + path);
        const auto document = nlohmann::json::parse(body);
    }
}

template <class F>
double Microseconds(F&& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// ---- the stand-in service with accounts of 10, 100 and 1,000 items

struct Service {
    test::DevServer Server;
    std::string Base = Server.BaseUrl();
    int Port = Server.Port();
    explicit Service(int port, const test::DevServerTls& tls = {}) : Server(port, ":memory:", tls) {}
    // A token for an account holding `items` open items.
    std::string AccountWith(int items, TApiUser& user) {
        TTovikApi api(Base);
        std::string token;
        if (items == 10) {
            token = api.SignIn("demo@example.com", "demo", user);
            items -= 5;  // the demo list starts with five
        } else {
            const std::string email = "bench" + std::to_string(items) + "@example.com";
            api.RequestCode(email);
            token = api.VerifyCode(email, Server.CodeFor(email), user);
        }
        for (int i = 0; i < items; ++i) api.AddTask(token, "Item number " + std::to_string(i) + " with some words", "");
        return token;
    }
};

// ---- P1, P2: the program and the bare window, each to its first paint

struct Launch {
    double Microseconds = 0;
    double PeakKb = 0;
};

// `frame`, when given, is where the first painted frame is saved; `more` is
// added to the program's environment.
Launch RunToFirstPaint(const std::string& program, const std::string& home, const std::string& frame = "",
                       const std::vector<std::string>& more = {}) {
    const std::string report = home + "/first-paint";
    std::filesystem::remove(report);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::string launched = std::to_string(now.tv_sec * 1'000'000'000LL + now.tv_nsec);
    std::vector<std::string> env = {"LD_PRELOAD=" TOVIK_FIRST_PAINT_HOOK, "TOVIK_BENCH_LAUNCH_NS=" + launched,
                                    "TOVIK_BENCH_REPORT=" + report, "HOME=" + home, "QT_QPA_PLATFORM=xcb"};
    if (!frame.empty()) env.push_back("TOVIK_BENCH_FRAME=" + frame);
    env.insert(env.end(), more.begin(), more.end());
    test::ChildProcess child({program}, env);
    child.WaitForExit(std::chrono::seconds(30));
    Launch launch;
    std::ifstream(report) >> launch.Microseconds >> launch.PeakKb;
    return launch;
}

// Signs `user` in inside `folder`, the home of a launch.
std::string HomeFor(const test::TempFolder& folder, const std::string& token, const TApiUser& user) {
    const std::string& home = folder.Path();
    std::filesystem::create_directories(home + "/.config/TovikTodo");
    std::ofstream(home + "/.config/TovikTodo/accounts.dat")
        << R"({"accounts":[{"user_id":)" << user.Id << R"(,"email":")" << user.Email << R"(","token":")" << token
        << R"("}],"active":0})";
    return home;
}

// A start that loads `email`'s list once, in this secret-store session (the
// kept copy is sealed with its accounts key), so that the next start finds
// it kept. Waits for the kept file under its own name: it is written beside
// and renamed, so a file of that name is whole. Returns false when no list
// was kept within the time.
bool KeepList(const std::string& home, const std::string& email) {
    const std::string kept =
        home + "/.cache/TovikTodo/" + std::filesystem::path(TListCache::PathFor(email)).filename().string();
    test::ChildProcess child({TOVIK_BENCH_CLIENT}, {"HOME=" + home, "QT_QPA_PLATFORM=xcb"});
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        if (std::filesystem::exists(kept)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Whether two saved frames hold different pixels.
bool FramesDiffer(const std::string& one, const std::string& other) {
    const QImage a(QString::fromStdString(one)), b(QString::fromStdString(other));
    return !a.isNull() && !b.isNull() && a != b;
}

// Removes a home's kept lists, so that its next start loads from the
// service first (a start that lived past its load could have kept one).
void WithoutKeptList(const std::string& home) {
    std::filesystem::remove_all(home + "/.cache/TovikTodo");
}

// Saves the first painted frame of a start with the kept list and of one
// without into bench-output/ beside this program, and says whether the kept start painted
// something else than the empty list: the list it kept.
void ProveKeptStart(const std::string& keptHome, const std::string& plainHome) {
    const auto folder = std::filesystem::canonical("/proc/self/exe").parent_path() / "bench-output";
    std::filesystem::create_directories(folder);
    const std::string kept = (folder / "first-frame-kept-list.png").string();
    const std::string plain = (folder / "first-frame-no-list.png").string();
    WithoutKeptList(plainHome);
    RunToFirstPaint(TOVIK_BENCH_CLIENT, keptHome, kept);
    RunToFirstPaint(TOVIK_BENCH_CLIENT, plainHome, plain);
    std::fprintf(stderr, "first frames: %s, %s\n", kept.c_str(), plain.c_str());
    if (!FramesDiffer(kept, plain))
        std::fprintf(stderr,
                     "the start with a kept list painted the same frame as one without: P1c shows no kept list\n");
}

// ---- P3, P5: one list load, and connections for a session

std::set<std::string> ConnectionsTo(int port) {
    char hexPort[8];
    std::snprintf(hexPort, sizeof hexPort, "%04X", port);
    std::set<std::string> local;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, localAddress, remoteAddress;
            fields >> slot >> localAddress >> remoteAddress;
            if (remoteAddress.substr(remoteAddress.size() - 4) == hexPort) local.insert(localAddress);
        }
    }
    return local;
}

size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

// The headers the client sends, for a raw libcurl handle.
curl_slist* ClientHeaders(const std::string& token) {
    const std::string authorization = "Authorization: Bearer " + token;
    curl_slist* headers = nullptr;
    for (const char* h : {"Accept: application/json", "Content-Type: application/json", "User-Agent: TovikTodo/1.0",
                          authorization.c_str()})
        headers = curl_slist_append(headers, h);
    return headers;
}

// One list load of the client: the list and the chat.
void LoadList(const TTovikApi& api, const std::string& token) {
    TApiUser user;
    int32_t count = 0;
    api.Tasks(token, user, count);
    api.Chat(token, 0);
}

// ---- P4, P2b: a list window over a fake service answering `items` items

// `items` items, numbered from 1, but for the one numbered `without`.
std::string TasksAnswer(int items, int without = 0) {
    std::string tasks;
    for (int i = 1; i <= items; ++i)
        if (i != without)
            tasks += (tasks.empty() ? "" : ",") + std::string(R"({"id":)") + std::to_string(i) +
                     R"(,"ref":7,"title":"Item with a title","due_label":"Fri 9:00","urgent":true})";
    return R"({"tasks":[)" + tasks + "]}";
}

struct ListWindowAt {
    int Items;
    test::FakeService Fake;
    test::TempHome Home;
    std::unique_ptr<TAccountStore> Store;
    std::unique_ptr<TTovikApi> Api;
    std::unique_ptr<TfrmMain> Window;

    ListWindowAt(int items, const TApiUser& user) : Items(items) {
        Fake.Route("GET", "/api/v1/tasks", test::ScriptedReply::Json(200, TasksAnswer(items)));
        TProtector::Key key{};
        Store = std::make_unique<TAccountStore>(std::make_shared<TFixedKeyProtector>(key));
        Store->Add("tok", user);
        Api = std::make_unique<TTovikApi>(Fake.BaseUrl());
        Window = std::make_unique<TfrmMain>(nullptr, *Store, *Api);
        Window->show();
        ReloadUntilPainted();
    }
    void WaitIdle() {
        // Sleeps until an event comes (the call's end is one): a loop with a
        // time limit would spin, and take a core from the worker it waits for.
        while (Window->Busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    void ReloadUntilPainted() {
        Window->LoadList();
        WaitIdle();
        Window->repaint();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The kept copy is written on a thread of its own after the list shows;
    // rounds wait for it between them, so that none runs beside the next.
    void KeptListWritten() { Store->Lists().Flush(Store->Active().Email); }
    void RenderUntilPainted() {
        Window->RenderList();
        Window->repaint();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

long PeakKbOfThisProcess() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// Runs this program again to show `items` items once and report its peak.
double PeakKbShowing(int items) {
    test::ChildProcess child({"/proc/self/exe", "--peak-showing", std::to_string(items)},
                             {"QT_QPA_PLATFORM=offscreen"});
    const auto line = child.WaitForLine("peak ");
    child.WaitForExit(std::chrono::seconds(30));
    return line ? std::stod(line->substr(line->find("peak ") + 5)) : 0;
}

// One figure alone, in a process of its own, for a profiler or a peak:
//   --peak-showing ITEMS      prints the peak RSS of a window showing ITEMS
//   --reload ITEMS ROUNDS     P4's reload, ROUNDS times
//   --reload-changing ITEMS ROUNDS
//                             P4c's: each reload finishes or reopens one item
//   --load ROUNDS             P3's load of 100 items, ROUNDS times
//   --start ROUNDS [CLIENT..] P1's start to the first paint, ROUNDS times;
//                             each CLIENT given (another build of the
//                             program) is started too, in the same rounds
//   --start-kept ROUNDS [..]  P1c's, with the list kept
// Returns -1 for any other arguments.
int RunAlone(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "--peak-showing" && argc == 3) ||
          ((mode == "--reload" || mode == "--reload-changing") && argc == 4) || (mode == "--load" && argc == 3) ||
          ((mode == "--start" || mode == "--start-kept") && argc >= 3)))
        return -1;
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    RegisterFontSubstitutions();
    TApiUser user;
    user.Id = 1;
    user.Email = "bench@example.com";
    Sample took;
    if (mode == "--start" || mode == "--start-kept") {
        Service service(TOVIK_BENCH_PORT);
        const std::string token = service.AccountWith(100, user);
        const test::TempFolder folder("tovik-bench");
        const std::string home = HomeFor(folder, token, user);
        if (mode == "--start-kept" && !KeepList(home, user.Email)) return 1;
        std::vector<std::string> clients = {TOVIK_BENCH_CLIENT};
        clients.insert(clients.end(), argv + 3, argv + argc);
        std::vector<Sample> times(clients.size()), peaks(clients.size());
        for (int i = 0; i < std::atoi(argv[2]); ++i)
            for (size_t c = 0; c < clients.size(); ++c) {
                if (mode == "--start") WithoutKeptList(home);
                const Launch launch = RunToFirstPaint(clients[c], home);
                times[c].Add(launch.Microseconds);
                peaks[c].Add(launch.PeakKb);
            }
        for (size_t c = 0; c < clients.size(); ++c)
            std::printf("%s: median %.1f us, min %.1f us, peak RSS median %.0f KB\n", clients[c].c_str(),
                        times[c].Median(), times[c].Min(), peaks[c].Median());
        return 0;
    } else if (mode == "--load") {
        Service service(TOVIK_BENCH_PORT);
        const std::string token = service.AccountWith(100, user);
        TTovikApi api(service.Base);
        for (int i = 0; i < std::atoi(argv[2]); ++i) took.Add(Microseconds([&] { LoadList(api, token); }));
    } else {
        ListWindowAt window(std::atoi(argv[2]), user);
        window.KeptListWritten();
        if (mode == "--peak-showing") {
            std::printf("peak %ld\n", PeakKbOfThisProcess());
            std::fflush(stdout);
            return 0;
        }
        const int items = std::atoi(argv[2]);
        const std::string full = TasksAnswer(items), oneFinished = TasksAnswer(items, items / 2);
        for (int i = 0; i < std::atoi(argv[3]); ++i) {
            if (mode == "--reload-changing")
                window.Fake.Route("GET", "/api/v1/tasks", test::ScriptedReply::Json(200, i % 2 ? full : oneFinished));
            took.Add(Microseconds([&] { window.ReloadUntilPainted(); }));
            window.KeptListWritten();
        }
    }
    std::printf("median %.1f us, min %.1f us\n", took.Median(), took.Min());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The windows measured here live in this process: it runs on the
    // program's own heap.
    UseOneHeapForAllThreads();
    if (const int alone = RunAlone(argc, argv); alone >= 0) return alone;
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    std::vector<char*> qtArgs = {argv[0], const_cast<char*>("-platform"), const_cast<char*>("offscreen")};
    int qtArgc = static_cast<int>(qtArgs.size());
    QApplication app(qtArgc, qtArgs.data());
    RegisterFontSubstitutions();

    Service service(TOVIK_BENCH_PORT);
    TApiUser user10, user100, user1000;
    const std::string token10 = service.AccountWith(10, user10);
    const std::string token100 = service.AccountWith(100, user100);
    const std::string token1000 = service.AccountWith(1000, user1000);
    // The same service over TLS, with its throw-away authority trusted.
    const test::TestCertificates& certificates = test::TestCertificates::Get();
    const std::vector<std::string> trustTls = {"TOVIK_BENCH_AUTHORITY=" + certificates.Authority()};
    Service tlsService(TOVIK_BENCH_TLS_PORT, certificates.Valid());
    TApiUser userTls100;
    const std::string tokenTls100 = tlsService.AccountWith(100, userTls100);

    std::printf("| %-46s | %10s | %10s | %10s | %10s | %7s | %-22s | %-5s |\n", "Figure", "ours med", "ours min",
                "floor med", "floor min", "ratio", "goal", "holds");
    std::printf("|%s|\n", std::string(146, '-').c_str());

    // P1 and P2: interleaved launches.
    const test::TempFolder folder10("tovik-bench"), folder100("tovik-bench"), folder1000("tovik-bench"),
        folder100Kept("tovik-bench");
    const std::string home10 = HomeFor(folder10, token10, user10), home100 = HomeFor(folder100, token100, user100),
                      home1000 = HomeFor(folder1000, token1000, user1000);
    const std::string home100Kept = HomeFor(folder100Kept, token100, user100);
    const test::TempFolder folderTls100("tovik-bench");
    const std::string homeTls100 = HomeFor(folderTls100, tokenTls100, userTls100);
    if (!KeepList(home100Kept, user100.Email))
        std::fprintf(stderr, "the 100-item list was not kept; P1c measures no kept list\n");
    ProveKeptStart(home100Kept, home100);
    Sample bareTime, appTime, keptTime, tlsTime, bareRss, app10Rss, app1000Rss;
    for (int i = 0; i < rounds; ++i) {
        const Launch bare = RunToFirstPaint(TOVIK_BARE_WINDOW, home10);
        for (const std::string& home : {home10, home100, home1000, homeTls100}) WithoutKeptList(home);
        const Launch app100 = RunToFirstPaint(TOVIK_BENCH_CLIENT, home100);
        tlsTime.Add(RunToFirstPaint(TOVIK_BENCH_TLS_CLIENT, homeTls100, "", trustTls).Microseconds / 1000);
        keptTime.Add(RunToFirstPaint(TOVIK_BENCH_CLIENT, home100Kept).Microseconds / 1000);
        const Launch app10 = RunToFirstPaint(TOVIK_BENCH_CLIENT, home10);
        const Launch app1000 = RunToFirstPaint(TOVIK_BENCH_CLIENT, home1000);
        bareTime.Add(bare.Microseconds / 1000);
        bareRss.Add(bare.PeakKb);
        appTime.Add(app100.Microseconds / 1000);
        app10Rss.Add(app10.PeakKb);
        app1000Rss.Add(app1000.PeakKb);
    }
    Row("P1 exec to first paint, 100 items, no cache (ms)", appTime, bareTime, "<= 1.2x", RatioAtMost(1.2));
    Row("P1c exec to first paint, 100 items kept (ms)", keptTime, bareTime, "<= 1.15x", RatioAtMost(1.15));
    Row("P1t the same as P1 over TLS, against P1 (ms)", tlsTime, appTime, "<= 1.1x", RatioAtMost(1.1));
    Row("P2a peak RSS, 10 items (KB)", app10Rss, bareRss, "<= 1.3x", RatioAtMost(1.3));
    Sample perItemAtStart, one;
    for (size_t i = 0; i < app10Rss.values.size(); ++i)
        perItemAtStart.Add((app1000Rss.values[i] - app10Rss.values[i]) / 990);
    one.Add(1);
    Row("P2 at first paint, per item, 1000 vs 10 (KB)", perItemAtStart, one, "(for comparison)", nullptr);

    // P3: one list load, the client against raw libcurl on one connection.
    TTovikApi api(service.Base);
    CURL* raw = curl_easy_init();
    curl_slist* headers = ClientHeaders(token100);
    curl_easy_setopt(raw, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(raw, CURLOPT_WRITEFUNCTION, &Discard);
    Sample ourLoad, rawLoad;
    for (int i = 0; i < rounds * 10; ++i) {
        ourLoad.Add(Microseconds([&] { LoadList(api, token100); }));
        rawLoad.Add(Microseconds([&] { RawGetAndParse(raw, service.Base); }));
    }
    curl_easy_setopt(raw, CURLOPT_WRITEFUNCTION, &Discard);
    Row("P3 one list load, 100 items, vs libcurl+parse (us)", ourLoad, rawLoad, "<= 0.8x", RatioAtMost(0.8));

    // P3 over TLS: on a kept connection against raw libcurl's, and on a new
    // connection each time (a full handshake) against a new plain one.
    TTovikApi apiTls(tlsService.Base);
    CURL* rawTls = curl_easy_init();
    curl_slist* headersTls = ClientHeaders(tokenTls100);
    curl_easy_setopt(rawTls, CURLOPT_HTTPHEADER, headersTls);
    curl_easy_setopt(rawTls, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(rawTls, CURLOPT_CAINFO, certificates.Authority().c_str());
    Sample ourTlsLoad, rawTlsLoad, newTls, newPlain;
    for (int i = 0; i < rounds * 10; ++i) {
        ourTlsLoad.Add(Microseconds([&] { LoadList(apiTls, tokenTls100); }));
        rawTlsLoad.Add(Microseconds([&] { RawGetAndParse(rawTls, tlsService.Base); }));
    }
    for (int i = 0; i < rounds * 2; ++i) {
        DropKeptConnections();
        newTls.Add(Microseconds([&] { LoadList(apiTls, tokenTls100); }));
        DropKeptConnections();
        newPlain.Add(Microseconds([&] { LoadList(api, token100); }));
    }
    Row("P3t one list load over TLS, vs libcurl+parse (us)", ourTlsLoad, rawTlsLoad, "(for comparison)", nullptr);
    Row("P3t against P3 over plain HTTP (us)", ourTlsLoad, ourLoad, "<= 1.1x", RatioAtMost(1.1));
    Row("P3n a load on a new connection, TLS vs plain (us)", newTls, newPlain, "(for comparison)", nullptr);
    curl_slist_free_all(headersTls);
    curl_easy_cleanup(rawTls);

    // The stand-in service's own share of a load: its answer for 1,000 items,
    // against the same call for 10, both over raw libcurl.
    Sample serve1000, serve10;
    for (const auto& [token, sample] : {std::pair{&token1000, &serve1000}, std::pair{&token10, &serve10}}) {
        curl_slist* auth = curl_slist_append(nullptr, ("Authorization: Bearer " + *token).c_str());
        curl_easy_setopt(raw, CURLOPT_HTTPHEADER, auth);
        for (int i = 0; i < rounds * 2; ++i)
            sample->Add(Microseconds([&] { RawGet(raw, service.Base + "/api/v1/tasks"); }));
        curl_easy_setopt(raw, CURLOPT_HTTPHEADER, nullptr);
        curl_slist_free_all(auth);
    }
    Row("P3b stand-in service, 1000-item list (us)", serve1000, serve10, "< 10000 us", AtMost(10000));
    curl_slist_free_all(headers);
    curl_easy_cleanup(raw);

    // P5: connections opened for 50 calls of a session whose connection is
    // already open (the ideal is none).
    const auto before = ConnectionsTo(service.Port);
    TTovikApi session(service.Base);
    for (int i = 0; i < 50; ++i) session.Chat(token10, 0);
    size_t opened = 0;
    for (const auto& connection : ConnectionsTo(service.Port)) opened += before.count(connection) == 0;
    Sample connections, none;
    connections.Add(static_cast<double>(opened));
    none.Add(0);
    Row("P5 new TCP connections in 50 more calls", connections, none, "0 (one for all)", AtMost(0));

    // P4: a reload until the list is painted, for a long list against 10
    // items: the call (fake service, worker thread), showing the list, the
    // kept copy's write, and a paint of the window.
    std::map<int, Sample> reload, render;
    std::vector<std::unique_ptr<ListWindowAt>> windows;
    for (int items : {10, 1000, 10000}) windows.push_back(std::make_unique<ListWindowAt>(items, user10));
    for (int i = 0; i < rounds; ++i)
        for (auto& window : windows) {
            reload[window->Items].Add(Microseconds([&] { window->ReloadUntilPainted(); }));
            window->KeptListWritten();
            render[window->Items].Add(Microseconds([&] { window->RenderUntilPainted(); }));
        }
    Row("P4 reload until painted, 1000 vs 10 items (us)", reload[1000], reload[10], "<= 1.5x, < 16667 us",
        [](double ours, double floor) { return ours <= 1.5 * floor && ours < 16667; });
    Row("P4b reload until painted, 10000 vs 10 items (us)", reload[10000], reload[10], "<= 2x", RatioAtMost(2));
    Row("P4 of which: cards and paint, 1000 vs 10 (us)", render[1000], render[10], "(for comparison)", nullptr);
    Row("P4b of which: cards and paint, 10000 vs 10 (us)", render[10000], render[10], "(for comparison)", nullptr);

    // P4c: a reload of 10,000 items that brings one change: the middle item
    // finished, and in the next round open again.
    ListWindowAt& longList = *windows.back();
    const std::string full = TasksAnswer(10000), oneFinished = TasksAnswer(10000, 5000);
    Sample changed;
    for (int i = 0; i < rounds; ++i) {
        longList.Fake.Route("GET", "/api/v1/tasks", test::ScriptedReply::Json(200, i % 2 ? full : oneFinished));
        changed.Add(Microseconds([&] { longList.ReloadUntilPainted(); }));
        longList.KeptListWritten();
    }
    Row("P4c reload of 10000 items after one finish, vs 10 (us)", changed, reload[10], "(for comparison)", nullptr);
    windows.clear();

    // P2b: peak memory of a process whose window shows 10,000 items, against
    // one showing 10, per item.
    Sample perItem, zero;
    for (int i = 0; i < rounds; ++i) perItem.Add((PeakKbShowing(10000) - PeakKbShowing(10)) / 9990);
    zero.Add(1);
    Row("P2b extra peak RSS per item, 10000 vs 10 (KB)", perItem, zero, "<= 1 KB", AtMost(1.0));

    // P6: reading a 1,000-item answer, against parsing alone.
    std::string answer;
    {
        CURL* fetch = curl_easy_init();
        curl_slist* auth = curl_slist_append(nullptr, ("Authorization: Bearer " + token1000).c_str());
        curl_easy_setopt(fetch, CURLOPT_URL, (service.Base + "/api/v1/tasks").c_str());
        curl_easy_setopt(fetch, CURLOPT_HTTPHEADER, auth);
        curl_easy_setopt(fetch, CURLOPT_WRITEFUNCTION, &Append);
        curl_easy_setopt(fetch, CURLOPT_WRITEDATA, &answer);
        curl_easy_perform(fetch);
        curl_slist_free_all(auth);
        curl_easy_cleanup(fetch);
    }
    Sample reading, viaDocument, parsing;
    for (int i = 0; i < rounds * 5; ++i) {
        reading.Add(Microseconds([&] {
            TApiUser user;
            int32_t count = 0;
            TTodoItems tasks;
            ReadListAnswer(answer, "open_count", &user, count, tasks);
        }));
        viaDocument.Add(Microseconds([&] {
            const auto document = nlohmann::json::parse(answer);
            UserFromJson(JObject(&document, "user"));
            ReadObjects(&document, "tasks", &ItemFromJson);
        }));
        parsing.Add(Microseconds([&] { const auto document = nlohmann::json::parse(answer); }));
    }
    Row("P6 reading a 1000-item answer (us)", reading, parsing, "<= 0.5x", RatioAtMost(0.5));
    Row("P6 the same through the parsed document (us)", viaDocument, parsing, "(for comparison)", nullptr);
    return 0;
}
