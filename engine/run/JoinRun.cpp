#include "run/JoinRun.h"

#include "Error.h"
#include "codecs/png/Level7Deflate.h"
#include "compose/Preview.h"
#include "files/FileSink.h"
#include "files/FolderLock.h"
#include "lists/IntegerText.h"
#include "lists/Paths.h"
#include "raster/Raster.h"
#include "run/BookletArrange.h"
#include "run/MemoryBudget.h"
#include "run/SheetPlan.h"
#include "run/SpreadMake.h"
#include "run/SystemFigures.h"
#include "write/BookletPdf.h"
#include "write/SpreadWrite.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace vornalis {

namespace {

constexpr const char* kDummyBookletTitle = "Dummy booklet";
constexpr const char* kStandardOutputPdf = "standard output: PDF file cannot be written: ";

// The message of the exception being handled, whatever its type.
std::string CurrentExceptionMessage() {
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}

// The name the exception being handled is about, when it is an engine error
// about a page, spread or file; empty otherwise.
std::string CurrentExceptionSubject() {
    try {
        throw;
    } catch (const EngineError& error) {
        return error.Subject().name;
    } catch (...) {
        return {};
    }
}

} // namespace

std::vector<std::string> PageFiles(const JoinSettings& settings) {
    std::vector<std::string> files;
    files.reserve(settings.pageList.size());
    for (const std::string& page : settings.pageList) {
        files.push_back(JoinFolderAndName(settings.sourceFolderText, page));
    }
    return files;
}

std::size_t SourcePageCount(const JoinSettings& settings) {
    return settings.dummy ? settings.dummy->pageCount : settings.pageList.size();
}

std::vector<std::string> SpreadFiles(const JoinSettings& settings) {
    const std::string extension(FormatOf(settings.format).extension);
    std::vector<std::string> files;
    files.reserve(settings.nameList.size());
    for (const std::string& name : settings.nameList) {
        files.push_back(JoinFolderAndName(settings.destFolderText, name + extension));
    }
    return files;
}

namespace {

constexpr const char* kOneOfTheSpreads = "one of this run's spread files";

bool IsOneOfTheSpreadFiles(const JoinSettings& settings, const std::string& target) {
    const std::vector<std::string> spreadFiles = SpreadFiles(settings);
    return IsOneOfFiles(target, spreadFiles) ||
           std::any_of(spreadFiles.begin(), spreadFiles.end(),
                       [&target](const std::string& spreadFile) { return IsSamePath(target, spreadFile); });
}

} // namespace

std::optional<std::string> ExtraFileRefusal(const JoinSettings& settings, const std::string& path) {
    const std::string target = FollowLinks(path);
    if (IsOneOfFiles(target, PageFiles(settings))) {
        return "one of the pages";
    }
    if (IsOneOfTheSpreadFiles(settings, target)) {
        return kOneOfTheSpreads;
    }
    return NonRegularKind(target);
}

std::optional<std::string> JoinRefusal(std::size_t pageCount) {
    if (pageCount == 0) {
        return kNoPagesText;
    }
    if (pageCount % 4 != 0) {
        return kNotMultipleOfFourText;
    }
    return std::nullopt;
}

std::int32_t GutterWidth(bool gutterChecked, const std::string& gutterText) {
    return gutterChecked
               ? AboutSubject({ErrorSubject::Kind::gutterText}, [&] { return StrToInt(gutterText); })
               : 0;
}

std::vector<BookletPage> BookletOfRun(const JoinSettings& settings) {
    if (settings.dummy) {
        return PadPages(SourcePageCount(settings), settings.print.padding);
    }
    return ArrangeBooklet(settings.pageList, settings.sourceFolderText, settings.binding, settings.print);
}

SpreadRecipe RecipeOfRun(const JoinSettings& settings, std::int32_t Nodo) {
    const PrintOptions& print = settings.print;
    return {settings.pageList,
            settings.sourceFolderText,
            BookletOfRun(settings),
            settings.binding,
            Nodo,
            print.creep,
            print.rotateBacks,
            print.pageNumbers,
            PointsToPixels(kPageNumberPoints, print.bookletDotsPerInch),
            print.keepColour,
            print.align,
            std::nullopt,
            settings.dummy,
            print.signatureSheets};
}

