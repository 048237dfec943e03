/*
 * Holds one set of show settings and moves it between three forms: member fields, a QVariantMap
 * and a keyed archive. Both outside forms use the same key strings, so a key changed here changes
 * the two together. The dictionary path back goes through the setters, which raise short lengths
 * to the field's minimum. The archive path writes the members directly after a range check, so a
 * stored length below the minimum survives. Helpers at the top do the checking for both paths and
 * turn unusable input into 0 or the minimum.
 */
#include "Slideshow.h"

#include <KeyedArchiver.h>
#include <KeyedUnarchiver.h>

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

const QString kName = QStringLiteral("SlideshowName");
const QString kDisplayType = QStringLiteral("DisplayType");
const QString kTransitionType = QStringLiteral("TransitionType");
const QString kMultiImageAxis = QStringLiteral("MultiImageAxis");
const QString kMultiImageDirection = QStringLiteral("MultiImageDirection");
const QString kDisplayLength = QStringLiteral("DisplayLength");
const QString kTransitionLength = QStringLiteral("TransitionLength");
const QString kUseRandomTransition = QStringLiteral("UseRandomTransition");
const QString kPanAndScan = QStringLiteral("PanAndScan");
const QString kMultiImageLength = QStringLiteral("MultiImageLength");
const QString kUpdateInterval = QStringLiteral("UpdateInterval");

// NaN has to be caught first: std::clamp compares with less-than, which is false for NaN, and
// would hand the NaN back.
float within(float value, float minimum, float maximum)
{
    return std::isnan(value) ? minimum : std::clamp(value, minimum, maximum);
}

// The number under a key as the platform's intValue/floatValue/boolValue would read it; 0 when absent.
double number(const QVariantMap &dictionary, const QString &key)
{
    const QVariant value = dictionary.value(key);
    bool ok = false;
    const double result = value.toDouble(&ok);
    return ok ? result : 0.0;
}

// A code under a key as intValue would read it, where it fits a 32-bit integer: one beyond it (1e10, say) counts as
// absent (0), as a missing key does, rather than wrap to some other code.
qint32 code(const QVariantMap &dictionary, const QString &key)
{
    const double value = number(dictionary, key);
    // The bounds lie one beyond the integer limits because the cast drops the fraction:
    // 2147483647.5 still becomes 2147483647, while 2147483648 gives 0. The test must come before
    // the cast, since converting an out-of-range double is undefined. NaN fails both comparisons
    // and gives 0.
    return value > double(INT32_MIN) - 1.0 && value < double(INT32_MAX) + 1.0 ? qint32(value) : 0;
}

// Values read from a library are checked as they are read: one out of range counts as absent (0), as a
// missing key does. A length below the field's minimum is taken as stored (the player copes with short and
// zero lengths); a negative one, one beyond the maximum, or one that is no number is not.
qint32 codeFromArchive(qint32 code, qint32 lowest, qint32 highest)
{
    return code >= lowest && code <= highest ? code : 0;
}

// With a maximum of 3600, a stored 0.5 stays 0.5, while 4000 and -1 both become 0 rather than the
// nearest limit.
float lengthFromArchive(float seconds, float maximum)
{
    return seconds >= 0 && seconds <= maximum ? seconds : 0.0f; // NaN fails both tests
}

} // namespace

// The name given here has to match className(), since it ties an archived object to this type.
void Slideshow::registerCodableClass()
{
    platform::registerCodableClass<Slideshow>(QStringLiteral("Slideshow"));
}

// With limits of 1 and 3600, 0 is stored as 1 and 5000 as 3600.
void Slideshow::setDisplayLength(float seconds)
{
    m_displayLength = within(seconds, kMinimumDisplayLength, kMaximumDisplayLength);
}

void Slideshow::setTransitionLength(float seconds)
{
    m_transitionLength = within(seconds, kMinimumTransitionLength, kMaximumTransitionLength);
}

void Slideshow::setMultiImageLength(float seconds)
{
    m_multiImageLength = within(seconds, kMinimumMultiImageLength, kMaximumMultiImageLength);
}

// The lower limit is one sixtieth of a second, so 0 cannot be stored through this setter;
// initWithCoder can still store it.
void Slideshow::setUpdateInterval(float seconds)
{
    m_updateInterval = within(seconds, kMinimumUpdateInterval, kMaximumUpdateInterval);
}

// Values go in with the members' own types: integers for the codes, floats for the lengths and
// bools for the flags. slideshowFromDictionary reads all but the name back through a double, which
// holds a qint32 or a float exactly.
QVariantMap Slideshow::parametersAsDictionary() const
{
    QVariantMap dictionary;
    dictionary.insert(kName, m_slideshowName);
    dictionary.insert(kDisplayType, m_slideshowDisplayType);
    dictionary.insert(kTransitionType, m_transitionType);
    dictionary.insert(kMultiImageAxis, m_multiImageAxis);
    dictionary.insert(kMultiImageDirection, m_multiImageDirection);
    dictionary.insert(kDisplayLength, m_displayLength);
    dictionary.insert(kTransitionLength, m_transitionLength);
    dictionary.insert(kUseRandomTransition, m_useRandomTransition);
    dictionary.insert(kPanAndScan, m_panAndScan);
    dictionary.insert(kMultiImageLength, m_multiImageLength);
    dictionary.insert(kUpdateInterval, m_updateInterval);
    return dictionary;
}

