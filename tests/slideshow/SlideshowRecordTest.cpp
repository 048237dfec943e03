#include <KeyedArchiver.h>
#include <KeyedUnarchiver.h>
#include <PlistXmlWriter.h>
#include <Slideshow.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace {

// Compares all eleven fields. The floats are compared with a tolerance of a few units in the last
// place, which suits values such as 0.016666668. A mismatch is reported at a line in here, not at
// the caller's, and does not stop the test.
void expectFields(const Slideshow &s, const QString &name, int type, int transition, int axis, int direction,
                  float display, float transitionLength, bool random, bool pan, float multi, float update)
{
    EXPECT_EQ(s.slideshowName(), name);
    EXPECT_EQ(s.slideshowDisplayType(), type);
    EXPECT_EQ(s.transitionType(), transition);
    EXPECT_EQ(s.multiImageAxis(), axis);
    EXPECT_EQ(s.multiImageDirection(), direction);
    EXPECT_FLOAT_EQ(s.displayLength(), display);
    EXPECT_FLOAT_EQ(s.transitionLength(), transitionLength);
    EXPECT_EQ(s.useRandomTransition(), random);
    EXPECT_EQ(s.panAndScan(), pan);
    EXPECT_FLOAT_EQ(s.multiImageLength(), multi);
    EXPECT_FLOAT_EQ(s.updateInterval(), update);
}

} // namespace

TEST(Slideshow, DefaultsAndTheMinimumsOfTheFloatSetters)
{
    Slideshow fresh;
    expectFields(fresh, QStringLiteral("Default"), 0, 1, 0, 0, 5.0f, 5.0f, false, false, 10.0f, 0.016666668f);

    // Pairs a setter with its getter through member pointers, so that one loop can run every row:
    // what goes in and what must come out.
    struct Case
    {
        void (Slideshow::*set)(float);
        float (Slideshow::*get)() const;
        float value;
        float stored;
    };
    // NaN compares false with everything, so a plain "less than the minimum" test would let it
    // through. The rows expect the minimum instead.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {&Slideshow::setDisplayLength, &Slideshow::displayLength, 0.5f, 1.0f},
        {&Slideshow::setDisplayLength, &Slideshow::displayLength, 2.5f, 2.5f},
        {&Slideshow::setDisplayLength, &Slideshow::displayLength, nan, 1.0f},
        {&Slideshow::setTransitionLength, &Slideshow::transitionLength, -3.0f, 1.0f},
        {&Slideshow::setMultiImageLength, &Slideshow::multiImageLength, 3.0f, 5.0f},
        {&Slideshow::setMultiImageLength, &Slideshow::multiImageLength, nan, 5.0f},
        {&Slideshow::setUpdateInterval, &Slideshow::updateInterval, 0.01f, 0.016666668f},
        {&Slideshow::setUpdateInterval, &Slideshow::updateInterval, 0.5f, 0.5f},
        // Lengths have a ceiling too: no setting makes a show or a movie without end.
        {&Slideshow::setDisplayLength, &Slideshow::displayLength, inf, 3600.0f},
        {&Slideshow::setTransitionLength, &Slideshow::transitionLength, 1e30f, 3600.0f},
        {&Slideshow::setMultiImageLength, &Slideshow::multiImageLength, 4000.0f, 3600.0f},
        {&Slideshow::setUpdateInterval, &Slideshow::updateInterval, inf, 1.0f},
    };
    for (const Case &c : cases) {
        // Each row gets a new record, so no earlier row can affect the value read.
        Slideshow s;
        (s.*c.set)(c.value);
        EXPECT_FLOAT_EQ((s.*c.get)(), c.stored) << c.value;
    }
    // Integer setters store values unchecked.
    fresh.setMultiImageDirection(-1);
    EXPECT_EQ(fresh.multiImageDirection(), -1);
}

