#pragma once

#include <Codable.h>

#include <QString>
#include <QVariantMap>

#include <memory>

// One saved set of slideshow settings: display type, transition and timing. The library keeps an ordered
// list of them and every show is played with one, chosen by its index; the same record travels to the
// movie renderer as a dictionary.
class Slideshow : public platform::Codable
{
public:
    static constexpr float kMinimumDisplayLength = 1.0f;
    static constexpr float kMinimumTransitionLength = 1.0f;
    static constexpr float kMinimumMultiImageLength = 5.0f;
    static constexpr float kMinimumUpdateInterval = 1.0f / 60.0f;
    // No field lasts longer than these (an hour a photo, a second a tick), so that no setting, from the
    // library or from a movie job, makes a show or a movie without end.
    static constexpr float kMaximumDisplayLength = 3600.0f;
    static constexpr float kMaximumTransitionLength = 3600.0f;
    static constexpr float kMaximumMultiImageLength = 3600.0f;
    static constexpr float kMaximumUpdateInterval = 1.0f;
    // The display types are 0 to 3 (single image, multiple image, cover flow, mosaic), the transitions 0 to 8.
    static constexpr qint32 kLastDisplayType = 3;
    static constexpr qint32 kLastTransitionType = 8;

    Slideshow() = default;

    // Registers the archive class with the unarchiver; the program and the movie renderer call it at start-up.
    static void registerCodableClass();

    const QString &slideshowName() const { return m_slideshowName; }
    qint32 slideshowDisplayType() const { return m_slideshowDisplayType; }
    qint32 transitionType() const { return m_transitionType; }
    qint32 multiImageAxis() const { return m_multiImageAxis; }
    qint32 multiImageDirection() const { return m_multiImageDirection; }
    float displayLength() const { return m_displayLength; }
    float transitionLength() const { return m_transitionLength; }
    bool useRandomTransition() const { return m_useRandomTransition; }
    bool panAndScan() const { return m_panAndScan; }
    float multiImageLength() const { return m_multiImageLength; }
    float updateInterval() const { return m_updateInterval; }
    QString description() const { return m_slideshowName; }

    void setSlideshowName(const QString &name) { m_slideshowName = name; }
    void setSlideshowDisplayType(qint32 type) { m_slideshowDisplayType = type; }
    void setTransitionType(qint32 type) { m_transitionType = type; }
    void setMultiImageAxis(qint32 axis) { m_multiImageAxis = axis; }
    void setMultiImageDirection(qint32 direction) { m_multiImageDirection = direction; }
    // The float setters keep the value within the field's minimum and maximum; NaN stores the minimum.
    void setDisplayLength(float seconds);
    void setTransitionLength(float seconds);
    void setUseRandomTransition(bool on) { m_useRandomTransition = on; }
    void setPanAndScan(bool on) { m_panAndScan = on; }
    void setMultiImageLength(float seconds);
    void setUpdateInterval(float seconds);

    void dumpSlideshow() const { }

    // The eleven archive keys with typed values (the movie job's "Slideshow" entry), and back through the
    // setters; a missing key gives no name, 0 or NO, then the minimums. A code beyond a 32-bit integer counts as
    // missing.
    QVariantMap parametersAsDictionary() const;
    static std::shared_ptr<Slideshow> slideshowFromDictionary(const QVariantMap &dictionary);

    // The display type's name as lists show it ("Single Image", ...); empty for unknown codes.
    static QString displayTypeName(int type);

    QString className() const override { return QStringLiteral("Slideshow"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    // Values are taken as stored, without the minimums; one out of its range reads as absent (0).
    void initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    QString m_slideshowName = QStringLiteral("Default");
    qint32 m_slideshowDisplayType = 0;
    qint32 m_transitionType = 1;
    qint32 m_multiImageAxis = 0;
    qint32 m_multiImageDirection = 0;
    float m_displayLength = 5.0f;
    float m_transitionLength = 5.0f;
    bool m_useRandomTransition = false;
    bool m_panAndScan = false;
    float m_multiImageLength = 10.0f;
    float m_updateInterval = kMinimumUpdateInterval;
};
