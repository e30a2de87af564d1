#include "run/PrintSteps.h"

#include "Error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vornalis {
namespace {

using Kind = PrintStep::Kind;
using Names = std::vector<std::string>;

PrintRun RunOf(std::size_t pageCount) {
    PrintRun run;
    run.pageCount = pageCount;
    for (std::size_t i = 0; i < pageCount / 2; ++i) {
        run.spreadNames.push_back(std::to_string(i / 2 + 1) + (i % 2 == 0 ? "a" : "b"));
    }
    run.spreadExtension = ".png";
    return run;
}

std::vector<Kind> KindsOf(const PrintSteps& plan) {
    std::vector<Kind> kinds;
    for (const PrintStep& step : plan.steps) {
        kinds.push_back(step.kind);
    }
    return kinds;
}

TEST(PlanPrintSteps, PrintsBothSidesAtOnceOrEachSideApartThenNestsFoldsAndStaples) {
    struct Case {
        std::string name;
        std::size_t pageCount;
        std::optional<ManualDuplex> manual;
        std::string pdfFile;
        std::vector<Kind> kinds;
        std::vector<Names> files; // of each printing step, in order
        bool turnEachPage;
    };
    const std::vector<Kind> duplex = {Kind::printBothSides, Kind::nestSheets, Kind::foldAndStaple};
    const std::vector<Kind> manual = {Kind::printFronts,  Kind::takeStack,  Kind::turnStack,
                                      Kind::putStackBack, Kind::printBacks, Kind::nestSheets,
                                      Kind::foldAndStaple};
    const Case cases[] = {
        {"duplex, PDF", 8, std::nullopt, "b.pdf", duplex, {{"b.pdf"}}, false},
        {"duplex, spread files",
         8,
         std::nullopt,
         "",
         duplex,
         {{"1a.png", "1b.png", "2a.png", "2b.png"}},
         false},
        {"one sheet: nothing to nest",
         4,
         std::nullopt,
         "",
         {Kind::printBothSides, Kind::foldAndStaple},
         {{"1a.png", "1b.png"}},
         false},
        {"manual, PDF", 12, ManualDuplex{}, "b.pdf", manual, {{"b.pdf"}, {"b-backs.pdf"}}, false},
        {"manual, PDF turned already",
         12,
         ManualDuplex{BackOrder::same, true},
         "b.pdf",
         manual,
         {{"b.pdf"}, {"b-backs.pdf"}},
         false},
        {"manual, spread files in reverse",
         12,
         ManualDuplex{BackOrder::reverse, false},
         "",
         manual,
         {{"1a.png", "2a.png", "3a.png"}, {"3b.png", "2b.png", "1b.png"}},
         false},
        {"manual, spread files turned by the dialogue",
         8,
         ManualDuplex{BackOrder::same, true},
         "",
         manual,
         {{"1a.png", "2a.png"}, {"1b.png", "2b.png"}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintRun run = RunOf(c.pageCount);
        run.manualDuplex = c.manual;
        run.pdfFile = c.pdfFile;
        const PrintSteps plan = PlanPrintSteps(run);
        EXPECT_EQ(plan.sheetCount, c.pageCount / 4);
        EXPECT_EQ(KindsOf(plan), c.kinds);
        std::vector<Names> files;
        for (const PrintStep& step : plan.steps) {
            if (!step.files.empty()) {
                files.push_back(step.files);
            }
            if (step.kind == Kind::printBacks) {
                EXPECT_EQ(step.turnEachPage, c.turnEachPage);
            }
        }
        EXPECT_EQ(files, c.files);
    }
}

TEST(PlanPrintSteps, RefusesAPageCountWithoutItsSpreadNames) {
    for (const std::size_t pageCount : {0u, 6u}) {
        EXPECT_THROW(PlanPrintSteps(RunOf(pageCount)), EngineError) << pageCount;
    }
    PrintRun shortOfNames = RunOf(8);
    shortOfNames.spreadNames.pop_back();
    EXPECT_THROW(PlanPrintSteps(shortOfNames), EngineError);
}

// Both wordings carry what the user acts on: the sheet count, the files, the
// sides they hold, where the spine goes.
TEST(PrintStepsText, EnglishAndJapaneseNameTheFilesSidesAndSpine) {
    PrintRun run = RunOf(8);
    run.manualDuplex = ManualDuplex{};
    run.pdfFile = "book.pdf";
    run.binding = Binding::left;
    const PrintSteps plan = PlanPrintSteps(run);
    EXPECT_EQ(
        PrintStepsText(plan),
        "8 pages on 2 sheets of paper, each side printed apart on a printer without duplex:\n"
        "1. Print book.pdf (the fronts 1a, 2a) on one side of the paper.\n"
        "2. Take the printed stack out of the output tray without changing its order.\n"
        "3. Turn the stack over along its short edge.\n"
        "4. Put it back into the paper tray.\n"
        "5. Print book-backs.pdf (the backs 2b, 1b) on the blank sides.\n"
        "6. Keep the sheets in the order printed and nest them, a sides out: sheet 2 (2a, 2b) inside sheet 1 "
        "(1a, 1b).\n"
        "7. Fold the stack in the middle, 1a outside, and staple it twice along the fold from the outside. "
        "The "
        "fold is the spine, on the left of the cover (left binding).\n");
    const std::string japanese = PrintStepsJapaneseText(plan);
    for (const char* part :
         {"8ページの冊子を用紙2枚に", "1. book.pdf（表面：1a、2a）を", "束を短辺に沿って裏返します。",
          "5. book-backs.pdf（裏面：2b、1b）を", "用紙1（1a、1b）の内側に用紙2", "左綴じ"}) {
        EXPECT_NE(japanese.find(part), std::string::npos) << part << "\n" << japanese;
    }
    EXPECT_EQ(std::count(japanese.begin(), japanese.end(), '\n'), 8);
}

} // namespace
} // namespace vornalis