TEST(Slideshow, DictionaryRoundTripAndTheEmptyDictionary)
{
    // Every value set here differs from the record's default, so a field lost on the way through
    // the dictionary would show.
    Slideshow s;
    s.setSlideshowName(QStringLiteral("Holiday"));
    s.setSlideshowDisplayType(3);
    s.setTransitionType(7);
    s.setMultiImageAxis(1);
    s.setMultiImageDirection(2);
    s.setDisplayLength(3.5f);
    s.setTransitionLength(2.0f);
    s.setUseRandomTransition(true);
    s.setPanAndScan(true);
    s.setMultiImageLength(12.0f);
    s.setUpdateInterval(0.04f);
    const QVariantMap dictionary = s.parametersAsDictionary();
    EXPECT_EQ(dictionary.size(), 11);
    // The value types matter as well as the values: lengths stay float rather than double, and
    // flags stay bool rather than int.
    EXPECT_EQ(dictionary.value(QStringLiteral("DisplayType")).typeId(), QMetaType::Int);
    EXPECT_EQ(dictionary.value(QStringLiteral("DisplayLength")).typeId(), QMetaType::Float);
    EXPECT_EQ(dictionary.value(QStringLiteral("PanAndScan")).typeId(), QMetaType::Bool);
    const auto back = Slideshow::slideshowFromDictionary(dictionary);
    expectFields(*back, QStringLiteral("Holiday"), 3, 7, 1, 2, 3.5f, 2.0f, true, true, 12.0f, 0.04f);

    // Missing keys do not bring the defaults of a new record. The transition type becomes 0
    // instead of 1, the multi-image length 5 instead of 10, and the name is null instead of
    // "Default".
    const auto empty = Slideshow::slideshowFromDictionary({});
    expectFields(*empty, QString(), 0, 0, 0, 0, 1.0f, 1.0f, false, false, 5.0f, 0.016666668f);
    EXPECT_TRUE(empty->slideshowName().isNull());

    // Codes beyond a 32-bit integer, or no number at all, count as missing; a real code is cut to its whole part.
    const auto far = Slideshow::slideshowFromDictionary({{QStringLiteral("DisplayType"), 1e10},
                                                         {QStringLiteral("TransitionType"), -1e10},
                                                         {QStringLiteral("MultiImageAxis"), qQNaN()},
                                                         {QStringLiteral("MultiImageDirection"), 2.9}});
    // 1e10 lies above the 32-bit maximum of 2147483647 and -1e10 below the minimum, so both give
    // 0, as does NaN, while 2.9 becomes 2.
    expectFields(*far, QString(), 0, 0, 0, 2, 1.0f, 1.0f, false, false, 5.0f, 0.016666668f);
}

TEST(Slideshow, ArchiveKeepsStoredValuesAndSurvivesWrongTypes)
{
    // The archive names its root's class, and the unarchiver needs the registration to turn that
    // name into a Slideshow.
    Slideshow::registerCodableClass();
    auto s = std::make_shared<Slideshow>();
    s->setSlideshowName(QStringLiteral("Slow"));
    s->setTransitionType(4);
    const QByteArray data = platform::KeyedArchiver::archivedDataWithRootObject(s);
    ASSERT_FALSE(data.isEmpty());
    const QString xml = QString::fromUtf8(data);
    // These keys are the stored format: renaming one would leave settings that were saved earlier
    // unread.
    for (const char *key :
         {"SlideshowName", "DisplayType", "TransitionType", "MultiImageAxis", "MultiImageDirection", "DisplayLength",
          "TransitionLength", "UseRandomTransition", "PanAndScan", "MultiImageLength", "UpdateInterval"})
        EXPECT_TRUE(xml.contains(QStringLiteral("<key>%1</key>").arg(QLatin1String(key)))) << key;

    // A display length below the setter's minimum, as some other writer stored it, reads back as stored.
    QString edited = xml;
    // The newline and tabs belong to the match, so this depends on the layout the XML writer
    // produces. The assertion below stops the test if that changes, because the replacement would
    // then do nothing.
    const QString stored = QStringLiteral("<key>DisplayLength</key>\n\t\t\t<real>5</real>");
    ASSERT_TRUE(edited.contains(stored)) << qPrintable(xml);
    edited.replace(stored, QStringLiteral("<key>DisplayLength</key>\n\t\t\t<real>0.5</real>"));
    auto back = platform::KeyedUnarchiver::unarchiveObjectOfClass<Slideshow>(edited.toUtf8());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->slideshowName(), QStringLiteral("Slow"));
    EXPECT_EQ(back->transitionType(), 4);
    EXPECT_FLOAT_EQ(back->displayLength(), 0.5f);

    // A value of the wrong kind reads as absent: no crash, a zero that the player guards against.
    edited.replace(QStringLiteral("<key>TransitionLength</key>\n\t\t\t<real>5</real>"),
                   QStringLiteral("<key>TransitionLength</key>\n\t\t\t<string>long</string>"));
    // The text still carries the earlier edit, so this archive has both the short display length
    // and the wrong type.
    back = platform::KeyedUnarchiver::unarchiveObjectOfClass<Slideshow>(edited.toUtf8());
    ASSERT_TRUE(back);
    // The result is 0, neither the default of 5 nor the setter's minimum of 1, so code that
    // divides by this length has to allow for zero.
    EXPECT_EQ(back->transitionLength(), 0.0f);
}

