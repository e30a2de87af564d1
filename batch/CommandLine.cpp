#include "CommandLine.h"

#include "Error.h"
#include "codecs/Resolution.h"
#include "lists/IntegerText.h"
#include "paper/Length.h"
#include "paper/SheetSize.h"

#include <charconv>
#include <getopt.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace vornalis::batch {

namespace {

// The values getopt_long gives the long options that have no short form.
enum OptionCode : int {
    kList = 256,
    kBinding,
    kFormat,
    kGutter,
    kPrefix,
    kDigits,
    kPad,
    kPairs,
    kCreep,
    kRotateBack,
    kPreview,
    kPdf,
    kDpi,
    kJobs,
    kPaper,
    kScale,
    kMargin,
    kSplitWide,
    kSplitOverlap,
    kBlankBefore,
    kSignature,
    kKeepColour,
    kAlign,
    kDuplex,
    kBacks,
    kBacksTurn,
    kPageNumbers,
    kSteps,
    kDummy,
    kDuplexTest
};

constexpr option kLongOptions[] = {
    {"list", no_argument, nullptr, kList},
    {"binding", required_argument, nullptr, kBinding},
    {"format", required_argument, nullptr, kFormat},
    {"gutter", required_argument, nullptr, kGutter},
    {"prefix", required_argument, nullptr, kPrefix},
    {"digits", required_argument, nullptr, kDigits},
    {"pad", required_argument, nullptr, kPad},
    {"pairs", no_argument, nullptr, kPairs},
    {"creep", required_argument, nullptr, kCreep},
    {"rotate-back", no_argument, nullptr, kRotateBack},
    {"preview", required_argument, nullptr, kPreview},
    {"pdf", required_argument, nullptr, kPdf},
    {"dpi", required_argument, nullptr, kDpi},
    {"jobs", required_argument, nullptr, kJobs},
    {"paper", required_argument, nullptr, kPaper},
    {"scale", required_argument, nullptr, kScale},
    {"margin", required_argument, nullptr, kMargin},
    {"split-wide", no_argument, nullptr, kSplitWide},
    {"split-overlap", required_argument, nullptr, kSplitOverlap},
    {"blank-before", required_argument, nullptr, kBlankBefore},
    {"signature", required_argument, nullptr, kSignature},
    {"keep-colour", no_argument, nullptr, kKeepColour},
    {"align", required_argument, nullptr, kAlign},
    {"duplex", required_argument, nullptr, kDuplex},
    {"backs", required_argument, nullptr, kBacks},
    {"backs-turn", no_argument, nullptr, kBacksTurn},
    {"page-numbers", optional_argument, nullptr, kPageNumbers},
    {"steps", no_argument, nullptr, kSteps},
    {"dummy", required_argument, nullptr, kDummy},
    {"duplex-test", required_argument, nullptr, kDuplexTest},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// The leading ":" makes getopt_long report a missing value apart from an
// unknown option, and say nothing itself.
constexpr const char* kShortOptions = ":qhV";

std::string LongOptionName(int code) {
    for (const option& candidate : kLongOptions) {
        if (candidate.val == code && candidate.name != nullptr) {
            return std::string("--") + candidate.name;
        }
    }
    return {};
}

// What getopt_long refused, as the problem line says it: a long option given a
// value it does not take, an unknown short option, or an unknown long option as
// it was written up to any "=".
UsageError RefusedOption(int code, std::string_view argument) {
    if (const std::string name = LongOptionName(code); !name.empty()) {
        return UsageError{name + " takes no value"};
    }
    if (code != 0) {
        return UsageError{"unknown option -" + std::string(1, static_cast<char>(code))};
    }
    return UsageError{"unknown option " + std::string(argument.substr(0, argument.find('=')))};
}

PagePadding PaddingOf(const std::string& value) {
    if (value == "end") {
        return PagePadding::End;
    }
    if (value == "before-last") {
        return PagePadding::BeforeLast;
    }
    throw UsageError{"--pad takes end or before-last, not " + value};
}

// A length with a unit after its number; nothing for a bare number, which
// the option reads as it always has. A unit-bearing text that is no length
// the program knows is refused with the forms it takes.
std::optional<Length> UnitLength(const std::string& option, const std::string& value) {
    if (!LooksLikeLength(value)) {
        return std::nullopt;
    }
    const auto length = ParseLength(value);
    if (!length) {
        throw UsageError{option + " takes " + kLengthFormsText + ", not " + value};
    }
    return length;
}

bool IsNegative(const Length& length) {
    return length.inPixels ? length.pixels < 0 : length.units < 0;
}

// A length that cannot be negative (the creep, the overlap of halves), a bare
// number going through StrToInt as the gutter text does.
Length NonNegativeLength(const std::string& option, const std::string& value) {
    Length length;
    if (const auto withUnit = UnitLength(option, value)) {
        length = *withUnit;
    } else {
        try {
            length.pixels = StrToInt(value);
        } catch (const EngineError& error) {
            throw UsageError{option + ": " + error.what()};
        }
    }
    if (IsNegative(length)) {
        throw UsageError{option + " cannot be negative: " + value};
    }
    return length;
}

Length MarginLength(const std::string& value) {
    const auto margin = ParseLength(value);
    if (!margin) {
        throw UsageError{std::string("--margin takes ") + kLengthFormsText + ", not " + value};
    }
    if (IsNegative(*margin)) {
        throw UsageError{"--margin cannot be negative: " + value};
    }
    return *margin;
}

SheetSize SheetOf(const std::string& value) {
    const auto sheet = ParseSheetSize(value);
    if (!sheet) {
        throw UsageError{"--paper takes " + SheetFormsText() + ", not " + value};
    }
    return *sheet;
}

SheetScale ScaleOf(const std::string& value) {
    if (value == "fit") {
        return SheetScale::Fit;
    }
    if (value == "shrink") {
        return SheetScale::Shrink;
    }
    if (value == "actual") {
        return SheetScale::Actual;
    }
    throw UsageError{"--scale takes fit, shrink or actual, not " + value};
}

bool IsDecimalDigits(const std::string& value) {
    return !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
}

// A count of at least 1 given to an option, in decimal digits. A count beyond
// what the type holds stands for its largest value: more workers than any
// machine has, more sheets than any booklet has.
template <typename Count> Count CountOfAtLeastOne(int code, const std::string& value) {
    if (!IsDecimalDigits(value) || value.find_first_not_of('0') == std::string::npos) {
        throw UsageError{LongOptionName(code) + " takes a whole number of at least 1, not " + value};
    }
    Count count = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
    return error == std::errc() ? count : std::numeric_limits<Count>::max();
}

// "page", or a whole number of dots per inch that a JPEG file can record.
ResolutionRequest ParseResolution(const std::string& value) {
    if (value == "page") {
        return {true, 0};
    }
    std::uint32_t dotsPerInch = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), dotsPerInch);
    if (!IsDecimalDigits(value) || error != std::errc() || dotsPerInch == 0 ||
        dotsPerInch > kMaxDotsPerInch) {
        throw UsageError{"--dpi takes page or a whole number from 1 to " + std::to_string(kMaxDotsPerInch) +
                         ", not " + value};
    }
    return {false, dotsPerInch};
}

