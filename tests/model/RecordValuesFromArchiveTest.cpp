// Values read from a library are checked as they are read: one out of its range counts as absent, and is
// neither used nor written back.
#include "LibraryFixture.h"

#include "Box.h"
#include "Dates.h"
#include "Event.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "Photo.h"

#include <limits>

namespace {

// Set on the manager by read() before it decodes; the event case at the end sets its own version
// instead.
constexpr int CurrentVersion = 1700;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A record as another writer stored it: scalars in the record itself, rectangles as their text.
struct StoredRecord : platform::Codable
{
    // Picks the encoder call for a field: Float and Int are written as scalars, Object goes
    // through encodeObject as the QVariant it is.
    enum Kind { Float, Int, Object };
    struct Field
    {
        QString key;
        Kind kind;
        QVariant value;
    };
    QString name;
    QList<Field> fields;
    // The archive carries this name instead of StoredRecord, so the bytes can be decoded as a real
    // Photo, Box or Event.
    QString className() const override { return name; }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override
    {
        // Fields are written unchecked and in list order, so NaN, infinities and malformed text
        // reach the reader. Float values are narrowed from double first.
        for (const auto &[key, kind, value] : fields) {
            if (kind == Float)
                coder.encodeFloat(value.toFloat(), key);
            else if (kind == Int)
                coder.encodeInt32(value.toInt(), key);
            else
                coder.encodeObject(value, key);
        }
    }
    // Empty because a StoredRecord is only ever written; its bytes are read back as the real
    // class.
    void initWithCoder(platform::KeyedUnarchiver &) override { }
};

class RecordValuesFromArchive : public LibraryFixture
{
protected:
    // Archives the fields under the given class name and decodes the bytes as T. The name has to
    // match T, and callers assert that the result is not null before using it.
    template<class T> std::shared_ptr<T> read(const QString &name, QList<StoredRecord::Field> fields)
    {
        auto stored = std::make_shared<StoredRecord>();
        stored->name = name;
        stored->fields = std::move(fields);
        manager().setArchiveVersion(CurrentVersion);
        QString error;
        const QByteArray bytes = platform::KeyedArchiver::archivedDataWithRootObject(stored, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return platform::KeyedUnarchiver::unarchiveObjectOfClass<T>(bytes);
    }
};

TEST_F(RecordValuesFromArchive, PhotoValuesOutOfRangeCountAsAbsent)
{
    struct Case
    {
        double aspectRatio, rotation, rotatedDegrees;
        float expectedAspectRatio;
        int expectedRotation;
        float expectedDegrees;
    };
    // Each value is judged on its own: in {-inf, 1, NaN} the rotation 1 survives while the other
    // two fall back to 0. Rotations 1 to 3 are kept, 4 and -99 become 0, and so do the degrees 450
    // and -90. 1e-39 is still a nonzero float, but its inverse, 1e39, is beyond the largest float,
    // about 3.4e38.
    const Case cases[] = {
        {1.5, 3, 270, 1.5f, 3, 270.0f}, // in range: kept
        {kNaN, -99, 450, 0.0f, 0, 0.0f}, {kInf, 4, -90, 0.0f, 0, 0.0f}, {-kInf, 1, kNaN, 0.0f, 1, 0.0f},
        {-1.5, 2, kInf, 0.0f, 2, 0.0f},  {1e-39, 0, 0, 0.0f, 0, 0.0f}, // its inverse is no number
    };
    for (const Case &c : cases) {
        const PhotoPtr photo = read<Photo>(QStringLiteral("Photo"),
                                           {{"PhotoId", StoredRecord::Object, 40.0},
                                            {"iPhotoId", StoredRecord::Object, kNaN},
                                            {"AspectRatio", StoredRecord::Float, c.aspectRatio},
                                            {"Rotation", StoredRecord::Int, c.rotation},
                                            {"RotatedDegrees", StoredRecord::Float, c.rotatedDegrees}});
        ASSERT_TRUE(photo);
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.aspectRatio).arg(c.rotation).arg(c.rotatedDegrees).toStdString());
        EXPECT_EQ(photo->aspectRatio(), c.expectedAspectRatio);
        EXPECT_EQ(photo->rotation(), c.expectedRotation);
        EXPECT_EQ(photo->rotatedDegrees(), c.expectedDegrees);
        EXPECT_FALSE(photo->iPhotoId());
        // Nothing out of range is written back.
        const QByteArray saved = platform::KeyedArchiver::archivedDataWithRootObject(photo);
        // Searches the archive's bytes as text, so a bad value written under any key is caught,
        // not just the ones compared above.
        EXPECT_FALSE(saved.contains("nan")) << saved.toStdString();
        EXPECT_FALSE(saved.contains("inf")) << saved.toStdString();
    }
}

