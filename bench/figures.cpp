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
#include <QScrollArea>

#include "child_process.h"
#include "fake_service.h"
#include "main_form.h"
#include "tovik_api.h"
#include "tovik_list_reader.h"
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

template <class F>
double Microseconds(F&& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// ---- the stand-in service with accounts of 10, 100 and 1,000 items

struct Service {
    test::ChildProcess Process;
    std::string Base;
    int Port;
    explicit Service(int port)
        : Process({TOVIK_DEVSERVER_PATH, "--port", std::to_string(port), "--db", ":memory:"}), Port(port) {
        Process.WaitForLine("listening on ");
        Base = "http://127.0.0.1:" + std::to_string(port);
    }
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
            const auto line = Process.WaitForLine("code for " + email + ": ");
            token = api.VerifyCode(email, line->substr(line->size() - 6), user);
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

Launch RunToFirstPaint(const std::string& program, const std::string& home) {
    const std::string report = home + "/first-paint";
    std::filesystem::remove(report);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::string launched = std::to_string(now.tv_sec * 1'000'000'000LL + now.tv_nsec);
    std::vector<std::string> env = {"LD_PRELOAD=" TOVIK_FIRST_PAINT_HOOK, "TOVIK_BENCH_LAUNCH_NS=" + launched,
                                    "TOVIK_BENCH_REPORT=" + report, "HOME=" + home, "QT_QPA_PLATFORM=xcb"};
    test::ChildProcess child({program}, env);
    child.WaitForExit(std::chrono::seconds(30));
    Launch launch;
    std::ifstream(report) >> launch.Microseconds >> launch.PeakKb;
    return launch;
}

std::string HomeFor(const std::string& token, const TApiUser& user) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tovik-bench-XXXXXX").string();
    const std::string home = ::mkdtemp(pattern.data());
    std::filesystem::create_directories(home + "/.config/TovikTodo");
    std::ofstream(home + "/.config/TovikTodo/accounts.dat")
        << R"({"accounts":[{"user_id":)" << user.Id << R"(,"email":")" << user.Email << R"(","token":")" << token
        << R"("}],"active":0})";
    return home;
}