std::string FileNameValue(const char* option, const char* value) {
    if (*value == '\0') {
        throw UsageError{std::string(option) + " needs a file name"};
    }
    return value;
}

PageAlign AlignOf(const std::string& value) {
    if (value == "top") {
        return PageAlign::Top;
    }
    if (value == "centre" || value == "center") {
        return PageAlign::Centre;
    }
    if (value == "bottom") {
        return PageAlign::Bottom;
    }
    throw UsageError{"--align takes top, centre (or center) or bottom, not " + value};
}

// The options that put the spreads on sheets of paper and shape how their
// pages are joined; false for any other option.
bool TakeSheetOption(CommandLine& line, int code, const char* value) {
    switch (code) {
    case kPaper:
        line.print.sheet = SheetOf(value);
        break;
    case kScale:
        line.print.sheetScale = ScaleOf(value);
        line.sheetScaleGiven = true;
        break;
    case kMargin:
        line.margin = MarginLength(value);
        break;
    case kKeepColour:
        line.print.keepColour = true;
        break;
    case kAlign:
        line.print.align = AlignOf(value);
        break;
    default:
        return false;
    }
    line.joinOnlyOptions.push_back(LongOptionName(code));
    return true;
}

Duplex DuplexOf(const std::string& value) {
    if (value == "short") {
        return Duplex::shortEdge;
    }
    if (value == "long") {
        return Duplex::longEdge;
    }
    if (value == "manual") {
        return Duplex::manual;
    }
    throw UsageError{"--duplex takes short, long or manual, not " + value};
}

BackOrder BackOrderOf(const std::string& value) {
    if (value == "same" || value == "reverse") {
        return value == "same" ? BackOrder::same : BackOrder::reverse;
    }
    throw UsageError{"--backs takes same or reverse, not " + value};
}