namespace {

// Labels whose page centres lie across a spread, moved to where the spread
// lies across its sheet (turned with the sheet for a turned back).
PreviewLabels OnSheet(PreviewLabels labels, const SheetSpan& span, bool turned) {
    const double left = turned ? 1 - span.left - span.width : span.left;
    labels.leftCentre = left + labels.leftCentre * span.width;
    labels.rightCentre = left + labels.rightCentre * span.width;
    return labels;
}

// Gives a worker's buffer room for a page file, page or spread of that many
// bytes before it is read or decoded, so that neither reading, decoding nor
// composing grows it: growing holds the old and the new buffer at once. A
// buffer too small is given back first.
template <typename Buffer> void TakeRoomFor(Buffer& buffer, std::uint64_t bytes) {
    if (buffer.capacity() >= bytes) {
        return;
    }
    buffer = Buffer();
    buffer.reserve(static_cast<std::size_t>(bytes));
}

void TakeRoomForPageFile(std::vector<std::uint8_t>& pageFile, std::uint64_t bytes) {
    if (pageFile.capacity() < bytes) {
        TakeRoomFor(pageFile, bytes);
        // Its memory comes from the allocator, not the rasters' own.
        AdviseHugePages(pageFile.data(), pageFile.capacity());
    }
}

struct SpreadSlot {
    bool finished = false;
    std::unique_ptr<PendingSpreadFile> file;
    Thumbnail thumbnail; // when a preview is asked for
    SpreadAreas areas;   // where its pages lie, for the preview's labels
    SheetSpan span;      // where the spread lies across its sheet
    std::vector<RunWarning> warnings;
};

// One join run. Workers take spreads in ascending order and encode each into a
// temporary file; the calling thread puts the files in place strictly in
// spread order, so the disk only ever holds a prefix of the booklet: the first
// spread that fails, and every later one, is never written. The observer hears
// only from the calling thread, in the order of a run made spread by spread.
class JoinPipeline {
public:
    JoinPipeline(const JoinSettings& settings, std::int32_t Nodo, JoinObserver& observer)
        : settings_(settings), recipe_(RecipeOfRun(settings, Nodo)), pageFiles_(PageFiles(settings)),
          observer_(observer), slots_(recipe_.booklet.size() / 2) {}

    JoinOutcome Run() {
        // Held to the end, so that no other run cleans up or writes here meanwhile.
        const FolderLock destinationLock(settings_.destFolderText);
        if (destinationLock.Busy()) {
            RecordFailure(0, kDestinationBusyText);
            outcome_.earlyStop = EarlyStop::destinationBusy;
            return outcome_;
        }
        if (!PlanTheSheets()) {
            return outcome_;
        }
        memoryAtHand_ = MemoryAtHand(ReadMemoryFigures());
        if (RefuseByHeaders()) {
            outcome_.earlyStop = EarlyStop::spreadRefused;
            return outcome_;
        }
        RemoveAbandonedSpreadFiles(settings_.destFolderText);
        std::vector<std::thread> workers;
        StartWorkers(workers);
        CommitInOrder();
        StopTaking();
        for (std::thread& worker : workers) {
            worker.join();
        }
        if (!outcome_.failure && !settings_.print.previewFile.empty()) {
            WritePreview();
        }
        if (!outcome_.failure && settings_.print.WantsPdf()) {
            WritePdf();
        }
        return outcome_;
    }

private:
    // Settles the sheets the spreads go on, if any; false when that fails,
    // which fails the first spread before any memory is taken.
    bool PlanTheSheets() {
        try {
            if (const auto plan = PlanSheets(recipe_, settings_.print, settings_.nameList)) {
                recipe_.sheetFit = plan->fit;
            }
            return true;
        } catch (...) {
            RecordCurrentFailure(0);
            return false;
        }
    }

    // Workers that cannot be started leave the run to those that could; when
    // none could, the first spread fails with the reason.
    void StartWorkers(std::vector<std::thread>& workers) {
        if (slots_.empty()) {
            return;
        }
        cores_ = CountUsableCores();
        const unsigned workerCount = ChooseWorkerCount(
            {cores_, slots_.size(), settings_.maxWorkers, memoryAtHand_, needs_[0].Total()});
        workerCount_ = workerCount;
        spreadsAhead_ = 2 * std::size_t{workerCount};
        try {
            while (workers.size() < workerCount) {
                workers.emplace_back([this] { MakeSpreads(); });
            }
        } catch (...) {
            if (workers.empty()) {
                RecordCurrentFailure(0);
            }
        }
    }