// A start that loads the list once, so that the next start finds it kept.
// Returns false when no list was kept within the time.
bool KeepList(const std::string& home) {
    test::ChildProcess child({TOVIK_BENCH_CLIENT}, {"HOME=" + home, "QT_QPA_PLATFORM=xcb"});
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        std::error_code error;
        if (!std::filesystem::is_empty(home + "/.cache/TovikTodo", error) && !error) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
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

// ---- P4, P2b: a list window over a fake service answering `items` items

std::string TasksAnswer(int items) {
    std::string tasks;
    for (int i = 0; i < items; ++i)
        tasks += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(i + 1) +
                 R"(,"ref":7,"title":"Item with a title","due_label":"Fri 9:00","urgent":true})";
    return R"({"tasks":[)" + tasks + "]}";
}

struct ListWindowAt {
    int Items;
    test::FakeService Fake;
    std::unique_ptr<TAccountStore> Store;
    std::unique_ptr<TTovikApi> Api;
    std::unique_ptr<TfrmMain> Window;

    ListWindowAt(int items, const TApiUser& user) : Items(items) {
        Fake.Route("GET", "/api/v1/tasks", test::ScriptedReply::Json(200, TasksAnswer(items)));
        std::string homePattern = (std::filesystem::temp_directory_path() / "tovik-bench-XXXXXX").string();
        ::setenv("HOME", ::mkdtemp(homePattern.data()), 1);
        TProtector::Key key{};
        Store = std::make_unique<TAccountStore>(std::make_shared<TFixedKeyProtector>(key));
        Store->Add("tok", user);
        Api = std::make_unique<TTovikApi>(Fake.BaseUrl());
        Window = std::make_unique<TfrmMain>(nullptr, *Store, *Api);
        Window->show();
        ReloadUntilPainted();
    }
    void WaitIdle() {
        while (Window->Busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    void ReloadUntilPainted() {
        Window->LoadList();
        WaitIdle();
        Window->repaint();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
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
    test::ChildProcess child({"/proc/self/exe", "--peak-showing", std::to_string(items)}, {"QT_QPA_PLATFORM=offscreen"});
    const auto line = child.WaitForLine("peak ");
    child.WaitForExit(std::chrono::seconds(30));
    return line ? std::stod(line->substr(line->find("peak ") + 5)) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--peak-showing") {
        int qtArgc = 1;
        QApplication app(qtArgc, argv);
        RegisterFontSubstitutions();
        TApiUser user;
        user.Id = 1;
        user.Email = "bench@example.com";
        ListWindowAt window(std::atoi(argv[2]), user);
        std::printf("peak %ld\n", PeakKbOfThisProcess());
        std::fflush(stdout);
        return 0;
    }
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

    std::printf("| %-46s | %10s | %10s | %10s | %10s | %7s | %-22s | %-5s |\n", "Figure", "ours med", "ours min",
                "floor med", "floor min", "ratio", "goal", "holds");
    std::printf("|%s|\n", std::string(146, '-').c_str());

    // P1 and P2: interleaved launches.
    const std::string home10 = HomeFor(token10, user10), home100 = HomeFor(token100, user100),
                      home1000 = HomeFor(token1000, user1000);
    const std::string home100Kept = HomeFor(token100, user100);
    if (!KeepList(home100Kept)) std::fprintf(stderr, "the 100-item list was not kept; P1c measures no cache\n");
    Sample bareTime, appTime, keptTime, bareRss, app10Rss, app1000Rss;
    for (int i = 0; i < rounds; ++i) {
        const Launch bare = RunToFirstPaint(TOVIK_BARE_WINDOW, home10);
        const Launch app100 = RunToFirstPaint(TOVIK_BENCH_CLIENT, home100);
        keptTime.Add(RunToFirstPaint(TOVIK_BENCH_CLIENT, home100Kept).Microseconds / 1000);
        const Launch app10 = RunToFirstPaint(TOVIK_BENCH_CLIENT, home10);
        const Launch app1000 = RunToFirstPaint(TOVIK_BENCH_CLIENT, home1000);
        bareTime.Add(bare.Microseconds / 1000);
        bareRss.Add(bare.PeakKb);
        appTime.Add(app100.Microseconds / 1000);
        app10Rss.Add(app10.PeakKb);
        app1000Rss.Add(app1000.PeakKb);
    }
    Row("P1 exec to first paint, 100 items, no cache (ms)", appTime, bareTime, "<= 1.3x", RatioAtMost(1.3));
    Row("P1c exec to first paint, 100 items kept (ms)", keptTime, bareTime, "<= 1.2x", RatioAtMost(1.2));
    Row("P2a peak RSS, 10 items (KB)", app10Rss, bareRss, "<= 1.3x", RatioAtMost(1.3));
    Sample perItemAtStart, one;
    for (size_t i = 0; i < app10Rss.values.size(); ++i)
        perItemAtStart.Add((app1000Rss.values[i] - app10Rss.values[i]) / 990);
    one.Add(1);
    Row("P2 at first paint, per item, 1000 vs 10 (KB)", perItemAtStart, one, "(for comparison)", nullptr);

    // P3: one list load, the client against raw libcurl on one connection.
    TTovikApi api(service.Base);
    CURL* raw = curl_easy_init();
    curl_slist* headers = nullptr;
    const std::vector<std::string> lines = {"Accept: application/json", "Content-Type: application/json",
                                            "User-Agent: TovikTodo/1.0", "Authorization: Bearer " + token100};
    for (const std::string& h : lines)
        headers = curl_slist_append(headers, h.c_str());
    curl_easy_setopt(raw, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(raw, CURLOPT_WRITEFUNCTION, &Discard);
    Sample ourLoad, rawLoad;
    for (int i = 0; i < rounds * 10; ++i) {
        ourLoad.Add(Microseconds([&] {
            TApiUser user;
            int32_t count = 0;
            api.Tasks(token100, user, count);
            api.Chat(token100, 0);
        }));
        rawLoad.Add(Microseconds([&] {
            for (const char* path : {"/api/v1/tasks", "/api/v1/chat"}) RawGet(raw, service.Base + path);
        }));
    }
    Row("P3 one list load, 100 items (us)", ourLoad, rawLoad, "<= 1.1x", RatioAtMost(1.1));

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
            render[window->Items].Add(Microseconds([&] { window->RenderUntilPainted(); }));
        }
    Row("P4 reload until painted, 1000 vs 10 items (us)", reload[1000], reload[10], "<= 1.5x, < 16667 us",
        [](double ours, double floor) { return ours <= 1.5 * floor && ours < 16667; });
    Row("P4b reload until painted, 10000 vs 10 items (us)", reload[10000], reload[10], "<= 3x", RatioAtMost(3));
    Row("P4 of which: cards and paint, 1000 vs 10 (us)", render[1000], render[10], "(for comparison)", nullptr);
    Row("P4b of which: cards and paint, 10000 vs 10 (us)", render[10000], render[10], "(for comparison)", nullptr);
    windows.clear();

    // P2b: peak memory of a process whose window shows 10,000 items, against
    // one showing 10, per item.
    Sample perItem, zero;
    for (int i = 0; i < rounds; ++i)
        perItem.Add((PeakKbShowing(10000) - PeakKbShowing(10)) / 9990);
    zero.Add(1);
    Row("P2b extra peak RSS per item, 10000 vs 10 (KB)", perItem, zero, "<= 1 KB", AtMost(1.0));

    // P6: reading a 1,000-item answer, against parsing alone.
    std::string answer;
    {
        CURL* fetch = curl_easy_init();
        curl_slist* auth = curl_slist_append(nullptr, ("Authorization: Bearer " + token1000).c_str());
        curl_easy_setopt(fetch, CURLOPT_URL, (service.Base + "/api/v1/tasks").c_str());
        curl_easy_setopt(fetch, CURLOPT_HTTPHEADER, auth);
        curl_easy_setopt(fetch, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
            static_cast<std::string*>(out)->append(data, size * count);
            return size * count;
        });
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
    Row("P6 reading a 1000-item answer (us)", reading, parsing, "<= 1.0x", RatioAtMost(1.0));
    Row("P6 the same through the parsed document (us)", viaDocument, parsing, "(for comparison)", nullptr);
    return 0;
}
