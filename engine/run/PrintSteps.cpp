/*
 * Turns a run's settings into the steps of printing, folding and binding its booklet, and words
 * those steps as numbered instructions in English or Japanese. PrintRunOf gathers what the plan
 * needs from the settings. PlanPrintSteps checks the page count, works out the signatures, builds
 * the printing steps for a duplex printer or for manual duplex, and then appends the nesting and
 * folding steps. The wording functions read only the finished PrintSteps. Each step kind has one
 * sentence per language, and Numbered writes those sentences under a heading through a StepWording
 * pointer, so both languages share one loop.
 */
#include "run/PrintSteps.h"

#include "Error.h"
#include "codecs/Formats.h"
#include "lists/BookletPages.h"
#include "lists/Signatures.h"
#include "run/BookletArrange.h"
#include "write/BookletPdf.h"

namespace vornalis {

namespace {

using Step = PrintStep;
using Kind = PrintStep::Kind;
using Names = std::vector<std::string>;

// A step that carries only its kind, as the stack-handling, nesting and folding steps need; its
// files, sides and flags keep their defaults.
Step Plain(Kind kind) {
    Step step;
    step.kind = kind;
    return step;
}

// A printing step keeps files (what goes to the printer) apart from sides (the spread names those
// files hold), so the wording can name the spreads even when one PDF holds them all.
Step Printing(Kind kind, Names files, Names sides) {
    Step step = Plain(kind);
    step.files = std::move(files);
    step.sides = std::move(sides);
    return step;
}

// Takes the names at the given spread indices, in that order, each with the suffix appended; names
// {a, b, c} with spreads {2, 0} and suffix ".png" give {c.png, a.png}. at() throws
// std::out_of_range for an index past the names.
Names Pick(const Names& names, const std::vector<std::size_t>& spreads, const std::string& suffix = {}) {
    Names picked;
    for (const std::size_t i : spreads) {
        picked.push_back(names.at(i) + suffix);
    }
    return picked;
}

// What one printing takes: the PDF given, or the spread files in order.
Names FilesToPrint(const PrintRun& run, const std::string& pdfFile, const std::vector<std::size_t>& spreads) {
    return pdfFile.empty() ? Pick(run.spreadNames, spreads, run.spreadExtension) : Names{pdfFile};
}

std::vector<Step> PrintingSteps(const PrintRun& run) {
    // Each spread is two pages, so 12 pages give 6 spreads; PlanPrintSteps has already checked
    // that the page count is a multiple of 4.
    const std::size_t spreadCount = run.pageCount / 2;
    // A duplex printer takes every spread in one pass. longEdge follows rotateBacks, and the
    // wording then tells the reader that the b sides were turned for the long-edge flip.
    if (!run.manualDuplex) {
        const std::vector<std::size_t> all = SpreadsInOrder(spreadCount);
        Step both =
            Printing(Kind::printBothSides, FilesToPrint(run, run.pdfFile, all), Pick(run.spreadNames, all));
        both.longEdge = run.rotateBacks;
        return {both};
    }
    const std::vector<std::size_t> fronts = FrontSpreads(spreadCount);
    const std::vector<std::size_t> backs = BackSpreads(spreadCount, run.manualDuplex->backs);
    // With a PDF, the backs go to their own file as BacksPdfFile names it; without one, the backs
    // are printed from the spread files.
    const std::string backsPdf = run.pdfFile.empty() ? std::string() : BacksPdfFile(run.pdfFile);
    Step backSides =
        Printing(Kind::printBacks, FilesToPrint(run, backsPdf, backs), Pick(run.spreadNames, backs));
    // The backs' PDF is turned already; spread files are turned by the print dialogue.
    backSides.turnEachPage = run.pdfFile.empty() && run.manualDuplex->turnBacks;
    // Manual duplex takes five steps in this order: the fronts, then the stack taken out, turned
    // and put back, then the backs, which print on the blank sides of that same stack.
    return {
        Printing(Kind::printFronts, FilesToPrint(run, run.pdfFile, fronts), Pick(run.spreadNames, fronts)),
        Plain(Kind::takeStack),
        Plain(Kind::turnStack),
        Plain(Kind::putStackBack),
        backSides,
    };
}

// The signatures the sheets are folded into, as the spreads are placed in
// them; none when all the sheets make one.
std::vector<SignatureSheets> SignaturesOf(const PrintRun& run) {
    std::vector<SignatureSheets> signatures;
    // Sheet k holds spreads 2k and 2k + 1, so PlaceSpread is asked where each sheet's first spread
    // falls. A sheet placed first in its group (place.sheet 0) opens a signature of groupSheets
    // sheets.
    for (std::size_t sheet = 0; sheet < run.pageCount / 4; ++sheet) {
        const SpreadPlace place = PlaceSpread(run.pageCount, run.signatureSheets, 2 * sheet, run.binding);
        if (place.sheet == 0) {
            signatures.push_back({sheet, place.groupSheets});
        }
    }
    // A single group is the whole booklet saddle-stitched, so the list is emptied and the plan
    // falls back to nesting and stapling.
    if (signatures.size() < 2) {
        signatures.clear();
    }
    return signatures;
}

// Joins the items with the separator between them and none before the first; {a, b, c} with ", "
// gives "a, b, c".
std::string Listed(const Names& items, const char* separator) {
    std::string text;
    for (const std::string& item : items) {
        text += (text.empty() ? "" : separator) + item;
    }
    return text;
}

// ---- English

std::string English(const Names& items) {
    return Listed(items, ", ");
}

// The PDF with the sides it holds, or the spread files in order.
std::string EnglishFiles(const Step& step, const char* sides) {
    // One file is either the PDF or the only spread file of a side. Named sides add the spreads it
    // holds, as in "book.pdf (the fronts s1, s4)". An empty sides string, as printing both sides
    // passes, leaves the file bare.
    if (step.files.size() == 1) {
        return step.files[0] +
               (sides[0] == '\0' ? "" : std::string(" (the ") + sides + " " + English(step.sides) + ")");
    }
    // Several spread files are listed in print order, as in "the backs s2.png, s3.png in this
    // order".
    return (sides[0] == '\0' ? "" : std::string("the ") + sides + " ") + English(step.files) +
           " in this order";
}

// Sheet k, counted from 0, is printed with its number from 1 and named by its two spreads, 2k and
// 2k + 1.
std::string EnglishSheet(const PrintSteps& plan, std::size_t sheet) {
    return "sheet " + std::to_string(sheet + 1) + " (" + plan.spreadNames.at(2 * sheet) + ", " +
           plan.spreadNames.at(2 * sheet + 1) + ")";
}

std::string EnglishNesting(const PrintSteps& plan) {
    // Reached only for more than one sheet, so sheets 0 and 1 exist. Five sheets read "sheet 2
    // (...) inside sheet 1 (...), sheet 3 inside sheet 2, and so on up to sheet 5, the innermost."
    std::string text =
        "Keep the sheets in the order printed and nest them, a sides out: " + EnglishSheet(plan, 1) +
        " inside " + EnglishSheet(plan, 0);
    if (plan.sheetCount > 2) {
        text += ", sheet 3 inside sheet 2";
    }
    if (plan.sheetCount > 3) {
        text += ", and so on up to sheet " + std::to_string(plan.sheetCount) + ", the innermost";
    }
    return text + ".";
}

std::string EnglishSignature(const PrintSteps& plan, std::size_t k) {
    const SignatureSheets& signature = plan.signatures[k];
    // first and last are sheet numbers counted from 1. A firstSheet of 4 with 4 sheets gives
    // "sheets 5 to 8", and a one-sheet signature gives just "sheet 5". The outside spread is the
    // first spread of the signature's first sheet.
    const std::size_t first = signature.firstSheet + 1;
    const std::size_t last = signature.firstSheet + signature.sheetCount;
    return "signature " + std::to_string(k + 1) + ", " +
           (first == last ? "sheet " + std::to_string(first)
                          : "sheets " + std::to_string(first) + " to " + std::to_string(last)) +
           " (" + plan.spreadNames.at(2 * signature.firstSheet) + " outside)";
}

std::string EnglishSignatureNesting(const PrintSteps& plan) {
    std::string text = "Keep the sheets in the order printed and part them into " +
                       std::to_string(plan.signatures.size()) +
                       " signatures, each nested a sides out, every sheet inside the one before it: ";
    for (std::size_t k = 0; k < plan.signatures.size(); ++k) {
        // Signatures are joined by semicolons because each one's own text already holds commas.
        text += (k == 0 ? "" : "; ") + EnglishSignature(plan, k);
    }
    return text + ".";
}

std::string EnglishSpine(Binding binding) {
    // Any binding other than right reads as left.
    return binding == Binding::right ? "right of the cover (right binding)."
                                     : "left of the cover (left binding).";
}

std::string EnglishStep(const PrintSteps& plan, const Step& step) {
    // One sentence per kind. The nesting and folding kinds read the sheet count, the names and the
    // binding from the plan, not from the step.
    switch (step.kind) {
    case Kind::printBothSides:
        return "Print " + EnglishFiles(step, "") + " on both sides of the paper, flipping on the " +
               (step.longEdge ? "long edge (the b sides are turned for it)" : "short edge") +
               ": each sheet's a side is its front, its b side its back.";
    case Kind::printFronts:
        return "Print " + EnglishFiles(step, "fronts") + " on one side of the paper.";
    case Kind::takeStack:
        return "Take the printed stack out of the output tray without changing its order.";
    case Kind::turnStack:
        return "Turn the stack over along its short edge.";
    case Kind::putStackBack:
        return "Put it back into the paper tray.";
    case Kind::printBacks:
        // turnEachPage is set only when the backs print from spread files, so the PDF case never
        // asks the reader to turn pages.
        return "Print " + EnglishFiles(step, "backs") + " on the blank sides" +
               (step.turnEachPage ? ", each page turned by 180 degrees in the print dialogue." : ".");
    case Kind::nestSheets:
        return EnglishNesting(plan);
    // spreadNames.at(0), the first spread, is the outside of the folded stack or sheet.
    case Kind::foldAndStaple:
        return std::string("Fold ") + (plan.sheetCount > 1 ? "the stack" : "the sheet") + " in the middle, " +
               plan.spreadNames.at(0) +
               " outside, and staple it twice along the fold from the outside. The fold is the spine, on "
               "the " +
               EnglishSpine(plan.binding);
    case Kind::nestSignatures:
        return EnglishSignatureNesting(plan);
    case Kind::foldSignatures:
        return "Fold each signature in the middle, its first spread outside, and stack the signatures in "
               "order, signature 1 at the front of the book. Bind them at the folds, sewn or glued, or "
               "stapled through from the side: the folds are the spine, on the " +
               EnglishSpine(plan.binding);
    }
    // Reached only for a Kind value outside its enumerators, and gives an empty sentence.
    return {};
}

std::string EnglishSheets(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " sheet" : " sheets");
}

// ---- Japanese

std::string Japanese(const Names& items) {
    // The Japanese lists are joined with the ideographic comma.
    return Listed(items, "、");
}

// The PDF with the sides it holds, or the spread files in order, as the object of a sentence.
std::string JapaneseFiles(const Step& step, const char* sides) {
    // Makes the same choice as EnglishFiles, but the phrase ends as the sentence's object, so the
    // caller can append the verb phrase directly.
    if (step.files.size() == 1) {
        return step.files[0] + (sides[0] == '\0'
                                    ? std::string(" を")
                                    : std::string("（") + sides + "：" + Japanese(step.sides) + "）を");
    }
    return std::string(sides) + (sides[0] == '\0' ? "" : "の ") + Japanese(step.files) + " をこの順に";
}

// Sheet numbers count from 1, as in English.
std::string JapaneseSheet(std::size_t sheet) {
    return "用紙" + std::to_string(sheet + 1);
}

std::string JapaneseNesting(const PrintSteps& plan) {
    // Has the same shape as EnglishNesting and is only reached for two or more sheets. Past three
    // sheets the text jumps to the last sheet, numbered sheetCount.
    std::string text = "用紙を印刷された順のまま、a 面を外側にして重ねます：" + JapaneseSheet(0) + "（" +
                       plan.spreadNames.at(0) + "、" + plan.spreadNames.at(1) + "）の内側に" +
                       JapaneseSheet(1);
    if (plan.sheetCount > 2) {
        text += "、" + JapaneseSheet(1) + "の内側に" + JapaneseSheet(2);
    }
    if (plan.sheetCount > 3) {
        return text + "を入れ、以下同様に" + JapaneseSheet(plan.sheetCount - 1) + "まで続けます。";
    }
    return text + "を入れます。";
}

std::string JapaneseSignatureNesting(const PrintSteps& plan) {
    std::string text = "用紙を印刷された順のまま" + std::to_string(plan.signatures.size()) +
                       "つの折丁に分け、それぞれ a 面を外側にして、各用紙を前の用紙の内側に重ねます：";
    for (std::size_t k = 0; k < plan.signatures.size(); ++k) {
        const SignatureSheets& signature = plan.signatures[k];
        const std::size_t first = signature.firstSheet;
        // Unlike EnglishSignature, last is counted from 0 here and shifted when printed. A
        // firstSheet of 4 with 4 sheets gives first 4 and last 7, which read as sheets 5 to 8.
        const std::size_t last = signature.firstSheet + signature.sheetCount - 1;
        text += (k == 0 ? "" : "、") + std::string("第") + std::to_string(k + 1) + "折は" +
                JapaneseSheet(first) + (first == last ? "" : "〜" + std::to_string(last + 1)) + "（" +
                plan.spreadNames.at(2 * first) + " が外側）";
    }
    return text + "。";
}

std::string JapaneseSpine(Binding binding) {
    return binding == Binding::right ? "表紙から見て右側です（右綴じ）。"
                                     : "表紙から見て左側です（左綴じ）。";
}

// Mirrors EnglishStep kind by kind. The file phrase comes first because the Japanese sentence puts
// its object before the verb.
std::string JapaneseStep(const PrintSteps& plan, const Step& step) {
    switch (step.kind) {
    case Kind::printBothSides:
        return JapaneseFiles(step, "") + "用紙の両面に印刷します（" +
               (step.longEdge ? "長辺で綴じる設定。b 面は180度回転済みです" : "短辺で綴じる設定") +
               "）。各用紙の表が a 面、裏が b 面になります。";
    case Kind::printFronts:
        return JapaneseFiles(step, "表面") + "用紙の片面に印刷します。";
    case Kind::takeStack:
        return "印刷された用紙の束を、順番を変えずに排紙トレイから取り出します。";
    case Kind::turnStack:
        return "束を短辺に沿って裏返します。";
    case Kind::putStackBack:
        return "束を用紙トレイに戻します。";
    case Kind::printBacks:
        return JapaneseFiles(step, "裏面") + "白紙の面に印刷します。" +
               (step.turnEachPage ? "印刷ダイアログで各ページを180度回転させてください。" : "");
    case Kind::nestSheets:
        return JapaneseNesting(plan);
    case Kind::foldAndStaple:
        return std::string(plan.sheetCount > 1 ? "束" : "用紙") + "を中央で二つ折りにし（" +
               plan.spreadNames.at(0) +
               " が外側）、折り目に沿って外側から2か所ホチキスでとめます。折り目が背になり、" +
               JapaneseSpine(plan.binding);
    case Kind::nestSignatures:
        return JapaneseSignatureNesting(plan);
    case Kind::foldSignatures:
        return "各折丁を中央で二つ折りにし（最初の見開きが外側）、第1折が表紙側になるよう順に重ねて、折り目で"
               "綴じます（糸かがりか接着、または横からホチキスで平綴じ）。折り目が背になり、" +
               JapaneseSpine(plan.binding);
    }
    return {};
}

using StepWording = std::string (*)(const PrintSteps&, const Step&);

// Writes the heading on its own line, then each step numbered from 1, each line ended by a line
// feed. word picks the language, so both texts share this loop.
std::string Numbered(const PrintSteps& plan, std::string heading, StepWording word) {
    std::string text = std::move(heading) + "\n";
    for (std::size_t k = 0; k < plan.steps.size(); ++k) {
        text += std::to_string(k + 1) + ". " + word(plan, plan.steps[k]) + "\n";
    }
    return text;
}

} // namespace

