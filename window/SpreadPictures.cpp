/*
 * Makes spread pictures for the preview on a small pool of worker threads. Request replaces the
 * current job and raises a generation counter under the mutex. Workers take the current job's next
 * spread index and a copy of the painter, paint outside the lock, and queue the result to this
 * object's thread. There it is emitted only if no later Request or Cancel has raised the
 * generation. A worker keeps its job alive through the shared_ptr while painting, and the
 * destructor stops and joins every worker.
 */
#include "SpreadPictures.h"

#include "Error.h"
#include "compose/Preview.h"
#include "lists/BookletPages.h"
#include "raster/Raster.h"
#include "raster/RgbRows.h"
#include "run/MemoryBudget.h"
#include "run/SystemFigures.h"

#include <QMetaObject>

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

// One request with the recipe of its spreads, which refers to the request's lists.
struct SpreadPictures::Job {
    // recipe is initialized from the member request, not from the argument. That works because
    // members are initialized in declaration order and request comes first, so the lists the
    // recipe refers to belong to the job.
    Job(const SpreadPictureRequest& requested, std::vector<std::size_t> spreadsToMake)
        : request(requested), spreads(std::move(spreadsToMake)),
          recipe(vornalis::RecipeOfRun(request.settings, request.Nodo)) {}

    const SpreadPictureRequest request;
    const std::vector<std::size_t> spreads;
    const vornalis::SpreadRecipe recipe;
};