    void MakeSpreads() {
        SpreadRasters rasters;
        for (;;) {
            std::size_t i = 0;
            {
                std::unique_lock lock(mutex_);
                roomAhead_.wait(lock,
                                [&] { return stopTaking_ || nextSpread_ < committed_ + spreadsAhead_; });
                if (stopTaking_ || nextSpread_ >= slots_.size()) {
                    return;
                }
                i = nextSpread_++;
            }
            try {
                SpreadSide side;
                auto file = MakeSpreadFile(rasters, i, side);
                Thumbnail thumbnail;
                if (!settings_.print.previewFile.empty()) {
                    thumbnail = MakeThumbnail(*side.raster);
                }
                std::lock_guard lock(mutex_);
                slots_[i].file = std::move(file);
                slots_[i].thumbnail = std::move(thumbnail);
                slots_[i].areas = side.areas;
                slots_[i].span = side.span;
                slots_[i].warnings = std::move(side.warnings);
                slots_[i].finished = true;
                ++made_;
            } catch (const std::bad_alloc&) {
                // What is at hand is measured once this worker's rasters are given back.
                rasters = SpreadRasters();
                RecordFailure(i, MemoryShortText(needs_[i].Total(), MemoryAtHand(ReadMemoryFigures())));
            } catch (...) {
                RecordCurrentFailure(i);
            }
            spreadFinished_.notify_all();
        }
    }

    // Spread i made and encoded into its temporary file, and what the preview
    // takes of it when one is asked for.
    std::unique_ptr<PendingSpreadFile> MakeSpreadFile(SpreadRasters& rasters, std::size_t i,
                                                      SpreadSide& side) {
        if (i >= settings_.nameList.size()) {
            throw EngineError("the name list has no name for spread " + std::to_string(i + 1));
        }
        const std::string& tmpFileName = settings_.nameList[i];
        TakeMemoryFor(rasters, i);
        const PageDecoding decoding = ChoosePageDecoding(rasters, i);
        side = MakeSpreadSide(rasters, recipe_, i, decoding);
        return PrepareSpreadFile(*side.raster, settings_.destFolderText, tmpFileName, settings_.format,
                                 pageFiles_, settings_.print.spreadResolution,
                                 EncoderThreads(i, rasters.partnerPageFile.capacity()));
    }

    // A spread's two pages are decoded at once when the cores it has a share
    // of are idle and the memory at hand also holds the second decode; the
    // buffer for the partner page's file is kept only while it serves.
    PageDecoding ChoosePageDecoding(SpreadRasters& rasters, std::size_t i) {
        if (EncoderThreads(i, SecondDecodeBytes(needs_[i])) < 2) {
            rasters.partnerPageFile = {};
            return PageDecoding::inTurn;
        }
        TakeRoomForPageFile(rasters.partnerPageFile, needs_[i].pageFileBytes);
        return PageDecoding::bothAtOnce;
    }

    // Spread i's share of the cores that the spreads being made leave idle:
    // while spreads are still to be taken every worker is busy; after that
    // only those still making theirs (all the cores for the last spread, or
    // for a run that memory holds to one worker). heldBesides is what the
    // worker holds beyond the spread's need.
    unsigned EncoderThreads(std::size_t i, std::uint64_t heldBesides) {
        std::size_t busy = workerCount_;
        {
            std::lock_guard lock(mutex_);
            if (nextSpread_ >= slots_.size()) {
                busy = std::min(busy, nextSpread_ - made_);
            }
        }
        return ChooseEncoderThreads({cores_, static_cast<unsigned>(std::max<std::size_t>(busy, 1)),
                                     memoryAtHand_, needs_[i].Total() + heldBesides,
                                     Level7Deflater::MemoryPerThread()});
    }

    // A spread whose pages' headers already show that it cannot be made, too
    // large for a raster or for the memory at hand or with a half its overlap
    // does not fit, fails before any spread is
    // made: the run would otherwise decode pages for nothing and leave part of
    // the booklet. True when one does. Spreads the headers show far larger
    // than their pages are warned of on the way.
    bool RefuseByHeaders() {
        needs_.reserve(slots_.size());
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            try {
                needs_.push_back(EstimateSpread(recipe_, i));
                RefuseBeyondBounds(needs_[i]);
            } catch (const EngineError&) {
                RecordCurrentFailure(i);
                return true;
            }
            if (const auto oversized = OversizedSpread(recipe_, i, needs_[i])) {
                observer_.Warned(*oversized);
            }
        }
        return false;
    }

