#pragma once

// Fakes for the slideshow engine's tests: photos held in memory, a surface with or without GL, and
// scripted random draws.
#include <EngineRandom.h>
#include <OffscreenSlideshowSurface.h>
#include <PictureSource.h>
#include <SlideshowController.h>
#include <SlideshowRecords.h>
#include <Timer.h>

#include <QColor>
#include <QImage>

#include <deque>
#include <memory>
#include <vector>

namespace slideshowtest {

inline QImage solid(int width, int height, QColor color, QImage::Format format = QImage::Format_RGB888)
{
    QImage picture(width, height, format);
    picture.fill(color);
    return picture;
}

// Photos as pictures in memory; a null picture stands for a photo that cannot be read.
class MemoryPictureSource : public PictureSource
{
public:
    explicit MemoryPictureSource(std::vector<QImage> pictures)
        : m_pictures(std::move(pictures))
    { }
    int count() const override { return int(m_pictures.size()); }
    QImage picture(int index, int) const override
    {
        return index >= 0 && index < count() ? m_pictures[size_t(index)] : QImage();
    }
    QSize pixelSize(int index) const override { return picture(index, 0).size(); }
    int directionInDegrees(int index) const override
    {
        return index >= 0 && index < int(directions.size()) ? directions[size_t(index)] : 0;
    }
    QRectF masterBoxForImageSize(int index, const QSizeF &) const override
    {
        return index >= 0 && index < int(faces.size()) ? faces[size_t(index)] : QRectF();
    }

    std::vector<int> directions;
    std::vector<QRectF> faces;

private:
    std::vector<QImage> m_pictures;
};

inline std::shared_ptr<MemoryPictureSource> photos(int count, QSize size = QSize(40, 30))
{
    std::vector<QImage> pictures;
    for (int i = 0; i < count; ++i)
        pictures.push_back(solid(size.width(), size.height(), QColor::fromHsv((i * 37) % 360, 200, 200)));
    return std::make_shared<MemoryPictureSource>(pictures);
}

// A surface without GL: sprites get no textures, everything else runs.
class PlainSurface : public SlideshowSurface
{
public:
    explicit PlainSurface(float width = 1024, float height = 768) { setDesiredSize(width, height); }
    bool makeContextCurrent() override { return true; }
    void closeSlideshow() override { ++closed; }
    void keyUp(unsigned short keyCode) override { keys.push_back(keyCode); }
    int closed = 0;
    std::vector<unsigned short> keys;
};

// Draws from a script, then from a fixed value; installed for the guard's life.
class ScriptedRandom
{
public:
    explicit ScriptedRandom(std::deque<int> draws = {}, int otherwise = 0)
        : m_draws(std::move(draws))
        , m_otherwise(otherwise)
    {
        EngineRandom::setSourceForTesting([this] {
            if (m_draws.empty())
                return m_otherwise;
            const int draw = m_draws.front();
            m_draws.pop_front();
            return draw;
        });
    }
    ~ScriptedRandom() { EngineRandom::setSourceForTesting(nullptr); }
    void push(int draw) { m_draws.push_back(draw); }

private:
    std::deque<int> m_draws;
    int m_otherwise;
};

// Show time that moves only when a test says so.
class FakeTime
{
public:
    FakeTime()
    {
        Timer::setTimeSource([this] { return seconds; });
    }
    ~FakeTime() { Timer::setTimeSource(nullptr); }
    double seconds = 100;
};

inline std::shared_ptr<SlideshowRecordList> recordsWith(int displayType, int transitionType = 1)
{
    auto record = std::make_shared<Slideshow>();
    record->setSlideshowDisplayType(displayType);
    record->setTransitionType(transitionType);
    auto records = std::make_shared<SlideshowRecordList>();
    records->append(record);
    return records;
}

// Ticks the player `count` times, `step` seconds apart.
inline void tick(SlideshowController &player, FakeTime &time, int count, double step = 1.0 / 30)
{
    for (int i = 0; i < count; ++i) {
        time.seconds += step;
        player.updateSlideshow();
    }
}

} // namespace slideshowtest
