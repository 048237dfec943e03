#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

// One image entry of iPhoto's "AlbumData.xml". Every accessor checks the stored type: a value of another
// kind counts as missing, since the file comes from outside.
class IPhotoPhoto
{
public:
    IPhotoPhoto(const QVariantMap &dict, double photoId);

    QString mediaType() const;
    // The "GUID"; when absent, the text form of photoId().
    QString guid() const;
    QString caption() const;
    QString comment() const;
    std::optional<double> aspectRatio() const;
    std::optional<double> rating() const;
    std::optional<double> rollId() const;
    // Dates: when absent, the reference date 2001-01-01 00:00:00 GMT itself.
    QDateTime date() const;
    QDateTime modDate() const;
    QDateTime metaModDate() const;
    // Absolute, cleaned paths; empty when absent or not absolute.
    QString imagePath() const;
    QString thumbPath() const;

    double photoId() const { return m_photoId; }
    void setPhotoId(double photoId) { m_photoId = photoId; }
    const QVariantMap &dict() const { return m_dict; }
    void setDict(const QVariantMap &dict) { m_dict = dict; }

    // Ordering by date(): negative, 0 or positive.
    int compareByDate(const IPhotoPhoto &other) const;

    // Helpers shared with the roll reader.
    static std::optional<double> number(const QVariantMap &dict, const QString &key);
    static QString string(const QVariantMap &dict, const QString &key);
    static QDateTime referenceDate();
    static std::optional<QDateTime> dateFromInterval(const QVariantMap &dict, const QString &key);

private:
    QString path(const QString &key) const;

    QVariantMap m_dict;
    double m_photoId = 0.0;
};

using IPhotoPhotoPtr = std::shared_ptr<IPhotoPhoto>;