// Without a value the numbers go to the fold's side.
PageNumbers PageNumbersOf(const char* value) {
    if (value == nullptr) {
        return PageNumbers::fold;
    }
    if (std::string_view(value) == "outside") {
        return PageNumbers::outside;
    }
    throw UsageError{"--page-numbers takes no value or outside, not " + std::string(value)};
}

// A dummy booklet's page count: decimal digits worth 1 to kMaxDummyPages.
std::size_t DummyPageCount(const std::string& value) {
    std::size_t pages = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), pages);
    if (!IsDecimalDigits(value) || error != std::errc() || pages == 0 || pages > kMaxDummyPages) {
        throw UsageError{"--dummy takes a whole number of pages from 1 to " + std::to_string(kMaxDummyPages) +
                         ", not " + value};
    }
    return pages;
}

// The options of the print run: how the printer prints both sides, what the
// pages show, and the dummy booklet made instead of SOURCE's pages.
bool TakePrintRunOption(CommandLine& line, int code, const char* value) {
    switch (code) {
    case kDummy:
        line.dummyPages = DummyPageCount(value);
        break;
    case kDuplex:
        line.duplex = DuplexOf(value);
        break;
    case kBacks:
        line.backs = BackOrderOf(value);
        break;
    case kBacksTurn:
        line.backsTurn = true;
        break;
    case kPageNumbers:
        line.print.pageNumbers = PageNumbersOf(value);
        break;
    default:
        return false;
    }
    line.joinOnlyOptions.push_back(LongOptionName(code));
    return true;
}

// The options that arrange the booklet's pages and pair them, which a listing
// shows too; false for any other option.
bool TakePageOption(CommandLine& line, int code, const char* value) {
    switch (code) {
    case kPairs:
        line.pairs = true;
        break;
    case kPad:
        line.print.padding = PaddingOf(value);
        break;
    case kSplitWide:
        line.print.splitWide = true;
        break;
    case kSplitOverlap:
        line.splitOverlap = NonNegativeLength("--split-overlap", value);
        break;
    case kBlankBefore:
        line.print.blankBefore.emplace_back(value);
        break;
    case kSignature:
        line.print.signatureSheets = CountOfAtLeastOne<std::size_t>(code, value);
        break;
    default:
        return false;
    }
    return true;
}

// The options that creep, turn, preview and print the booklet; false for any
// other option.
bool TakePrintOption(CommandLine& line, int code, const char* value) {
    switch (code) {
    case kRotateBack:
        line.duplex = Duplex::longEdge;
        break;
    case kCreep:
        line.creep = NonNegativeLength("--creep", value);
        break;
    case kPreview:
        line.print.previewFile = FileNameValue("--preview", value);
        break;
    case kPdf:
        // "-" stands for standard output, as it does for most tools; "./-" names a file.
        line.print.pdfToStandardOutput = std::string_view(value) == "-";
        line.print.pdfFile = line.print.pdfToStandardOutput ? std::string() : FileNameValue("--pdf", value);
        break;
    case kDpi:
        line.resolution = ParseResolution(value);
        break;
    default:
        return false;
    }
    line.joinOnlyOptions.push_back(LongOptionName(code));
    return true;
}

// The options with a value; the last three shape the spreads, which a listing does not make.
void TakeValue(CommandLine& line, int code, const std::string& value) {
    if (code == kPrefix) {
        line.naming.fixedName = true;
        line.naming.prefix = value;
        return;
    }
    if (code == kDigits) {
        line.naming.fixedDigits = true;
        line.naming.digitsText = value;
        return;
    }
    if (code == kBinding) {
        if (value != "right" && value != "left") {
            throw UsageError{"--binding takes right or left, not " + value};
        }
        line.binding = value == "right" ? Binding::right : Binding::left;
    } else if (code == kJobs) {
        line.jobs = CountOfAtLeastOne<unsigned>(code, value);
    } else if (code == kFormat) {
        const FileFormat* format = FormatByOptionText(value);
        if (format == nullptr) {
            throw UsageError{"--format takes " + FormatChoices(&FileFormat::optionText) + ", not " + value};
        }
        line.format = format->format;
    } else {
        line.gutterChecked = true;
        line.gutterText = value;
        line.gutterLength = UnitLength("--gutter", value);
    }
    line.joinOnlyOptions.push_back(LongOptionName(code));
}

