#pragma once

#include <View.h>

#include <QVariantList>

// The tagging progress bar: a green bar over a three-piece frame with the text "Tagged %d of %d Faces".
// `max` counts all faces, `current` the faces still untagged; the shell keeps both up to date. Only the
// counts are kept: a library's faces run into millions.
class KXProgressView : public platform::View
{
    Q_OBJECT

public:
    explicit KXProgressView(const QRectF &frame = QRectF());

    qsizetype max() const { return m_max; }
    void setMax(const QVariantList &faces) { m_max = faces.size(); }
    void setMaxCount(qsizetype faces) { m_max = faces; }
    qsizetype current() const { return m_current; }
    void setCurrent(const QVariantList &faces) { m_current = faces.size(); }
    void setCurrentCount(qsizetype faces) { m_current = faces; }

    // The filled width for the current counts, and the text shown.
    double filledWidth() const;
    QString text() const;

protected:
    void drawRect(const QRectF &dirtyRect) override;

private:
    qsizetype m_max = 0;
    qsizetype m_current = 0;
};
