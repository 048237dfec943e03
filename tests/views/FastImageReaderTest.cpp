// The grid's small pictures read ahead on a thread of their own: what is read, when, at which size, what is
// dropped, and that the scaled copy draws exactly the pixels the scaled drawing would.
#include <FastImageReader.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPainter>
#include <QRandomGenerator>

#include <future>
#include <thread>

namespace {

QImage noise(QSize size, bool alpha)
{
    QImage image(size, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QColor c(random.bounded(256), random.bounded(256), random.bounded(256),
                           alpha ? random.bounded(256) : 255);
            image.setPixel(x, y, qPremultiply(c.rgba()));
        }
    return image;
}

// Records the identifiers it was asked to read and the threads the reads ran on.
struct Store
{
    std::mutex mutex;
    QList<qint64> fetched;
    QSet<std::thread::id> threads;

    FastImageReader::Fetch fetchFor(const FastImageReader::Wanted &w, QImage picture = noise(QSize(48, 32), false))
    {
        return [this, id = w.identifier, picture] {
            std::lock_guard lock(mutex);
            fetched << id;
            threads << std::this_thread::get_id();
            return platform::BitmapImageRep(picture);
        };
    }
    QList<qint64> takeFetched()
    {
        std::lock_guard lock(mutex);
        return std::exchange(fetched, {});
    }
};

// Reads through the store, except the held picture, whose read starts and then waits until released.
struct HeldRead
{
    explicit HeldRead(qint64 identifier)
        : held(identifier)
    { }
    Store store;
    qint64 held;
    std::promise<void> started, release;
    std::shared_future<void> released = release.get_future().share();

    FastImageReader::Fetch fetchFor(const FastImageReader::Wanted &w)
    {
        if (w.identifier != held)
            return store.fetchFor(w);
        return [this, wait = released] {
            started.set_value();
            wait.wait();
            return platform::BitmapImageRep(noise(QSize(48, 48), false));
        };
    }
    // What the reader is handed to make its fetches.
    auto fetcher()
    {
        return [this](const FastImageReader::Wanted &w) { return fetchFor(w); };
    }
};

QList<FastImageReader::Wanted> wanted(std::initializer_list<qint64> identifiers, QSize size = QSize(96, 64))
{
    QList<FastImageReader::Wanted> list;
    for (qint64 id : identifiers)
        list.append({id, size, -1});
    return list;
}

// The picture drawn into the cell as the grids draw: interpolation off, "copy" compositing.
QImage drawnAsTheGridDraws(const QImage &picture, const QRectF &cell)
{
    QImage target(160, 120, QImage::Format_ARGB32_Premultiplied);
    target.fill(QColor(38, 38, 38));
    QPainter p(&target);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(cell, picture);
    return target;
}

void settle(FastImageReader &reader)
{
    reader.waitUntilIdle();
    QCoreApplication::processEvents();
    reader.takeArrivals();
}

} // namespace

TEST(FastImageReader, ReadsOnItsOwnThreadKeepsPicturesAtTheCellSizeAndReadsEachOnce)
{
    FastImageReader reader;
    Store store;
    QList<qint64> announced;
    reader.setArrivalHandler([&](const QList<qint64> &ids) { announced += ids; });
    const auto fetch = [&](const FastImageReader::Wanted &w) { return store.fetchFor(w); };

    reader.want(wanted({1, 2, 3}), fetch);
    settle(reader);
    EXPECT_EQ(store.takeFetched(), QList<qint64>({1, 2, 3})) << "in the order wanted";
    EXPECT_FALSE(store.threads.contains(std::this_thread::get_id()));
    EXPECT_EQ(announced, QList<qint64>({1, 2, 3}));
    const FastImageReader::Picture *two = reader.picture(2);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->small.size(), QSize(48, 32));
    EXPECT_EQ(two->small.format(), QImage::Format_RGB32) << "opaque: copied straight";
    EXPECT_EQ(two->drawn.size(), QSize(96, 64));

    // Ready at its size: not read again. At another size (the picture size changed): scaled again, not read.
    reader.want(wanted({1, 2, 3}), fetch);
    reader.want(wanted({2}, QSize(72, 48)), fetch);
    settle(reader);
    EXPECT_TRUE(store.takeFetched().isEmpty());
    EXPECT_EQ(reader.picture(2)->drawn.size(), QSize(72, 48));
    // A turned cell asks for no scaled copy and is content with any.
    reader.want(wanted({3}, QSize()), fetch);
    EXPECT_FALSE(reader.isOnItsWay(3));
}

TEST(FastImageReader, RequestsNoLongerWantedAreDroppedAndClearingThrowsAwayAReadUnderWay)
{
    FastImageReader reader;
    HeldRead reads(1);
    Store &store = reads.store;
    auto fetch = reads.fetcher();
    reader.want(wanted({1, 2, 3}), fetch);
    reads.started.get_future().wait();
    EXPECT_TRUE(reader.isOnItsWay(1));
    EXPECT_TRUE(reader.isOnItsWay(3));
    // The grid scrolled on: 2 and 3 are not wanted any more.
    reader.want(wanted({1, 4}), fetch);
    EXPECT_FALSE(reader.isOnItsWay(3));
    // New content while 1 is being read: what it gives is not kept.
    reader.clear();
    reader.want(wanted({5}), fetch);
    reads.release.set_value();
    settle(reader);
    EXPECT_EQ(store.takeFetched(), QList<qint64>({5}));
    EXPECT_FALSE(reader.hasPicture(1));
    EXPECT_TRUE(reader.hasPicture(5));
}

