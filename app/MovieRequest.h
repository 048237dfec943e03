#pragma once

#include "GridRole.h"

#include <Photo.h>

#include <QList>
#include <QStringList>

#include <optional>

class MainGrids;

// What a slideshow plays and a movie is made of: the photos, the one to begin with, and the slideshow
// settings the user chose last. Both the full screen's start and the movie export build theirs here.
class MovieRequest
{
public:
    MovieRequest(QList<PhotoPtr> photos, int startIndex = 0);

    // A movie of a grid: the photos of its selected cells (a face stands for its photo), else of all its
    // cells, each once; without a grid, the whole library.
    static MovieRequest ofGrid(const MainGrids *grids, std::optional<GridRole> grid);

    const QList<PhotoPtr> &photos() const { return m_photos; }
    int startIndex() const { return m_startIndex; }
    int settingsIndex() const { return m_settingsIndex; }
    // The photos' picture files, in order.
    QStringList pictures() const;

private:
    QList<PhotoPtr> m_photos;
    int m_startIndex = 0;
    int m_settingsIndex = 0;
};
