#pragma once

#include <Photo.h>

#include <Codable.h>
#include <Observable.h>

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

class SlideshowTemplate;

// One generated smart slideshow: a title card followed by the chosen photos, with its name, the date it
// was made, the position of the photo being shown, whether it was watched to the end and the user's heart.
// Stepping announces "canSelectNext" and "canSelectPrevious" so that buttons bound to them follow.
class SlideshowPhotoSet : public platform::Codable, public platform::Observable
{
public:
    static constexpr quint32 kBeforeFirst = 0xffffffffU;

    // The full form: the card made from the name, then the photos.
    SlideshowPhotoSet(const std::shared_ptr<SlideshowTemplate> &slideshowTemplate, const QList<PhotoPtr> &photos,
                      const QString &name);
    SlideshowPhotoSet();

    static void registerCodableClass();

    bool canSelectNext() const;
    bool canSelectPrevious() const;
    // The next (previous) photo, made current; null at the end (start), the index unchanged.
    PhotoPtr nextPhoto();
    PhotoPtr previousPhoto();
    // The photo at the index, made current; null for an index at or past the end.
    PhotoPtr photoAtIndex(quint32 index);

    bool viewed() const { return m_viewed; }
    void setViewed(bool viewed);
    bool encoded() const { return m_encoded; }
    void setEncoded(bool encoded) { m_encoded = encoded; }
    quint32 currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(quint32 index);
    bool rating() const { return m_rating; }
    void setRating(bool rating);
    float hiddenRating() const { return m_hiddenRating; }
    void setHiddenRating(float rating) { m_hiddenRating = rating; }
    QDateTime creationDate() const { return m_creationDate; }
    void setCreationDate(const QDateTime &date) { m_creationDate = date; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    std::shared_ptr<SlideshowTemplate> slideshowTemplate() const { return m_template.lock(); }
    void setSlideshowTemplate(const std::shared_ptr<SlideshowTemplate> &slideshowTemplate);
    const QList<PhotoPtr> &photos() const { return m_photos; }
    void setPhotos(const QList<PhotoPtr> &photos) { m_photos = photos; }
    // The photos without title cards, as they go to a movie.
    QList<PhotoPtr> photosWithoutTitleCards() const;

    // The number under which the archive named the set's template, until the manager has its templates
    // back (-1: none).
    double archivedTemplateId() const { return m_archivedTemplateId; }

    QString description() const;
    QVariant valueForKey(const QString &key) const override;

    QString className() const override { return QStringLiteral("SlideshowPhotoSet"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    void initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    bool m_viewed = false;
    bool m_encoded = false;
    quint32 m_currentIndex = kBeforeFirst;
    bool m_rating = false;
    float m_hiddenRating = 0;
    QDateTime m_creationDate;
    QString m_name;
    // The template owns its sets, so the set only points back at it.
    std::weak_ptr<SlideshowTemplate> m_template;
    QList<PhotoPtr> m_photos;
    double m_archivedTemplateId = -1;
};

using SlideshowPhotoSetPtr = std::shared_ptr<SlideshowPhotoSet>;