namespace {

// Settings as another writer stored them, every field under its key.
struct StoredSettings : platform::Codable
{
    // The codes hold display type, transition type, axis and direction; the lengths hold display,
    // transition, multi-image and update interval. The case table and the comparisons below use
    // the same order.
    qint32 codes[4] = {};
    float lengths[4] = {};
    // Giving the record's class name makes the unarchiver build a Slideshow from what this type
    // wrote.
    QString className() const override { return QStringLiteral("Slideshow"); }
    void encodeWithCoder(platform::KeyedArchiver &c) const override
    {
        c.encodeInt32(codes[0], QStringLiteral("DisplayType"));
        c.encodeInt32(codes[1], QStringLiteral("TransitionType"));
        c.encodeInt32(codes[2], QStringLiteral("MultiImageAxis"));
        c.encodeInt32(codes[3], QStringLiteral("MultiImageDirection"));
        c.encodeFloat(lengths[0], QStringLiteral("DisplayLength"));
        c.encodeFloat(lengths[1], QStringLiteral("TransitionLength"));
        c.encodeFloat(lengths[2], QStringLiteral("MultiImageLength"));
        c.encodeFloat(lengths[3], QStringLiteral("UpdateInterval"));
    }
    // Stays empty because the archive is read back as a Slideshow, never as this type.
    void initWithCoder(platform::KeyedUnarchiver &) override { }
};

} // namespace

// A code or length out of its range reads as absent (0), which the player copes with; one in range, even below
// the setters' minimum, is taken as stored.
TEST(Slideshow, ArchivedValuesOutOfRangeReadAsAbsent)
{
    Slideshow::registerCodableClass();
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        std::array<qint32, 4> codes;
        std::array<float, 4> lengths;
        std::array<qint32, 4> expectedCodes;
        std::array<float, 4> expectedLengths;
    };
    // The first row is all in range and comes back unchanged, including a direction of -1, which
    // the other codes do not allow. The second goes too high, one step for display type,
    // transition type and axis (4, 9, 2), and mixes in NaN, infinity and a negative length. In the
    // third, -1 is too low for three codes and -2 for the direction.
    const Case cases[] = {
        {{3, 8, 1, -1}, {0.5f, 3600, 5, 1}, {3, 8, 1, -1}, {0.5f, 3600, 5, 1}},
        {{4, 9, 2, 4}, {nan, inf, -5, 2}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {{-1, -99, -1, -2}, {-inf, 1e30f, nan, -0.1f}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        auto stored = std::make_shared<StoredSettings>();
        std::copy(c.codes.begin(), c.codes.end(), stored->codes);
        std::copy(c.lengths.begin(), c.lengths.end(), stored->lengths);
        const auto read = platform::KeyedUnarchiver::unarchiveObjectOfClass<Slideshow>(
            platform::KeyedArchiver::archivedDataWithRootObject(stored));
        // Bad values cost only themselves: even with all eight out of range, the archive still
        // yields a record.
        ASSERT_TRUE(read);
        EXPECT_EQ((std::array<qint32, 4> {read->slideshowDisplayType(), read->transitionType(), read->multiImageAxis(),
                                          read->multiImageDirection()}),
                  c.expectedCodes);
        // Exact comparison works here because 0.5, 3600, 5, 1 and 0 are all exact as floats and
        // pass through the archive without rounding.
        EXPECT_EQ((std::array<float, 4> {read->displayLength(), read->transitionLength(), read->multiImageLength(),
                                         read->updateInterval()}),
                  c.expectedLengths);
    }
}
