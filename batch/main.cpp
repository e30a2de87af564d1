// vornalis-batch: lists and joins a folder of booklet pages from the command line,
// with the same lists, checks and texts as the window.

#include "CommandLine.h"
#include "EndingSignals.h"
#include "Error.h"
#include "ErrorLines.h"
#include "ProgressReport.h"
#include "RunChecks.h"
#include "ShownNames.h"
#include "TrapWarnings.h"
#include "compose/DummyPage.h"
#include "decode/PageProbe.h"
#include "lists/BookletPages.h"
#include "lists/NameList.h"
#include "lists/PageList.h"
#include "lists/Paths.h"
#include "lists/Signatures.h"
#include "lists/WidePages.h"
#include "paper/Length.h"
#include "paper/SheetSize.h"
#include "run/BookletArrange.h"
#include "run/JoinRun.h"
#include "run/PrintSteps.h"
#include "run/SpreadMake.h"
#include "text/TextDrawing.h"
#include "write/BookletPdf.h"
#include "write/SpreadWrite.h"
#include "write/TestSheetPdf.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace vornalis::batch {
namespace {

constexpr int kExitAllWritten = 0;
constexpr int kExitFailedPartWay = 1;
constexpr int kExitNotStarted = 2;

constexpr std::uint32_t kFallbackDotsPerInch = 300;
constexpr std::uint32_t kDummyDotsPerInch = 150;

void Warn(const CommandLine& line, const std::vector<std::string>& warnings) {
    if (line.quiet) {
        return;
    }
    for (const std::string& warning : warnings) {
        WriteErrorLine("warning: " + warning);
    }
}

// The booklet's pages as the options arrange the page files, what the page
// headers tell of the double-page spreads, and the warnings of those that are
// not split or whose halves do not face each other. The headers are read only
// when something needs them.
struct ArrangedBooklet {
    std::vector<BookletPage> pages;
    std::vector<std::optional<PageSize>> sizes;
    std::vector<std::size_t> widePages;
    std::vector<std::string> warnings;
};

// Refuses a blank page before a name that is no page file.
ArrangedBooklet ArrangeBookletPages(const CommandLine& line, const std::string& sourceFolderText,
                                    const std::vector<std::string>& pageList) {
    for (const std::string& name : line.print.blankBefore) {
        if (!FindPageFile(pageList, name)) {
            throw UsageError{"--blank-before names no page: " + Shown(name)};
        }
    }
    ArrangedBooklet booklet;
    const bool needSizes = line.print.splitWide || !line.quiet;
    booklet.sizes = needSizes ? ProbePageSizes(pageList, sourceFolderText)
                              : std::vector<std::optional<PageSize>>(pageList.size());
    booklet.widePages = FindWidePages(booklet.sizes);
    booklet.pages = ArrangeBooklet(pageList, line.binding, line.print, booklet.widePages);
    booklet.warnings = line.print.splitWide ? FacingWarnings(pageList, booklet.pages, line.print.padding)
                                            : WidePageWarnings(pageList, booklet.widePages);
    return booklet;
}

// Refuses an overlap wider than half of a page it splits.
void CheckOverlap(const ArrangedBooklet& booklet, const std::vector<std::string>& pageList,
                  const PrintOptions& print) {
    if (!print.splitWide) {
        return;
    }
    for (const std::size_t page : booklet.widePages) {
        const std::int64_t width = booklet.sizes[page]->width;
        if (2 * std::int64_t{print.splitOverlap} > width) {
            throw UsageError{"--split-overlap is wider than half of " + Shown(pageList[page]) + ", " +
                             std::to_string(width) + " pixels wide"};
        }
    }
}

// One line per spread: its name and its left and right pages, tab-separated,
// and its group, counted from 1, when the pages are paired in groups.
int ListPairs(const std::vector<std::string>& pageList, const std::vector<BookletPage>& booklet,
              const std::vector<std::string>& nameList, const CommandLine& line) {
    if (const auto refusal = JoinRefusal(booklet.size())) {
        WriteErrorLine(*refusal);
        return kExitNotStarted;
    }
    const std::size_t sheetsPerGroup = line.print.signatureSheets;
    for (std::size_t i = 0; i < nameList.size(); ++i) {
        const SpreadPlace place = PlaceSpread(booklet.size(), sheetsPerGroup, i, line.binding);
        std::cout << Shown(nameList[i], Stream::output) << '\t'
                  << Shown(BookletPageText(pageList, booklet[place.pages.left]), Stream::output) << '\t'
                  << Shown(BookletPageText(pageList, booklet[place.pages.right]), Stream::output);
        if (sheetsPerGroup != 0) {
            std::cout << '\t' << place.group + 1;
        }
        std::cout << '\n';
    }
    return kExitAllWritten;
}

// A length in pixels at the resolution; one too long for that is bad usage of its option.
std::int32_t PixelsOf(const char* option, const Length& length, std::uint32_t dotsPerInch) {
    try {
        return LengthPixels(length, dotsPerInch);
    } catch (const EngineError& error) {
        throw UsageError{std::string(option) + ": " + error.what()};
    }
}

std::int32_t OverlapPixels(const CommandLine& line, std::uint32_t dotsPerInch) {
    return line.splitOverlap ? PixelsOf("--split-overlap", *line.splitOverlap, dotsPerInch) : 0;
}

// The source folder's pages; entries named like pages that are no files are warned of.
std::vector<std::string> ListPages(const CommandLine& line, const std::string& sourceFolderText) {
    SourceListing listing = ListSourceFolder(sourceFolderText);
    Warn(line, SkippedEntryWarnings(listing.skipped));
    return std::move(listing.pages);
}

int ListFolder(const CommandLine& line) {
    const std::vector<std::string> pageList = ListPages(line, line.operands[0]);
    const ArrangedBooklet arranged = ArrangeBookletPages(line, line.operands[0], pageList);
    const std::vector<BookletPage>& booklet = arranged.pages;
    const std::vector<std::string> nameList = BuildNameList(booklet.size(), line.naming);
    Warn(line, SourceWarnings(line.operands[0], pageList));
    Warn(line, arranged.warnings);
    // A listing measures an overlap on paper as a run would without --dpi.
    PrintOptions print = line.print;
    print.splitOverlap =
        OverlapPixels(line, PageResolution(pageList, 0, line.operands[0]).value_or(kFallbackDotsPerInch));
    CheckOverlap(arranged, pageList, print);
    if (line.pairs) {
        return ListPairs(pageList, booklet, nameList, line);
    }
    for (const BookletPage& page : booklet) {
        std::cout << Shown(BookletPageText(pageList, page), Stream::output) << '\n';
    }
    std::cout << "--\n";
    for (const std::string& name : nameList) {
        std::cout << Shown(name, Stream::output) << '\n';
    }
    return kExitAllWritten;
}

// The sheet the dummy booklet's pages and the test sheet are sized by.
SheetSize PaperOf(const CommandLine& line) {
    return line.print.sheet.value_or(*ParseSheetSize("A4"));
}

// A dummy booklet is made at the resolution --dpi gives, else at 150 dpi.
std::uint32_t DummyDotsPerInch(const CommandLine& line) {
    return line.resolution ? line.resolution->dotsPerInch : kDummyDotsPerInch;
}

// Options whose outcome depends on the booklet's resolution beyond the PDF:
// a sheet of paper, a length in millimetres or inches, or page numbers sized
// in points.
bool MeasuresOnPaper(const CommandLine& line) {
    const auto onPaper = [](const std::optional<Length>& length) { return length && !length->inPixels; };
    return line.print.sheet || onPaper(line.gutterLength) || !line.creep.inPixels || onPaper(line.margin) ||
           line.print.pageNumbers != PageNumbers::none || onPaper(line.splitOverlap);
}

// The booklet's resolution, which the spread files record, the PDF is made at
// and sheets and lengths are measured in: the one --dpi gives, or the first
// page's own; without one, 300 dpi.
void ChooseResolution(const CommandLine& line, JoinSettings& settings) {
    if (settings.dummy) {
        settings.print.bookletDotsPerInch = DummyDotsPerInch(line);
        if (line.resolution) {
            settings.print.spreadResolution = DotsPerInch(line.resolution->dotsPerInch);
        }
        return;
    }
    const bool onPaper = MeasuresOnPaper(line);
    DotsPerInch chosen;
    if (line.resolution) {
        chosen = line.resolution->fromFirstPage
                     ? PageResolution(settings.pageList, 0, settings.sourceFolderText)
                     : DotsPerInch(line.resolution->dotsPerInch);
        settings.print.spreadResolution = chosen;
    } else if (settings.print.WantsPdf() || onPaper) {
        chosen = PageResolution(settings.pageList, 0, settings.sourceFolderText);
    }
    settings.print.bookletDotsPerInch = chosen.value_or(kFallbackDotsPerInch);
    if (chosen || (!settings.print.WantsPdf() && !line.resolution && !onPaper)) {
        return;
    }
    const std::string fallback = std::to_string(kFallbackDotsPerInch) + " dpi";
    const std::string firstPage = settings.pageList.empty() ? std::string() : Shown(settings.pageList[0]);
    Warn(line, {"the first page, " + firstPage + ", records no resolution; " +
                (onPaper                      ? "the booklet is made at " + fallback
                 : !settings.print.WantsPdf() ? std::string("the spread files record none")
                                              : "the PDF is made at " + fallback)});
}

// The lengths given on paper, in pixels at the booklet's resolution; a gutter
// without a unit is read as it always was.
std::int32_t TakeLengths(const CommandLine& line, JoinSettings& settings) {
    const std::uint32_t dotsPerInch = settings.print.bookletDotsPerInch;
    settings.print.creep = PixelsOf("--creep", line.creep, dotsPerInch);
    settings.print.sheetMargin = line.margin ? PixelsOf("--margin", *line.margin, dotsPerInch) : 0;
    settings.print.splitOverlap = OverlapPixels(line, dotsPerInch);
    return line.gutterLength ? PixelsOf("--gutter", *line.gutterLength, dotsPerInch)
                             : GutterWidth(line.gutterChecked, line.gutterText);
}

// A creep wider than a page would push all of that page past the fold on the
// innermost sheet, leaving it blank: bad usage, like any length that cannot be.
void CheckCreep(const JoinSettings& settings, std::int32_t Nodo) {
    if (settings.print.creep == 0) {
        return;
    }
    const SpreadRecipe recipe = RecipeOfRun(settings, Nodo);
    const auto narrowest = NarrowestPage(recipe);
    if (narrowest && settings.print.creep > narrowest->width) {
        const BookletPage& page = recipe.booklet[narrowest->bookletPage];
        const std::string name = settings.dummy ? std::string("the dummy booklet's pages")
                                                : Shown(BookletPageText(settings.pageList, page));
        throw UsageError{"--creep is wider than the narrowest page, " + name + ", " +
                         std::to_string(narrowest->width) +
                         " pixels wide: " + std::to_string(settings.print.creep) + " pixels"};
    }
}

// A sheet whose margins leave nothing to print on is bad usage.
void CheckMargins(const PrintOptions& print) {
    if (!print.sheet) {
        return;
    }
    const SheetPixels sheet = SheetSizeInPixels(*print.sheet, print.bookletDotsPerInch);
    const SheetPixels inside = InsideMargins(sheet, print.sheetMargin);
    if (inside.width <= 0 || inside.height <= 0) {
        throw UsageError{"--margin leaves nothing of the sheet: " + std::to_string(print.sheetMargin) +
                         " pixels on each side of " + std::to_string(sheet.width) + " x " +
                         std::to_string(sheet.height) + " at " + std::to_string(print.bookletDotsPerInch) +
                         " dpi"};
    }
}

// Raises UsageError, naming the option, when the run may not write its file at path.
void CheckExtraFile(const JoinSettings& settings, const char* option, const std::string& path) {
    std::optional<std::string> refusal;
    try {
        refusal = ExtraFileRefusal(settings, path);
    } catch (const std::exception& error) {
        throw UsageError{std::string(option) + ": " + Shown(path) + ": " + error.what()};
    }
    if (refusal) {
        throw UsageError{std::string(option) + " names " + *refusal + ": " + Shown(path)};
    }
}

// The preview and the PDF never replace a page, a spread, each other or
// anything but a regular file, and a PDF never goes to a terminal.
void CheckExtraFiles(const JoinSettings& settings) {
    const PrintOptions& print = settings.print;
    if (!print.previewFile.empty()) {
        CheckExtraFile(settings, "--preview", print.previewFile);
    }
    if (!print.pdfFile.empty()) {
        CheckExtraFile(settings, "--pdf", print.pdfFile);
        // The backs' PDF beside it, for a printer without duplex.
        if (print.manualDuplex) {
            CheckExtraFile(settings, "--pdf", BacksPdfFile(print.pdfFile));
        }
    }
    if (!print.previewFile.empty() && !print.pdfFile.empty()) {
        const std::string preview = FollowLinks(print.previewFile);
        const std::string pdf = FollowLinks(print.pdfFile);
        if (IsSamePath(preview, pdf) || IsOneOfFiles(pdf, {preview})) {
            throw UsageError{"--pdf and --preview name the same file: " + Shown(print.pdfFile)};
        }
    }
    if (print.pdfToStandardOutput && print.manualDuplex) {
        throw UsageError{"--pdf=- writes one PDF, and --duplex=manual needs two"};
    }
    if (print.pdfToStandardOutput && ::isatty(STDOUT_FILENO) != 0) {
        throw UsageError{"--pdf=- writes the PDF to standard output, which is a terminal"};
    }
}

// Text in pictures needs the font before the run starts.
void RequireFontIfDrawing(const JoinSettings& settings) {
    if (!settings.print.previewFile.empty() || settings.print.pageNumbers != PageNumbers::none ||
        settings.dummy) {
        RequireTextFont();
    }
}

// The printer's test sheet, and nothing else.
int WriteDuplexTest(const CommandLine& line) {
    RequireTextFont();
    const SheetSize sheet = PaperOf(line);
    try {
        WriteFileAt(line.duplexTestFile, "PDF", [&](ByteSink& sink) { EncodeTestSheetPdf(sheet, sink); }, {});
    } catch (const EngineError& error) {
        WriteErrorLine("duplex test failed: " + ErrorProblem(error));
        return kExitFailedPartWay;
    }
    return kExitAllWritten;
}

// A file written after the spreads that could not be: the spreads stay.
void ReportExtraFailure(const char* what, const std::optional<std::string>& failure) {
    if (failure) {
        WriteErrorLine(std::string(what) + " failed: " + *failure);
    }
}

// The run's settings from the arguments (its lists, binding, format and
// print options) and its booklet's pages. Warns of the source folder's traps
// and of double-page spreads.
struct PlannedRun {
    JoinSettings settings;
    ArrangedBooklet booklet;
    std::size_t PageCount() const { return booklet.pages.size(); }
};

PlannedRun PlanRun(const CommandLine& line) {
    PlannedRun run;
    JoinSettings& settings = run.settings;
    settings.print = line.print;
    settings.binding = line.binding;
    settings.format = line.format;
    if (line.dummyPages) {
        settings.destFolderText = line.operands.empty() ? std::string() : line.operands[0];
        settings.dummy = DummyBookletOn(*line.dummyPages, PaperOf(line), DummyDotsPerInch(line));
        run.booklet.pages = BookletOfRun(settings);
    } else {
        settings.sourceFolderText = line.operands[0];
        settings.destFolderText = line.operands.size() > 1 ? line.operands[1] : std::string();
        settings.pageList = ListPages(line, settings.sourceFolderText);
        Warn(line, SourceWarnings(settings.sourceFolderText, settings.pageList));
        run.booklet = ArrangeBookletPages(line, settings.sourceFolderText, settings.pageList);
        Warn(line, run.booklet.warnings);
    }
    settings.nameList = BuildNameList(run.PageCount(), line.naming);
    settings.maxWorkers = line.jobs;
    return run;
}

int PrintSteps(const CommandLine& line) {
    const PlannedRun run = PlanRun(line);
    const JoinSettings& settings = run.settings;
    if (const auto refusal = JoinRefusal(run.PageCount())) {
        WriteErrorLine(*refusal);
        return kExitNotStarted;
    }
    std::cout << SafeLines(PrintStepsText(PlanPrintSteps(PrintRunOf(settings))), Stream::output);
    return kExitAllWritten;
}

std::string SpreadName(const std::vector<std::string>& nameList, std::size_t spreadIndex) {
    return spreadIndex < nameList.size() ? Shown(nameList[spreadIndex])
                                         : "number " + std::to_string(spreadIndex + 1);
}

// Why the spread failed, the name the cause starts with quoted as names are.
std::string FailureCause(const JoinFailure& failure) {
    const std::string& name = failure.subjectName;
    if (name.empty() || !failure.cause.starts_with(name + ": ")) {
        return failure.cause;
    }
    return Shown(name) + failure.cause.substr(name.size());
}

// A run that stopped before its first spread did not start: nothing was written.
void RefuseEarlyStop(const JoinOutcome& outcome, const std::vector<std::string>& nameList) {
    if (outcome.earlyStop == EarlyStop::destinationBusy) {
        throw RunRefusal{"DEST is being written by another run"};
    }
    if (outcome.earlyStop == EarlyStop::spreadRefused && outcome.failure) {
        throw RunRefusal{"spread " + SpreadName(nameList, outcome.failure->spreadIndex) +
                         " cannot be made: " + FailureCause(*outcome.failure)};
    }
}

int JoinFolder(const CommandLine& line) {
    PlannedRun run = PlanRun(line);
    JoinSettings& settings = run.settings;
    const std::size_t pageCount = run.PageCount();
    if (const auto refusal = JoinRefusal(pageCount)) {
        WriteErrorLine(*refusal);
        return kExitNotStarted;
    }
    CheckDestination(settings.destFolderText);
    CheckSpreadNames(settings);
    CheckExtraFiles(settings);
    RequireFontIfDrawing(settings);
    ChooseResolution(line, settings);
    const std::int32_t Nodo = TakeLengths(line, settings);
    CheckOverlap(run.booklet, settings.pageList, settings.print);
    CheckCreep(settings, Nodo);
    CheckMargins(settings.print);
    if (const auto plan = PlanBookletSheets(settings, Nodo)) {
        Warn(line, plan->warnings);
    }
    Warn(line, DestinationWarnings(settings.destFolderText, settings.nameList,
                                   line.naming.fixedName ? line.naming.prefix : std::string(),
                                   std::string(FormatOf(settings.format).extension)));

    ProgressReport progress(settings.nameList, ProgressStyleFor(line.quiet));
    const JoinOutcome outcome = RunJoin(settings, Nodo, progress);
    progress.Finish();
    RefuseEarlyStop(outcome, settings.nameList);
    // Standard output holds the PDF, when it goes there, and nothing else.
    std::ostream& closing = settings.print.pdfToStandardOutput ? std::cerr : std::cout;
    if (const auto& failure = outcome.failure) {
        WriteErrorLine("spread " + SpreadName(settings.nameList, failure->spreadIndex) +
                       " failed: " + FailureCause(*failure));
        closing << kRunFailedText << '\n';
    } else {
        ReportExtraFailure("preview", outcome.previewFailure);
        ReportExtraFailure("PDF", outcome.pdfFailure);
        if (outcome.previewFailure || outcome.pdfFailure) {
            closing << kRunFailedText << '\n';
        }
    }
    closing << kRunDoneText << '\n';
    const bool failed = outcome.failure || outcome.previewFailure || outcome.pdfFailure;
    // Sides printed by hand need the steps; they are told once everything they name is written.
    if (!failed && settings.print.manualDuplex) {
        std::cout << '\n' << SafeLines(PrintStepsText(PlanPrintSteps(PrintRunOf(settings))), Stream::output);
    }
    return failed ? kExitFailedPartWay : kExitAllWritten;
}

int RefuseRun(const RunRefusal& refusal) {
    WriteErrorLine(refusal.problem);
    return kExitNotStarted;
}

int RefuseUsage(const UsageError& error) {
    WriteErrorLine(error.problem);
    std::cerr << kUsageText << kTryHelpText;
    return kExitNotStarted;
}

int Act(int argc, char** argv) {
    CommandLine line;
    try {
        line = ParseCommandLine(argc, argv);
    } catch (const UsageError& error) {
        return RefuseUsage(error);
    }
    if (line.help) {
        std::cout << kUsageText << kOptionHelpText;
        return kExitAllWritten;
    }
    if (line.version) {
        std::cout << kProgramName << ' ' << VORNALIS_VERSION << '\n';
        return kExitAllWritten;
    }
    try {
        if (!line.duplexTestFile.empty()) {
            return WriteDuplexTest(line);
        }
        if (line.list) {
            return ListFolder(line);
        }
        return line.steps ? PrintSteps(line) : JoinFolder(line);
    } catch (const UsageError& error) {
        return RefuseUsage(error);
    } catch (const RunRefusal& refusal) {
        return RefuseRun(refusal);
    } catch (const EngineError& error) {
        WriteErrorLine(ErrorProblem(error));
        return kExitNotStarted;
    } catch (const std::exception& error) {
        WriteErrorLine(error.what());
        return kExitNotStarted;
    }
}

// Output that never arrived (a full disk, a closed pipe) must not pass for
// success; standard output goes through C's stdio, whose buffer is written
// out here at the latest.
bool StandardOutputWritten() {
    // Output longer than stdio's buffer may have failed already, and errno
    // still holds why; otherwise the flush below says it.
    const bool failedAlready = std::ferror(stdout) != 0 || !std::cout;
    const int earlierError = failedAlready ? errno : 0;
    errno = 0;
    std::cout.flush();
    const bool flushed = std::fflush(stdout) == 0;
    const int error = earlierError != 0 ? earlierError : errno;
    if (flushed && std::ferror(stdout) == 0 && std::cout) {
        return true;
    }
    WriteErrorLine(std::string("cannot write to standard output: ") +
                   (error != 0 ? std::strerror(error) : "write error"));
    return false;
}

int Run(int argc, char** argv) {
    const int status = Act(argc, argv);
    return StandardOutputWritten() ? status : kExitNotStarted;
}

} // namespace
} // namespace vornalis::batch

int main(int argc, char** argv) {
    vornalis::batch::RemoveTemporaryFilesOnEndingSignals();
    return vornalis::batch::Run(argc, argv);
}