// How both sides are printed, into the print options: --backs and
// --backs-turn shape only the manual duplex.
void SettleDuplex(CommandLine& line) {
    if (line.duplex != Duplex::manual && (line.backs || line.backsTurn)) {
        throw UsageError{std::string(line.backs ? "--backs" : "--backs-turn") +
                         " goes only with --duplex=manual"};
    }
    line.print.rotateBacks = line.duplex == Duplex::longEdge;
    if (line.duplex == Duplex::manual) {
        line.print.manualDuplex = ManualDuplex{line.backs.value_or(BackOrder::reverse), line.backsTurn};
    }
}

// Options meaningless with --list are refused there, except --binding, which
// chooses the pairing --pairs shows and the order of the halves --split-wide shows.
// The test sheet is written alone, on the paper given.
void CheckDuplexTest(const CommandLine& line) {
    if (line.list || line.steps) {
        throw UsageError{std::string(line.list ? "--list" : "--steps") + " does not go with --duplex-test"};
    }
    for (const std::string& option : line.joinOnlyOptions) {
        if (option != "--paper") {
            throw UsageError{option + " does not go with --duplex-test"};
        }
    }
    if (!line.operands.empty()) {
        throw UsageError{"--duplex-test takes no folders"};
    }
}

// A dummy booklet has no SOURCE: DEST alone, or nothing with --steps.
void CheckDummyOperands(const CommandLine& line) {
    if (line.resolution && line.resolution->fromFirstPage) {
        throw UsageError{"--dpi=page does not go with --dummy: its pages record no resolution"};
    }
    const std::size_t wanted = line.steps ? 0 : 1;
    if (line.operands.size() != wanted) {
        throw UsageError{line.steps ? "--steps with --dummy takes no folder"
                                    : "--dummy takes no SOURCE, only DEST"};
    }
}

void CheckOperands(const CommandLine& line) {
    if (!line.duplexTestFile.empty()) {
        CheckDuplexTest(line);
        return;
    }
    if (line.pairs && !line.list) {
        throw UsageError{"--pairs goes only with --list"};
    }
    if (line.splitOverlap && !line.print.splitWide) {
        throw UsageError{"--split-overlap goes only with --split-wide"};
    }
    if (!line.print.sheet && (line.sheetScaleGiven || line.margin)) {
        throw UsageError{std::string(line.sheetScaleGiven ? "--scale" : "--margin") +
                         " goes only with --paper"};
    }
    if (line.steps && line.list) {
        throw UsageError{"--steps does not go with --list"};
    }
    if (line.list) {
        for (const std::string& option : line.joinOnlyOptions) {
            if (!((line.pairs || line.print.splitWide) && option == "--binding")) {
                throw UsageError{option + " does not go with --list"};
            }
        }
    }
    if (line.dummyPages && !line.list) {
        CheckDummyOperands(line);
    } else if (line.list || line.steps) {
        if (line.operands.size() != 1) {
            throw UsageError{std::string(line.list ? "--list" : "--steps") + " takes one folder, SOURCE"};
        }
    } else if (line.operands.size() != 2) {
        throw UsageError{"give two folders, SOURCE and DEST"};
    }
}

} // namespace

CommandLine ParseCommandLine(int argc, char** argv) {
    CommandLine line;
    opterr = 0;
    optind = 0; // 0, not 1: glibc then starts afresh, as a second parse needs
    for (;;) {
        const int code = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
        if (code == -1) {
            break;
        }
        switch (code) {
        case 'h':
            line.help = true;
            return line;
        case 'V':
            line.version = true;
            return line;
        case 'q':
            line.quiet = true;
            break;
        case kList:
            line.list = true;
            break;
        case kSteps:
            line.steps = true;
            break;
        case kDuplexTest:
            if (*optarg == '\0') {
                throw UsageError{"--duplex-test needs a file name"};
            }
            line.duplexTestFile = optarg;
            break;
        case ':':
            throw UsageError{LongOptionName(optopt) + " needs a value"};
        case '?':
            throw RefusedOption(optopt, argv[optind - 1]);
        default:
            if (!TakePageOption(line, code, optarg) && !TakePrintOption(line, code, optarg) &&
                !TakeSheetOption(line, code, optarg) && !TakePrintRunOption(line, code, optarg)) {
                TakeValue(line, code, optarg);
            }
        }
    }
    for (int k = optind; k < argc; ++k) {
        line.operands.emplace_back(argv[k]);
    }
    SettleDuplex(line);
    CheckOperands(line);
    return line;
}

} // namespace vornalis::batch