TEST(FastImageReader, AScrollByALittleQueuesTheNewCellsAfterTheOthersAndDropsThoseLeftBehind)
{
    FastImageReader reader;
    HeldRead reads(10);
    Store &store = reads.store;
    auto fetch = reads.fetcher();
    auto cells = [](std::initializer_list<std::pair<qint64, qsizetype>> list) {
        QList<FastImageReader::Wanted> wanted;
        for (auto [id, cell] : list)
            wanted.append({id, QSize(96, 64), cell});
        return wanted;
    };
    reader.want(cells({{10, 0}, {11, 1}, {12, 2}, {13, 3}}), fetch);
    reads.started.get_future().wait();
    // The window moved from cells 0 to 3 to cells 2 to 4: 11 is left behind, 14 comes after 12 and 13.
    reader.wantMore(cells({{14, 4}, {12, 2}}), 2, 4, fetch);
    EXPECT_FALSE(reader.isOnItsWay(11));
    EXPECT_TRUE(reader.isOnItsWay(10)) << "being read";
    reads.release.set_value();
    settle(reader);
    EXPECT_EQ(store.takeFetched(), QList<qint64>({12, 13, 14})) << "each once, in the order asked";
    EXPECT_TRUE(reader.hasPicture(10));
    EXPECT_FALSE(reader.hasPicture(11));
}

TEST(FastImageReader, APictureThatCannotBeReadIsSettledAndTriedAgainOnlyWhenForgotten)
{
    FastImageReader reader;
    int attempts = 0;
    auto nothing = [&](const FastImageReader::Wanted &w) -> FastImageReader::Fetch {
        ++attempts;
        if (w.identifier == 1)
            return [] { return platform::BitmapImageRep(); };
        return []() -> platform::BitmapImageRep { throw std::runtime_error("store gone"); };
    };
    reader.want(wanted({1, 2}), nothing);
    settle(reader);
    for (qint64 id : {1, 2}) {
        ASSERT_TRUE(reader.picture(id));
        EXPECT_TRUE(reader.picture(id)->unreadable);
        EXPECT_FALSE(reader.isOnItsWay(id));
    }
    reader.want(wanted({1, 2}), nothing);
    EXPECT_EQ(attempts, 2) << "not asked again";
    reader.forgetUnreadable(1);
    reader.want(wanted({1, 2}), nothing);
    settle(reader);
    EXPECT_EQ(attempts, 3);
}

// The grid draws a kept copy unscaled where it would have drawn the small picture scaled: the pixels must
// not change, whatever the ratio and with transparency too.
TEST(FastImageReader, TheScaledCopyDrawsTheSamePixelsAsTheScaledDrawing)
{
    struct Case
    {
        QSize small, cell;
        bool alpha;
    } cases[] = {{{48, 32}, {96, 64}, false},
                 {{48, 27}, {97, 55}, false},
                 {{36, 48}, {71, 95}, false},
                 {{48, 48}, {30, 30}, false},
                 {{48, 32}, {120, 80}, true}};
    for (const Case &c : cases) {
        const QImage small = noise(c.small, c.alpha);
        const QRectF cell(QPointF(13, 7), QSizeF(c.cell));
        auto draw = [&](const QImage &picture) { return drawnAsTheGridDraws(picture, cell); };
        const QImage copy
            = FastImageReader::scaledForDrawing(FastImageReader::readyToDraw(platform::BitmapImageRep(small)), c.cell);
        EXPECT_EQ(copy.size(), c.cell);
        EXPECT_EQ(draw(copy), draw(FastImageReader::readyToDraw(platform::BitmapImageRep(small))))
            << c.small.width() << "x" << c.small.height() << " to " << c.cell.width() << "x" << c.cell.height();
    }
}

// Pictures decoded in another byte order are held converted: drawn scaled, they must leave the same pixels.
TEST(FastImageReader, TheConvertedPictureDrawsTheSamePixelsAsTheDecodedOne)
{
    struct Case
    {
        QImage::Format format;
        QSize picture, cell;
    } cases[] = {{QImage::Format_RGBX8888, {192, 128}, {96, 64}},
                 {QImage::Format_RGBX8888, {144, 192}, {71, 95}},
                 {QImage::Format_RGB888, {360, 240}, {120, 80}},
                 {QImage::Format_ARGB32, {100, 60}, {120, 72}}};
    for (const Case &c : cases) {
        const QImage decoded = noise(c.picture, c.format == QImage::Format_ARGB32).convertToFormat(c.format);
        auto draw = [&](const QImage &picture) {
            return drawnAsTheGridDraws(picture, QRectF(QPointF(11, 5), QSizeF(c.cell)));
        };
        const QImage ready = FastImageReader::readyToDraw(platform::BitmapImageRep(decoded));
        EXPECT_TRUE(ready.format() == QImage::Format_RGB32 || ready.format() == QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(draw(ready), draw(decoded)) << c.format << " " << c.cell.width() << "x" << c.cell.height();
    }
}