// Missing keys do not leave the member defaults in place, because the setters run regardless. An
// empty dictionary gives transition 0 rather than 1, an empty name rather than "Default", and a
// display length of 1 rather than 5.
std::shared_ptr<Slideshow> Slideshow::slideshowFromDictionary(const QVariantMap &dictionary)
{
    auto record = std::make_shared<Slideshow>();
    const QVariant name = dictionary.value(kName);
    // The type is tested because toString() would also turn a number into text; a 7 stored under
    // this key gives an empty name, not "7".
    record->setSlideshowName(name.typeId() == QMetaType::QString ? name.toString() : QString());
    record->setSlideshowDisplayType(code(dictionary, kDisplayType));
    record->setTransitionType(code(dictionary, kTransitionType));
    record->setMultiImageAxis(code(dictionary, kMultiImageAxis));
    record->setMultiImageDirection(code(dictionary, kMultiImageDirection));
    record->setDisplayLength(float(number(dictionary, kDisplayLength)));
    record->setTransitionLength(float(number(dictionary, kTransitionLength)));
    // Flags pass through number(), so a bool, an integer or numeric text will do; whatever reads
    // as nonzero turns the flag on.
    record->setUseRandomTransition(number(dictionary, kUseRandomTransition) != 0);
    record->setPanAndScan(number(dictionary, kPanAndScan) != 0);
    record->setMultiImageLength(float(number(dictionary, kMultiImageLength)));
    record->setUpdateInterval(float(number(dictionary, kUpdateInterval)));
    return record;
}

// The literals stay inside the translate calls so that Qt's lupdate tool can collect them under
// the "Slideshow" context.
QString Slideshow::displayTypeName(int type)
{
    switch (type) {
    case 0:
        return QCoreApplication::translate("Slideshow", "Single Image");
    case 1:
        return QCoreApplication::translate("Slideshow", "Multiple Image");
    case 2:
        return QCoreApplication::translate("Slideshow", "Cover Flow");
    case 3:
        return QCoreApplication::translate("Slideshow", "Mosaic");
    default:
        return QString();
    }
}

// The kind of value written under a key has to stay in step with the decode call for that key in
// initWithCoder.
void Slideshow::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    coder.encodeString(m_slideshowName, kName);
    coder.encodeInt32(m_slideshowDisplayType, kDisplayType);
    coder.encodeInt32(m_transitionType, kTransitionType);
    coder.encodeInt32(m_multiImageAxis, kMultiImageAxis);
    coder.encodeInt32(m_multiImageDirection, kMultiImageDirection);
    coder.encodeFloat(m_displayLength, kDisplayLength);
    coder.encodeFloat(m_transitionLength, kTransitionLength);
    coder.encodeBool(m_useRandomTransition, kUseRandomTransition);
    coder.encodeBool(m_panAndScan, kPanAndScan);
    coder.encodeFloat(m_multiImageLength, kMultiImageLength);
    coder.encodeFloat(m_updateInterval, kUpdateInterval);
}

// Assigns the members without the setters, which would lift a stored length of 0.5 to 1. A length
// of 0 can therefore be in the record afterwards, and code that uses the update interval has to
// raise it itself, as SlideshowController::scheduleTick does.
void Slideshow::initWithCoder(platform::KeyedUnarchiver &coder)
{
    m_slideshowName = coder.decodeString(kName);
    m_slideshowDisplayType = codeFromArchive(coder.decodeInt32(kDisplayType), 0, kLastDisplayType);
    m_transitionType = codeFromArchive(coder.decodeInt32(kTransitionType), 0, kLastTransitionType);
    // Two axis codes are accepted, 0 and 1; a stored 2 becomes 0.
    m_multiImageAxis = codeFromArchive(coder.decodeInt32(kMultiImageAxis), 0, 1);
    // Records made for the display types other than multiple image carry -1.
    m_multiImageDirection = codeFromArchive(coder.decodeInt32(kMultiImageDirection), -1, 3);
    m_displayLength = lengthFromArchive(coder.decodeFloat(kDisplayLength), kMaximumDisplayLength);
    m_transitionLength = lengthFromArchive(coder.decodeFloat(kTransitionLength), kMaximumTransitionLength);
    m_useRandomTransition = coder.decodeBool(kUseRandomTransition);
    m_panAndScan = coder.decodeBool(kPanAndScan);
    m_multiImageLength = lengthFromArchive(coder.decodeFloat(kMultiImageLength), kMaximumMultiImageLength);
    m_updateInterval = lengthFromArchive(coder.decodeFloat(kUpdateInterval), kMaximumUpdateInterval);
}
