#pragma once

#include <Codable.h>
#include <GpsPosition.h>

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

// The image properties of a picture file: pixel size, colour model and the EXIF, TIFF, GPS and other
// dictionaries, with the platform's key names. Read when a photo is made and on first use after loading;
// archived whole under "Master" where a record keeps it.
class Metadata : public platform::Codable
{
public:
    // Always answers a record; its master is nil when the file does not open as a picture.
    static std::shared_ptr<Metadata> metadataFromPath(const QString &path);

    // The properties of the file's first image; nullopt stands for nil.
    const std::optional<QVariantMap> &master() const { return m_master; }
    void setMaster(std::optional<QVariantMap> master) { m_master = std::move(master); }

    // Sub-dictionaries of master; empty when absent.
    QVariantMap tiffData() const { return dictionary("{TIFF}"); }
    QVariantMap gifData() const { return dictionary("{GIF}"); }
    QVariantMap jfifData() const { return dictionary("{JFIF}"); }
    QVariantMap exifData() const { return dictionary("{Exif}"); }
    QVariantMap pngData() const { return dictionary("{PNG}"); }
    QVariantMap iptcData() const { return dictionary("{IPTC}"); }
    QVariantMap gpsData() const { return dictionary("{GPS}"); }
    QVariantMap rawData() const { return dictionary("{Raw}"); }
    QVariantMap ciffData() const { return dictionary("{CIFF}"); }
    QVariantMap bimData() const { return dictionary("{8BIM}"); }

    // Where the picture was taken, when its GPS data names a whole, readable position (see GpsPosition).
    std::optional<platform::GpsPosition> position() const
    {
        return platform::GpsPosition::fromGpsDictionary(gpsData());
    }

    // The picture's "Orientation", 1 when it names none.
    int orientation() const;
    // The EXIF original date in local time; the distant past when missing or all zeros; nullopt (nil)
    // when the text does not have the form "YYYY:MM:DD hh:mm:ss".
    std::optional<QDateTime> dateCreated() const;

    QString className() const override { return QStringLiteral("Metadata"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    void initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    QVariantMap dictionary(const char *key) const;

    std::optional<QVariantMap> m_master;
};