TEST_F(RecordValuesFromArchive, FaceRectanglesOffThePhotoCountAsUnset)
{
    struct Case
    {
        const char *stored;
        bool kept;
    };
    // The far edge decides some cases: 0.8 + 0.2005 = 1.0005 is kept, 0.9 + 0.5 = 1.4 is not. A
    // rectangle of no size counts as unset too.
    const Case cases[] = {
        {"{{0.25, 0.5}, {0.2, 0.2}}", true},
        {"{{0.8, 0}, {0.2005, 0.2}}", true}, // a box snapped to the edge may stand a little over it
        {"{{nan, 0.5}, {0.2, 0.2}}", false},
        {"{{0.25, 0.5}, {1e30, 1e30}}", false},
        {"{{0.25, 0.5}, {-0.2, 0.2}}", false},
        {"{{-5, 0.5}, {0.2, 0.2}}", false},
        {"{{0.9, 0.9}, {0.5, 0.5}}", false},
        {"{{0.25, 0.5}, {0, 0}}", false},
        {"no rectangle", false},
    };
    for (const Case &c : cases) {
        const BoxPtr box = read<Box>(QStringLiteral("Box"),
                                     {{"BoxId", StoredRecord::Object, 41.0},
                                      {"FaceScaleRect", StoredRecord::Object, QString::fromLatin1(c.stored)}});
        ASSERT_TRUE(box);
        EXPECT_EQ(box->hasFaceScaleRect(), c.kept) << c.stored;
        if (!c.kept) {
            // Compares the whole rectangle, so no part of the stored one may linger beside the
            // unset marker.
            EXPECT_EQ(box->faceScaleRect(), QRectF(Box::UnsetX, 0, 0, 0)) << c.stored;
        }
    }
}

TEST_F(RecordValuesFromArchive, DatesAndRollIdentifiersBeyondWhatTheyHoldCountAsAbsent)
{
    // One date too large, one infinite and one ordinary: the last shows that a plain number is
    // read as seconds since 1970 and that its neighbours do not spoil it.
    const PhotoPtr photo = read<Photo>(QStringLiteral("Photo"),
                                       {{"PhotoId", StoredRecord::Object, 42.0},
                                        {"Date", StoredRecord::Object, 1e300},
                                        {"ModDate", StoredRecord::Object, -kInf},
                                        {"UploadDate", StoredRecord::Object, 1.2e9}});
    ASSERT_TRUE(photo);
    EXPECT_TRUE(platform::isDistantPast(photo->date()));
    EXPECT_TRUE(platform::isDistantPast(photo->modDate()));
    EXPECT_EQ(platform::secondsSince1970(photo->dateUploaded()), 1.2e9);

    // Archived by hand because read() would set CurrentVersion, and this event is to be decoded
    // under version 1620.
    manager().setArchiveVersion(1620);
    auto stored = std::make_shared<StoredRecord>();
    stored->name = QStringLiteral("Event");
    stored->fields = {{"EventId", StoredRecord::Object, 43.0}, {"IPhotoId", StoredRecord::Object, kNaN}};
    const auto event = platform::KeyedUnarchiver::unarchiveObjectOfClass<Event>(
        platform::KeyedArchiver::archivedDataWithRootObject(stored));
    ASSERT_TRUE(event);
    EXPECT_FALSE(event->iPhotoId());
}

} // namespace
