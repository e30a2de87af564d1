#pragma once

#include "run/JoinRun.h"
#include "run/SpreadMake.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// What the pictures of a run's spreads are made from: its settings and gutter.
struct SpreadPictureRequest {
    vornalis::JoinSettings settings;
    std::int32_t Nodo = 0;
};

// Makes the picture of spread i as the run makes the spread; raises when it cannot.
using SpreadPainter = std::function<QImage(const vornalis::SpreadRecipe& recipe, std::size_t spreadIndex)>;

// The engine's preview of spread i: the spread as the run makes it, scaled
// down to the engine's thumbnail.
QImage PaintThumbnail(const vornalis::SpreadRecipe& recipe, std::size_t spreadIndex);

// The spread as the run makes it, scaled to at most largeHeight rows.
QImage PaintLarge(const vornalis::SpreadRecipe& recipe, std::size_t spreadIndex, int largeHeight);

// Pictures of spreads made on threads of their own, handed to the object's
// thread as they are done. A new request drops what an earlier one still had
// to make; a picture of an outdated request is never handed over.
class SpreadPictures final : public QObject {
    Q_OBJECT
public:
    explicit SpreadPictures(SpreadPainter painter, QObject* parent = nullptr);
    ~SpreadPictures() override;

    void SetPainter(SpreadPainter replacement);
    // Starts making the pictures of the given spreads, in that order.
    void Request(const SpreadPictureRequest& request, std::vector<std::size_t> spreads);
    // Drops whatever is still to be made.
    void Cancel();

signals:
    // A picture of the latest request; failure says why there is none.
    void PictureMade(std::size_t spreadIndex, const QImage& picture, const QString& failure);

private:
    struct Job;

    void Work();
    void Hand(std::uint64_t generation, std::size_t spreadIndex, const QImage& picture,
              const QString& failure);

    std::mutex mutex;
    std::condition_variable jobWaiting;
    SpreadPainter painter;
    std::shared_ptr<Job> job;
    std::size_t nextSpread = 0;
    bool stopping = false;
    std::atomic<std::uint64_t> generation = 0;
    std::vector<std::thread> workers;
};