    // Only a size known to be too large is refused here; any other doubt is
    // left to the composition, which sees the decoded pages.
    void RefuseBeyondBounds(const SpreadNeed& need) const {
        const auto width = static_cast<std::uint64_t>(std::max<std::int64_t>(need.spreadWidth, 0));
        const auto height = static_cast<std::uint64_t>(std::max<std::int64_t>(need.spreadHeight, 0));
        if (width > kMaxRasterPixels || height > kMaxRasterPixels || width * height > kMaxRasterPixels) {
            CheckRasterSize(need.spreadWidth, need.spreadHeight);
        }
        if (memoryAtHand_ && need.Total() > *memoryAtHand_) {
            throw EngineError(MemoryShortText(need.Total(), memoryAtHand_));
        }
    }

    // Refuses spread i when it needs more than the memory at hand, else makes
    // room for it in the worker's rasters.
    void TakeMemoryFor(SpreadRasters& rasters, std::size_t i) const {
        const SpreadNeed& need = needs_[i];
        if (memoryAtHand_ && need.Total() > *memoryAtHand_) {
            throw EngineError(MemoryShortText(need.Total(), memoryAtHand_));
        }
        TakeRoomFor(rasters.LeftImage.pixels, need.spreadBytes);
        TakeRoomFor(rasters.RightImage.pixels, need.rightPageBytes);
        TakeRoomForPageFile(rasters.pageFile, need.pageFileBytes);
    }