PrintRun PrintRunOf(const JoinSettings& settings) {
    PrintRun run;
    // The page count is that of the booklet BookletOfRun builds, not of the raw page list.
    run.pageCount = BookletOfRun(settings).size();
    run.binding = settings.binding;
    // The names are taken as they stand; PlanPrintSteps refuses a run whose name count is not half
    // the page count.
    run.spreadNames = settings.nameList;
    run.spreadExtension = FormatOf(settings.format).extension;
    run.rotateBacks = settings.print.rotateBacks;
    run.manualDuplex = settings.print.manualDuplex;
    run.pdfFile = settings.print.pdfFile;
    run.signatureSheets = settings.print.signatureSheets;
    return run;
}

PrintSteps PlanPrintSteps(const PrintRun& run) {
    // A sheet holds four pages, two spreads on each side, so 12 pages need 6 names and make 3
    // sheets. Any other shape has no folding plan and is refused before anything is built.
    if (run.pageCount == 0 || run.pageCount % 4 != 0 || run.spreadNames.size() != run.pageCount / 2) {
        throw EngineError("no printing steps for " + std::to_string(run.pageCount) + " pages and " +
                          std::to_string(run.spreadNames.size()) + " spread names");
    }
    PrintSteps plan;
    plan.pageCount = run.pageCount;
    plan.sheetCount = run.pageCount / 4;
    plan.binding = run.binding;
    plan.manual = run.manualDuplex.has_value();
    plan.spreadNames = run.spreadNames;
    // The signatures are worked out before the printing steps and decide which finishing steps
    // follow them.
    plan.signatures = SignaturesOf(run);
    plan.steps = PrintingSteps(run);
    // A booklet of several signatures is nested and folded signature by signature and never gets
    // the stapling step.
    if (!plan.signatures.empty()) {
        plan.steps.push_back(Plain(Kind::nestSignatures));
        plan.steps.push_back(Plain(Kind::foldSignatures));
        return plan;
    }
    // A single sheet has nothing to nest in, so it goes straight to folding; 4 pages on a duplex
    // printer give two steps, print and fold.
    if (plan.sheetCount > 1) {
        plan.steps.push_back(Plain(Kind::nestSheets));
    }
    plan.steps.push_back(Plain(Kind::foldAndStaple));
    return plan;
}

std::string PrintStepsText(const PrintSteps& plan) {
    // The heading states the number of pages and sheets and whether each side is printed apart.
    return Numbered(
        plan,
        std::to_string(plan.pageCount) + " pages on " + EnglishSheets(plan.sheetCount) + " of paper, " +
            (plan.manual ? "each side printed apart on a printer without duplex:" : "printed on both sides:"),
        EnglishStep);
}

std::string PrintStepsJapaneseText(const PrintSteps& plan) {
    return Numbered(plan,
                    std::to_string(plan.pageCount) + "ページの冊子を用紙" + std::to_string(plan.sheetCount) +
                        "枚に" +
                        (plan.manual ? "、片面ずつ両面印刷します（両面印刷のできないプリンター向け）："
                                     : "両面印刷します："),
                    JapaneseStep);
}

} // namespace vornalis
