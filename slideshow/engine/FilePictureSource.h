#pragma once

#include "PictureSource.h"

#include <QString>
#include <QStringList>

#include <vector>

// Photos read from picture files (the movie renderer's jobs, the render tool, tests), with the file's
// orientation applied, the turns the user gave them (when given) and no faces.
class FilePictureSource : public PictureSource
{
public:
    explicit FilePictureSource(const QStringList &paths, const QList<int> &turns = {});

    int count() const override { return int(m_paths.size()); }
    QImage picture(int index, int maxPixelSize) const override;
    QSize pixelSize(int index) const override;
    int directionInDegrees(int index) const override;
    const QStringList &paths() const { return m_paths; }

private:
    QStringList m_paths;
    QList<int> m_turns;
};