    void CommitInOrder() {
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            try {
                if (!CommitSpread(i)) {
                    return;
                }
            } catch (...) {
                RecordCurrentFailure(i);
                return;
            }
        }
    }

    // Waits for spread i and puts its file in place; false when the run ends before it.
    bool CommitSpread(std::size_t i) {
        if (i < settings_.nameList.size()) {
            observer_.SpreadStarted(i, settings_.nameList[i]);
        }
        std::unique_ptr<PendingSpreadFile> file;
        std::vector<RunWarning> warnings;
        {
            std::unique_lock lock(mutex_);
            spreadFinished_.wait(lock, [&] { return slots_[i].finished || FailedBefore(i + 1); });
            if (FailedBefore(i + 1)) {
                return false;
            }
            file = std::move(slots_[i].file);
            warnings = std::move(slots_[i].warnings);
        }
        for (const RunWarning& warning : warnings) {
            observer_.Warned(warning);
        }
        file->Commit();
        {
            std::lock_guard lock(mutex_);
            ++committed_;
        }
        roomAhead_.notify_all();
        ++outcome_.spreadsWritten;
        observer_.SpreadWritten(i);
        return true;
    }

    // Keeps the earliest failure: the one a run making spreads one by one would meet.
    void RecordFailure(std::size_t i, std::string cause, std::string subjectName = {}) {
        {
            std::lock_guard lock(mutex_);
            stopTaking_ = true;
            if (!outcome_.failure || i < outcome_.failure->spreadIndex) {
                outcome_.failure = JoinFailure{i, std::move(cause), std::move(subjectName)};
            }
        }
        roomAhead_.notify_all();
    }

    // Spread i failed by the exception being handled.
    void RecordCurrentFailure(std::size_t i) {
        RecordFailure(i, CurrentExceptionMessage(), CurrentExceptionSubject());
    }

    // The preview sheet of every spread, written as a spread is.
    void WritePreview() {
        const std::string& previewFile = settings_.print.previewFile;
        try {
            std::vector<Thumbnail> thumbnails;
            std::vector<PreviewLabels> labels;
            for (std::size_t i = 0; i < slots_.size(); ++i) {
                thumbnails.push_back(std::move(slots_[i].thumbnail));
                const bool turned = recipe_.rotateBacks && IsBackOfSheet(i);
                labels.push_back(
                    OnSheet(LabelSpread(settings_.nameList[i], i, recipe_.booklet, recipe_.binding,
                                        recipe_.signatureSheets, slots_[i].areas, turned),
                            slots_[i].span, turned));
            }
            Raster sheet;
            MakePreviewSheet(sheet, thumbnails, labels);
            RefuseExtraFile(previewFile, "PNG");
            WritePngFile(sheet, previewFile, pageFiles_);
        } catch (...) {
            outcome_.previewFailure = CurrentExceptionMessage();
        }
    }

    // The booklet PDF of the spread files in place, titled with the source
    // folder's name; for a printer without duplex, one PDF of the fronts and
    // one of the backs.
    void WritePdf() {
        try {
            const std::optional<ManualDuplex>& manual = settings_.print.manualDuplex;
            if (!manual) {
                WriteBookletPdf(settings_.print.pdfFile, PdfPages(SpreadsInOrder(slots_.size()), false));
                return;
            }
            const BackOrder order = manual->backs;
            WriteBookletPdf(settings_.print.pdfFile, PdfPages(FrontSpreads(slots_.size()), false));
            WriteBookletPdf(BacksPdfFile(settings_.print.pdfFile),
                            PdfPages(BackSpreads(slots_.size(), order), manual->turnBacks));
        } catch (...) {
            outcome_.pdfFailure = CurrentExceptionMessage();
        }
    }

    // The writer itself refuses pages and what is not a regular file.
    void RefuseExtraFile(const std::string& path, const std::string& formatName) const {
        if (IsOneOfTheSpreadFiles(settings_, FollowLinks(path))) {
            throw EngineError({ErrorSubject::Kind::file, path},
                              formatName + " file cannot be written: it is " + kOneOfTheSpreads);
        }
    }

    // Straight to the descriptor: a pipe has no place for a temporary file.
    static void WriteToStandardOutput(const FileEncoder& encode) {
        try {
            const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
            if (fd < 0) {
                throw EngineError(std::strerror(errno));
            }
            FileSink sink(fd);
            encode(sink);
            sink.Close();
        } catch (const std::bad_alloc&) {
            throw EngineError(std::string(kStandardOutputPdf) + "there is not enough memory");
        } catch (const std::exception& error) {
            throw EngineError(kStandardOutputPdf + std::string(error.what()));
        }
    }

    std::vector<BookletPdfPage> PdfPages(const std::vector<std::size_t>& spreads, bool turned) const {
        const std::string extension(FormatOf(settings_.format).extension);
        std::vector<BookletPdfPage> pages;
        for (const std::size_t i : spreads) {
            const std::string& name = settings_.nameList[i];
            pages.push_back({JoinFolderAndName(settings_.destFolderText, name + extension), name, turned});
        }
        return pages;
    }

    void WriteBookletPdf(const std::string& file, std::vector<BookletPdfPage> pages) const {
        BookletPdf booklet;
        booklet.title = settings_.dummy ? kDummyBookletTitle : FolderName(settings_.sourceFolderText);
        booklet.dotsPerInch = settings_.print.bookletDotsPerInch;
        booklet.pages = std::move(pages);
        const FileEncoder encode = [&](ByteSink& sink) { EncodeBookletPdf(booklet, sink); };
        if (settings_.print.pdfToStandardOutput) {
            WriteToStandardOutput(encode);
            return;
        }
        RefuseExtraFile(file, "PDF");
        WriteFileAt(file, "PDF", encode, pageFiles_);
    }

    bool FailedBefore(std::size_t end) const {
        return outcome_.failure && outcome_.failure->spreadIndex < end;
    }

    void StopTaking() {
        {
            std::lock_guard lock(mutex_);
            stopTaking_ = true;
        }
        roomAhead_.notify_all();
    }

    const JoinSettings& settings_;
    SpreadRecipe recipe_; // its sheets settled before the workers start
    const std::vector<std::string> pageFiles_;
    JoinObserver& observer_;
    std::optional<std::uint64_t> memoryAtHand_; // when the run started
    std::vector<SpreadNeed> needs_;             // of every spread, from its pages' headers
    unsigned cores_ = 1;
    unsigned workerCount_ = 1;

    std::mutex mutex_;
    std::condition_variable spreadFinished_;
    std::condition_variable roomAhead_;
    std::vector<SpreadSlot> slots_;
    std::size_t nextSpread_ = 0;
    std::size_t made_ = 0; // spreads made, their files ready to be put in place
    std::size_t committed_ = 0;
    // Every spread taken holds its temporary file open, and locked, until it is
    // put in place; a bound on how far the workers run ahead of the commits
    // keeps the open files few while one spread takes long.
    std::size_t spreadsAhead_ = 2;
    bool stopTaking_ = false;
    JoinOutcome outcome_;
};

} // namespace

std::optional<SheetPlan> PlanBookletSheets(const JoinSettings& settings, std::int32_t Nodo) {
    return PlanSheets(RecipeOfRun(settings, Nodo), settings.print, settings.nameList);
}

JoinOutcome RunJoin(const JoinSettings& settings, std::int32_t Nodo, JoinObserver& observer) {
    return JoinPipeline(settings, Nodo, observer).Run();
}

} // namespace vornalis
