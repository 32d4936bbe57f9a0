// How long painting item cards takes, on the offscreen platform.
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QImage>

#include "item_card.h"
#include "main_form.h"
#include "temp_home.h"
#include "tovik_api.h"
#include "tovik_store.h"
#include "tovik_theme.h"

namespace {

// Sets notes, a code, a due label, the flags and the progress fields together, so that one card
// carries them all.
tovik::TTodoItem BusyItem() {
    tovik::TTodoItem item;
    item.Id = 1;
    item.Ref = 12;
    item.Title = "Paint the garden fence before the weekend";
    item.Notes = "Buy more white paint first";
    item.Code = "WK-7";
    item.DueLabel = "Fri 9:00";
    item.Overdue = true;
    item.Urgent = true;
    item.InCalendar = true;
    item.ProgressCount = 3;
    item.ProgressBlocksTotal = 14;
    item.ProgressNote = "first coat done";
    item.ProgressLabel = "updated yesterday";
    return item;
}

// Only render is timed; the store, the window, the card and the image are made once before the
// loop. The card is declared after its parent `host`, so it is destroyed first and the parent
// never deletes an object on the stack.
void PaintCard(benchmark::State& state) {
    tovik::TProtector::Key key{};
    tovik::TAccountStore store(std::make_shared<tovik::TFixedKeyProtector>(key));
    tovik::TTovikApi api("http://127.0.0.1:9");
    tovik::TfrmMain host(nullptr, store, api);
    tovik::TItemCard card(&host, BusyItem(), std::make_shared<tovik::TCardActions>());
    card.resize(424, tovik::TItemCard::HeightFor(card.Item()));
    QImage image(card.size(), QImage::Format_RGB32);
    for (auto _ : state) card.render(&image);
}
BENCHMARK(PaintCard);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // A home of its own: the store must not touch the user's accounts.
    const tovik::test::TempHome home;
    // Must exist before a benchmark makes a widget. It also takes Qt's own options out of argv
    // before the benchmark library reads the rest.
    QApplication app(argc, argv);
    tovik::RegisterFontSubstitutions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
