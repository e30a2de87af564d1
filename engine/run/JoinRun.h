#pragma once

#include "codecs/Formats.h"
#include "compose/DummyPage.h"
#include "lists/Binding.h"
#include "run/PrintOptions.h"
#include "run/RunWarning.h"
#include "run/SheetPlan.h"
#include "run/SpreadMake.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vornalis {

// Texts of the join run, shown by the window's message boxes and by the
// command line.
inline constexpr const char* kNoPagesText = "変換前フォルダにPNGファイルが存在しません";
inline constexpr const char* kNotMultipleOfFourText = "画像ファイルの枚数は4の倍数にしてください";
inline constexpr const char* kRunFailedText = "ファイル出力に失敗しました。";
inline constexpr const char* kRunDoneText = "完了しました";

// Everything the run reads from a front end: the window's lists and boxes, and
// what the command line adds.
struct JoinSettings {
    std::vector<std::string> pageList; // the list before
    std::vector<std::string> nameList; // the list after, one name per spread of the padded booklet
    std::string sourceFolderText;      // as typed
    std::string destFolderText;        // as typed
    Binding binding = Binding::right;
    SpreadFormat format = SpreadFormat::png; // of the spread files
    PrintOptions print;                      // the window leaves them as they are
    unsigned maxWorkers = 0;                 // at most this many spreads made at once; 0 for no bound
    // A dummy booklet's pages, made instead of read from the page list, which is then empty.
    std::optional<DummyBooklet> dummy;
};

// The pages the booklet starts from, before any padding: the page list's, or
// the dummy booklet's.
std::size_t SourcePageCount(const JoinSettings& settings);

// The booklet's pages of the run: a dummy booklet's pages padded, or the page
// list as the print options arrange it (double-page images split, blank pages
// inserted, padding).
std::vector<BookletPage> BookletOfRun(const JoinSettings& settings);

// The text to show instead of running when the page count (after any padding)
// does not allow a run (no pages, or not a multiple of 4); nothing when the
// run may start.
std::optional<std::string> JoinRefusal(std::size_t pageCount);

// Where the run's pages are: the source folder text joined with each entry of
// the page list. No file the run writes may replace one of them.
std::vector<std::string> PageFiles(const JoinSettings& settings);

// Where the run puts its spreads: the destination folder text joined with
// each name of the name list and the format's extension.
std::vector<std::string> SpreadFiles(const JoinSettings& settings);

// Why the run may not write a preview sheet or PDF at path (its symbolic links
// followed): it is one of the pages (by identity), one of the run's spread
// files (by path, whether or not the spread is there yet), or something there
// that is not a regular file; nothing when it may.
std::optional<std::string> ExtraFileRefusal(const JoinSettings& settings, const std::string& path);

// The gutter width: StrToInt of the text when the gutter box is checked, else 0.
std::int32_t GutterWidth(bool gutterChecked, const std::string& gutterText);

// How the run makes the spreads of these settings with a gutter of Nodo
// pixels, for whatever shows a spread as the run makes it. The recipe refers
// to the settings' page list and folder text.
SpreadRecipe RecipeOfRun(const JoinSettings& settings, std::int32_t Nodo);

// How the run will put the spreads on the sheets the print options ask for,
// and what to warn of, as PlanSheets judges it; nothing when no sheet is
// asked for. Raises EngineError for sheets the run would refuse.
std::optional<SheetPlan> PlanBookletSheets(const JoinSettings& settings, std::int32_t Nodo);

// What the run tells while it works. Called on the thread that runs the join.
// Warnings come before the first spread starts (spreads whose pages' headers
// show them more than twice the area of their pages), and then with each
// spread, between its start and its end (pages the decoder had to mend, a
// colour page reduced to the left page's colour table). An observer that
// shows no warnings leaves Warned as it is.
class JoinObserver {
public:
    virtual ~JoinObserver() = default;
    virtual void SpreadStarted(std::size_t spreadIndex, const std::string& tmpFileName) = 0;
    virtual void SpreadWritten(std::size_t spreadIndex) = 0;
    virtual void Warned(const RunWarning& /*warning*/) {}
};

// The spread that ended a run, and why: the error's message, for the command
// line, and the page, spread or file it is about, which the message starts
// with ("<name>: <reason>"); empty when it names none first.
struct JoinFailure {
    std::size_t spreadIndex = 0;
    std::string cause;
    std::string subjectName;
};

// Why a run wrote nothing at all, when it stopped before its first spread.
enum class EarlyStop {
    none,
    destinationBusy, // another run holds the destination folder
    spreadRefused,   // the pages' headers show a spread that cannot be made
};

// The failure's cause when another run holds the destination folder.
inline constexpr const char* kDestinationBusyText = "the destination folder is being written by another run";

struct JoinOutcome {
    std::size_t spreadsWritten = 0;
    EarlyStop earlyStop = EarlyStop::none;     // with a failure: the run stopped before it began
    std::optional<JoinFailure> failure;        // nothing when every spread was written
    std::optional<std::string> previewFailure; // why the preview sheet asked for was not written
    std::optional<std::string> pdfFailure;     // why the booklet PDF asked for was not written
};

// Makes and writes every spread in order; the first failure of any kind ends the
// loop and is reported in the outcome, never raised. First it locks the
// destination folder for the whole run, and fails at the first spread when
// another run holds it; then it checks every spread against the raster bound
// and the memory at hand by its pages' headers, and fails at the first that
// cannot be made, before any is written. Then it removes the
// temporary spread files that a killed run left in the destination folder;
// when every spread was written, it writes the preview sheet and then the
// booklet PDF, each when asked for. Spreads are made by as many workers as there are cores,
// as the settings allow and as the memory at hand holds, judged by the headers
// of the first spread's pages; a spread too large for that memory fails before
// its memory is taken. Call after JoinRefusal gave nothing.
JoinOutcome RunJoin(const JoinSettings& settings, std::int32_t Nodo, JoinObserver& observer);

} // namespace vornalis
