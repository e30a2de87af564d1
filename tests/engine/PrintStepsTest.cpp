/*
 * Checks PlanPrintSteps, which turns a PrintRun into an ordered list of hand steps for printing
 * and assembling a booklet. It also checks the English and Japanese texts written from that plan.
 * RunOf builds a run with two spread names per sheet, named by sheet number and side. KindsOf
 * reduces a plan to its step kinds, so each case states the whole sequence in one line. The cases
 * cover duplex and manual printing, PDF or per-spread files, and signatures.
 */
#include "run/PrintSteps.h"

#include "Error.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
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
    // Only printing steps carry files. With a PDF, the backs go into a second file named from the
    // first with -backs before the extension. With spread files, the fronts are the a sides and
    // the backs the b sides, listed last sheet first under BackOrder::reverse. ManualDuplex's flag
    // sets turnEachPage on the backs step only for spread files; with a PDF it stays false. Four
    // pages make a single sheet, so there is no nesting step.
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
        // Four pages to a sheet, so 12 pages give 3.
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
    // Both 0 and 6 pages throw, even though RunOf gives 6 pages its three names, so the count
    // itself is refused.
    for (const std::size_t pageCount : {0u, 6u}) {
        EXPECT_THROW(PlanPrintSteps(RunOf(pageCount)), EngineError) << pageCount;
    }
    PrintRun shortOfNames = RunOf(8);
    // A run one name short of pageCount / 2 throws as well.
    shortOfNames.spreadNames.pop_back();
    EXPECT_THROW(PlanPrintSteps(shortOfNames), EngineError);
}

// Signatures of two sheets, the last of what is left: each is nested and
// folded on its own, then they are bound together. A signature that holds
// every sheet is the saddle-stitched booklet.
TEST(PlanPrintSteps, SignaturesAreNestedAndFoldedEachOnItsOwn) {
    struct Case {
        std::size_t pageCount;
        std::size_t signatureSheets;
        std::vector<std::pair<std::size_t, std::size_t>> signatures; // first sheet, sheet count
    };
    // Signatures take signatureSheets sheets each, in order, and the last takes what is left: 20
    // pages are 5 sheets, split 2, 2, 1. When one signature would hold every sheet, as with 4 or 9
    // for 16 pages, the list stays empty. The plan is then the whole-stack nest and staple.
    const Case cases[] = {
        {24, 2, {{0, 2}, {2, 2}, {4, 2}}},
        {20, 2, {{0, 2}, {2, 2}, {4, 1}}},
        {16, 1, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
        {16, 4, {}},
        {16, 9, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pageCount) + " pages, signatures of " +
                     std::to_string(c.signatureSheets));
        PrintRun run = RunOf(c.pageCount);
        run.signatureSheets = c.signatureSheets;
        const PrintSteps plan = PlanPrintSteps(run);
        std::vector<std::pair<std::size_t, std::size_t>> signatures;
        for (const SignatureSheets& signature : plan.signatures) {
            signatures.emplace_back(signature.firstSheet, signature.sheetCount);
        }
        EXPECT_EQ(signatures, c.signatures);
        // With signatures, nestSignatures and foldSignatures take the places of nestSheets and
        // foldAndStaple.
        EXPECT_EQ(
            KindsOf(plan),
            c.signatures.empty()
                ? (std::vector<Kind>{Kind::printBothSides, Kind::nestSheets, Kind::foldAndStaple})
                : (std::vector<Kind>{Kind::printBothSides, Kind::nestSignatures, Kind::foldSignatures}));
    }
}

TEST(PrintStepsText, SignaturesAreNamedWithTheirSheetsAndOutsideSpread) {
    PrintRun run = RunOf(20);
    run.signatureSheets = 2;
    const PrintSteps plan = PlanPrintSteps(run);
    // Compared whole: one header line, then one line per step. Each signature is named by its
    // sheet range and its outside a side, with sheets counted from 1.
    EXPECT_EQ(
        PrintStepsText(plan),
        "20 pages on 5 sheets of paper, printed on both sides:\n"
        "1. Print 1a.png, 1b.png, 2a.png, 2b.png, 3a.png, 3b.png, 4a.png, 4b.png, 5a.png, 5b.png in "
        "this order on both sides of the paper, flipping on the short edge: each sheet's a side is its "
        "front, its b side its back.\n"
        "2. Keep the sheets in the order printed and part them into 3 signatures, each nested a sides out, "
        "every sheet inside the one before it: signature 1, sheets 1 to 2 (1a outside); signature 2, "
        "sheets 3 to 4 (3a outside); signature 3, sheet 5 (5a outside).\n"
        "3. Fold each signature in the middle, its first spread outside, and stack the signatures in "
        "order, signature 1 at the front of the book. Bind them at the folds, sewn or glued, or stapled "
        "through from the side: the folds are the spine, on the right of the cover (right binding).\n");
    const std::string japanese = PrintStepsJapaneseText(plan);
    // The Japanese text is checked by fragments that carry the same facts. Its 4 newlines are the
    // header plus three steps.
    for (const char* part : {"20ページの冊子を用紙5枚に", "3つの折丁に分け", "第1折は用紙1〜2（1a が外側）",
                             "第3折は用紙5（5a が外側）", "第1折が表紙側", "平綴じ", "右綴じ"}) {
        EXPECT_NE(japanese.find(part), std::string::npos) << part << "\n" << japanese;
    }
    EXPECT_EQ(std::count(japanese.begin(), japanese.end(), '\n'), 4);
}

// Both wordings carry what the user acts on: the sheet count, the files, the
// sides they hold, where the spine goes.
TEST(PrintStepsText, EnglishAndJapaneseNameTheFilesSidesAndSpine) {
    PrintRun run = RunOf(8);
    run.manualDuplex = ManualDuplex{};
    run.pdfFile = "book.pdf";
    run.binding = Binding::left;
    const PrintSteps plan = PlanPrintSteps(run);
    // With the default ManualDuplex the backs are listed last sheet first, 2b then 1b, in
    // book-backs.pdf, and left binding puts the spine on the left.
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
    // Eight newlines: the header and the seven steps.
    EXPECT_EQ(std::count(japanese.begin(), japanese.end(), '\n'), 8);
}

} // namespace
} // namespace vornalis
