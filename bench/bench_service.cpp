// How long reading a list answer (through the document and straight from
// the parser's events) and writing a request body take.
#include <benchmark/benchmark.h>

#include "tovik_answer_reader.h"
#include "tovik_json.h"
#include "tovik_models.h"

namespace {

nlohmann::json ListAnswer(int items) {
    // Made an array at once, since a default json is null and would stay so with no items.
    nlohmann::json tasks = nlohmann::json::array();
    for (int i = 0; i < items; ++i) {
        // The count never passes the total, because 4 divides 12: item 7 gets 3 of 7, item 12 gets
        // 0 of 0.
        tasks.push_back({{"id", i},
                         {"ref", i},
                         {"title", "Item number " + std::to_string(i)},
                         {"notes", "Some notes"},
                         {"due_label", "Fri 9:00"},
                         {"due_at", "2026-12-18T09:00:00+0000"},
                         {"urgent", i % 3 == 0},
                         {"progress_count", i % 4},
                         {"progress_blocks_total", i % 12}});
    }
    return {{"open_count", items}, {"tasks", tasks}, {"user", {{"id", 1}, {"email", "a@b"}}}};
}

// The text is built before the loop, so only parsing, reading and freeing the results are timed.
void ParseAndReadList(benchmark::State& state) {
    const std::string text = ListAnswer(static_cast<int>(state.range(0))).dump();
    for (auto _ : state) {
        nlohmann::json answer = nlohmann::json::parse(text);
        auto items = tovik::ReadObjects(&answer, "tasks", &tovik::ItemFromJson);
        benchmark::DoNotOptimize(items);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
// Each Arg is a separate run and arrives as state.range(0), the number of items.
BENCHMARK(ParseAndReadList)->Arg(10)->Arg(100)->Arg(1000);

// Reads the same text as ParseAndReadList, so their byte rates compare, though this one is also
// given a user and a count to fill.
void ReadListWithTheFastReader(benchmark::State& state) {
    const std::string text = ListAnswer(static_cast<int>(state.range(0))).dump();
    for (auto _ : state) {
        tovik::TApiUser user;
        int32_t count = 0;
        tovik::TTodoItems items;
        tovik::ReadListAnswer(text, "open_count", &user, count, items);
        benchmark::DoNotOptimize(items);
    }
    // Bytes over all rounds, from which the library reports a rate that can be compared between
    // list sizes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ReadListWithTheFastReader)->Arg(10)->Arg(100)->Arg(1000);

// The payload is built once, so only the writing is timed; its title holds quotes, which JSON must
// escape.
void WritePayload(benchmark::State& state) {
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    payload["title"] = "call the dentist \"now\" / tomorrow 9am";
    payload["due"] = "tomorrow 9am";
    for (auto _ : state) benchmark::DoNotOptimize(tovik::WriteJson(payload));
}
BENCHMARK(WritePayload);

}  // namespace
