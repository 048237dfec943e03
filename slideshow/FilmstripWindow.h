#pragma once

#include "FullScreenMenuBase.h"

#include <vector>

class FullScreenImageMatrix;

// The control window along the top of the full-screen browser that holds the thumbnail strip. It steps
// the strip on the browser's previous and next notices, remembers the settings chosen in the button
// bar's gear menu, and starts a show on Space.
class FilmstripWindow : public FullScreenMenuBase
{
    Q_OBJECT

public:
    explicit FilmstripWindow(const QRectF &contentRect);
    ~FilmstripWindow() override;

    FullScreenImageMatrix *imageMatrix() const { return m_imageMatrix; }
    int selectedSlideshow() const { return m_selectedSlideshow; }

    void previousImage();
    void nextImage();
    void slideshowSelected(int settingsIndex);
    void spacebarPressed() override;

private:
    FullScreenImageMatrix *m_imageMatrix = nullptr;
    int m_selectedSlideshow = -1;
};