namespace {

// Few enough that the spreads being made at once stay within memory, enough
// that a booklet's pictures come in quickly.
constexpr unsigned kMostWorkers = 4;

// Spread i made into LeftImage as the run makes it, refused as the run
// refuses it when it needs more memory than there is.
void MakeSpreadWithin(vornalis::Raster& LeftImage, const vornalis::SpreadRecipe& recipe,
                      std::size_t spreadIndex) {
    // The check is made only when MemoryAtHand gives a figure; otherwise making the spread is
    // simply attempted.
    const std::uint64_t need = vornalis::EstimateSpread(recipe, spreadIndex).Total();
    const auto atHand = vornalis::MemoryAtHand(vornalis::ReadMemoryFigures());
    if (atHand && need > *atHand) {
        throw vornalis::EngineError(vornalis::MemoryShortText(need, atHand));
    }
    vornalis::Raster RightImage;
    try {
        vornalis::MakeSpread(LeftImage, RightImage, recipe, spreadIndex);
    } catch (const std::bad_alloc&) {
        throw vornalis::EngineError(vornalis::MemoryShortText(need, atHand));
    }
}

// Must be called inside a catch handler, because it rethrows the exception in flight to read its
// message; outside one, throw; calls std::terminate.
QString CurrentFailure() {
    try {
        throw;
    } catch (const std::exception& error) {
        return QString::fromStdString(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

QImage PaintThumbnail(const vornalis::SpreadRecipe& recipe, std::size_t spreadIndex) {
    vornalis::Raster LeftImage;
    MakeSpreadWithin(LeftImage, recipe, spreadIndex);
    const vornalis::Thumbnail thumbnail = vornalis::MakeThumbnail(LeftImage);
    // This QImage constructor wraps the thumbnail's buffer without owning it, with rows width*3
    // bytes long. copy() is needed because the buffer dies with thumbnail.
    return QImage(thumbnail.pixels.data(), thumbnail.width, vornalis::kThumbnailHeight, thumbnail.width * 3,
                  QImage::Format_BGR888)
        .copy();
}

QImage PaintLarge(const vornalis::SpreadRecipe& recipe, std::size_t spreadIndex, int largeHeight) {
    vornalis::Raster LeftImage;
    MakeSpreadWithin(LeftImage, recipe, spreadIndex);
    QImage spread(static_cast<int>(LeftImage.width), static_cast<int>(LeftImage.height),
                  QImage::Format_RGB888);
    // Qt returns a null image when it cannot allocate one. This is reported with the byte count it
    // needed: 6000×4000 at 3 bytes each is 72,000,000.
    if (spread.isNull()) {
        throw vornalis::EngineError(vornalis::MemoryShortText(
            std::uint64_t(LeftImage.width) * std::uint64_t(LeftImage.height) * 3, std::nullopt));
    }
    const vornalis::RgbRowConverter converter(LeftImage);
    for (int y = 0; y < spread.height(); ++y) {
        converter.Convert(y, spread.scanLine(y));
    }
    // The raster is freed before scaling, so both full-size images are not held with the scaled
    // one.
    LeftImage = vornalis::Raster();
    // Pictures are only scaled down, never enlarged.
    if (spread.height() <= largeHeight) {
        return spread;
    }
    return spread.scaledToHeight(largeHeight, Qt::SmoothTransformation);
}

SpreadPictures::SpreadPictures(SpreadPainter spreadPainter, QObject* parent)
    : QObject(parent), painter(std::move(spreadPainter)) {
    // hardware_concurrency may return 0; the clamp still gives at least 1 worker and at most 4.
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, kMostWorkers);
    for (unsigned k = 0; k < count; ++k) {
        workers.emplace_back([this] { Work(); });
    }
}

SpreadPictures::~SpreadPictures() {
    {
        const std::lock_guard lock(mutex);
        // Set under the lock so a worker between its check and its wait cannot miss the notify.
        stopping = true;
    }
    jobWaiting.notify_all();
    for (std::thread& worker : workers) {
        worker.join();
    }
}

// Workers copy the painter under the lock for each spread they take, so a replacement applies from
// the next spread taken.
void SpreadPictures::SetPainter(SpreadPainter replacement) {
    const std::lock_guard lock(mutex);
    painter = std::move(replacement);
}

void SpreadPictures::Request(const SpreadPictureRequest& request, std::vector<std::size_t> spreads) {
    auto next = std::make_shared<Job>(request, std::move(spreads));
    {
        const std::lock_guard lock(mutex);
        job = std::move(next);
        // Spreads already being painted still finish, but Hand drops their results because the
        // generation changed.
        nextSpread = 0;
        ++generation;
    }
    jobWaiting.notify_all();
}

void SpreadPictures::Cancel() {
    {
        const std::lock_guard lock(mutex);
        // No notify is needed: with no job, workers have nothing new to take.
        job.reset();
        ++generation;
    }
}

void SpreadPictures::Work() {
    for (;;) {
        std::shared_ptr<Job> taken;
        SpreadPainter paint;
        std::size_t spreadIndex = 0;
        std::uint64_t takenGeneration = 0;
        {
            std::unique_lock lock(mutex);
            // stopping is checked first, so spreads still queued at destruction are abandoned.
            jobWaiting.wait(lock, [&] { return stopping || (job && nextSpread < job->spreads.size()); });
            if (stopping) {
                return;
            }
            taken = job;
            paint = painter;
            spreadIndex = taken->spreads[nextSpread++];
            takenGeneration = generation;
        }
        QImage picture;
        QString failure;
        try {
            // Any exception becomes failure text, so a throw never ends a worker thread.
            picture = paint(taken->recipe, spreadIndex);
        } catch (...) {
            failure = CurrentFailure();
        }
        Hand(takenGeneration, spreadIndex, picture, failure);
    }
}

// Queued to this object's thread, where a newer request may have come in meanwhile.
void SpreadPictures::Hand(std::uint64_t madeFor, std::size_t spreadIndex, const QImage& picture,
                          const QString& failure) {
    QMetaObject::invokeMethod(
        this,
        [this, madeFor, spreadIndex, picture, failure] {
            // The comparison runs on this object's thread. Any Request or Cancel after the spread
            // was taken discards its picture.
            if (madeFor == generation.load()) {
                emit PictureMade(spreadIndex, picture, failure);
            }
        },
        Qt::QueuedConnection);
}
