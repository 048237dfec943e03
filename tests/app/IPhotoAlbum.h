#pragma once

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>

// Writes iPhoto's "AlbumData.xml" into the folder: the application version and, for each GUID, a picture in
// the folder listed under a numeric key, each in one roll "Summer". `images` may replace the image list with
// anything. The file's date is set to `modified`. False when the file could not be written.
inline bool writeIPhotoAlbum(const QString &folder, const QString &version, const QStringList &guids,
                             const QString &images, const QDateTime &modified)
{
    QString list;
    QString keys;
    for (int i = 0; i < guids.size(); ++i) {
        const QString &guid = guids[i];
        const QString key = QString::number(1000 + i); // iPhoto's keys are numbers
        const QString picture = folder + QStringLiteral("/") + guid + QStringLiteral(".jpg");
        if (!QFile::exists(picture)) {
            QImage image(8, 6, QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            image.save(picture, "JPEG");
        }
        list += QStringLiteral("<key>%1</key><dict><key>MediaType</key><string>Image</string>"
                               "<key>GUID</key><string>%2</string><key>ImagePath</key><string>%3</string>"
                               "<key>DateAsTimerInterval</key><real>200000000</real>"
                               "<key>Roll</key><integer>1</integer></dict>")
                    .arg(key, guid, picture);
        keys += QStringLiteral("<string>%1</string>").arg(key);
    }
    const QString xml
        = QStringLiteral("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                         "<key>Application Version</key><string>%1</string>"
                         "<key>Master Image List</key>%2"
                         "<key>List of Rolls</key><array><dict><key>RollID</key><integer>1"
                         "</integer><key>RollName</key><string>Summer</string>"
                         "<key>KeyList</key><array>%3</array></dict></array></dict></plist>")
              .arg(version, images.isEmpty() ? QStringLiteral("<dict>") + list + QStringLiteral("</dict>") : images,
                   keys);
    QFile file(folder + QStringLiteral("/AlbumData.xml"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(xml.toUtf8());
    file.close();
    return file.open(QIODevice::ReadWrite) && file.setFileTime(modified, QFileDevice::FileModificationTime);
}
