/*
 * RunJoin makes one spread from each pair of pages in the page list. For each one it takes the
 * spread's file name from the name list, builds the spread with MakeSpread, refuses a missing
 * destination folder or a file that is one of the source pages, and writes the spread; the
 * observer hears when each spread starts and once it is written. Any exception stops the run and
 * is kept in the outcome, with the index of the spread that failed, and is not raised again.
 * JoinRefusal accepts only a nonzero multiple of four pages.
 */
#include "JoinRun.h"

#include "Error.h"
#include "IntegerText.h"
#include "Paths.h"
#include "Raster.h"
#include "SpreadMake.h"
#include "SpreadWrite.h"

#include <exception>
#include <filesystem>
#include <system_error>

namespace vornalis {

namespace {

// The message of the exception being handled, whatever its type.
std::string CurrentExceptionMessage() {
    try {
        // Rethrowing the exception being handled only works inside a catch handler; called
        // anywhere else, it ends the program.
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}

// Renaming a spread over one of the run's pages would destroy that page, so a
// spread whose file is a page (by identity, whatever the spelling) is refused.
void CheckNotAPageFile(const std::string& outputPath, const JoinSettings& settings) {
    std::error_code error;
    // With the error_code overloads, a filesystem failure returns quietly here and compares as not
    // equivalent below, so neither check throws.
    if (!std::filesystem::exists(outputPath, error)) {
        return;
    }
    for (const std::string& page : settings.pageList) {
        const std::string pagePath = JoinFolderAndName(settings.sourceFolderText, page);
        if (std::filesystem::equivalent(outputPath, pagePath, error)) {
            throw EngineError(outputPath + " is one of the pages being joined");
        }
    }
}

void CheckDestination(const JoinSettings& settings, const std::string& tmpFileName) {
    if (settings.destFolderText.empty()) {
        throw EngineError("no destination folder given");
    }
    const std::string extension = SpreadFileExtension(settings.formatText);
    if (!extension.empty()) {
        CheckNotAPageFile(JoinFolderAndName(settings.destFolderText, tmpFileName + extension), settings);
    }
}

} // namespace

std::optional<std::string> JoinRefusal(std::size_t pageCount) {
    if (pageCount == 0) {
        return kNoPagesText;
    }
    // Six pages are refused, eight are accepted.
    if (pageCount % 4 != 0) {
        return kNotMultipleOfFourText;
    }
    return std::nullopt;
}

std::int32_t GutterWidth(bool gutterChecked, const std::string& gutterText) {
    return gutterChecked ? StrToInt(gutterText) : 0;
}

JoinOutcome RunJoin(const JoinSettings& settings, std::int32_t Nodo, JoinObserver& observer) {
    const std::size_t FileCount = settings.pageList.size();
    JoinOutcome outcome;
    Raster LeftImage;
    Raster RightImage;
    std::size_t i = 0;
    try {
        // Each spread uses two pages: eight pages give four spreads, numbered 0 to 3.
        for (; i < FileCount / 2; ++i) {
            if (i >= settings.nameList.size()) {
                // The message counts spreads from 1, while i counts from 0.
                throw EngineError("the name list has no name for spread " + std::to_string(i + 1));
            }
            const std::string& tmpFileName = settings.nameList[i];
            observer.SpreadStarted(i, tmpFileName);
            MakeSpread(LeftImage, RightImage, settings.pageList, settings.sourceFolderText, i,
                       settings.binding, Nodo);
            // The destination is checked only after the spread is built, so a folder problem is
            // found for each spread in turn.
            CheckDestination(settings, tmpFileName);
            WriteSpread(LeftImage, settings.destFolderText, tmpFileName, settings.formatText);
            ++outcome.spreadsWritten;
            observer.SpreadWritten(i);
        }
    } catch (...) {
        outcome.failed = true;
        outcome.failedSpread = i;
        outcome.failureCause = CurrentExceptionMessage();
    }
    return outcome;
}

} // namespace vornalis
