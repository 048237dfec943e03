#pragma once

#include <QImage>
#include <QWidget>

// The renderer's window: the frames of the current job as they are made, for a job that asks to be
// watched. Borderless, the frame's size, centred on the screen, blue until the first frame arrives.
class PreviewWindow : public QWidget
{
public:
    explicit PreviewWindow(const QSize &frameSize);

    // Brings the window to the front, ready for the job's frames.
    void present();
    // One frame as the renderer reads it back: RGBA rows of the window's width, the bottom row first.
    void showFrame(const uchar *rgba);
    // The last frame shown, upright (null before the first).
    const QImage &frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSize m_frameSize;
    QImage m_frame;
};
