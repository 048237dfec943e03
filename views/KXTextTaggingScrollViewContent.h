#pragma once

#include <Clock.h>
#include <Image.h>
#include <View.h>

#include <QImage>
#include <QList>
#include <QString>

#include <algorithm>

// The suggestion rows of the type-to-tag popup: three visible rows of 40 points, a highlight that slides
// between them, the selected row drawn on top.
class KXTextTaggingScrollViewContent : public platform::View
{
    Q_OBJECT

public:
    static constexpr double RowHeight = 40.0;
    static constexpr double HighlightTick = 0.025;
    // Where a row's text starts, and how far from the list's right edge it must end to stay on the highlight.
    static constexpr double TextLeft = 73.0;
    static constexpr double TextRightMargin = 56.0;

    // One suggestion's text: the typed part (drawn bold and yellow) and the rest (plain and white).
    struct Name
    {
        QString typed;
        QString rest;
        QString plain() const { return typed + rest; }
    };

    // The width a row's text takes in the rows' fonts.
    static double textWidth(const Name &name);
    // The row's text shortened to `room` points: the middle of the name gives way to "…", first of the part
    // not typed, so that its beginning and end (a closing quote) always show.
    static Name fittedName(const Name &name, double room);
    // Draws a panel piece at any width: its ends as they are, its middle stretched.
    static void drawStretched(const platform::Image &image, const QRectF &destination, double capWidth);

    explicit KXTextTaggingScrollViewContent(const QRectF &frame = QRectF());
    ~KXTextTaggingScrollViewContent() override;
    bool isFlipped() const override { return true; }

    void clearNames();
    void addString(const Name &name) { m_tagNames.append(name); }
    void addImage(const QImage &image) { m_tagImages.append(image); }
    void setImage(int index, const QImage &image)
    {
        if (index >= 0 && index < m_tagImages.size())
            m_tagImages[index] = image;
    }
    int tagCount() const { return int(m_tagNames.size()); }
    const QList<Name> &tagNames() const { return m_tagNames; }
    int selection() const { return m_selection; }
    void setSelection(int selection);
    int slot() const { return m_slot; }
    void setSlot(int slot);
    double timerOffset() const { return m_timerOffset; }
    QString selectedTagName() const;
    // The first visible suggestion.
    int firstVisible() const { return std::max(0, m_selection - m_slot); }

protected:
    void drawRect(const QRectF &dirtyRect) override;

private:
    void drawRow(int index, int row, int count);
    void timerFired();

    QList<Name> m_tagNames;
    QList<QImage> m_tagImages;
    int m_selection = 0;
    int m_slot = 0;
    platform::Clock::TimerId m_animationTimer = 0;
    double m_timerOffset = 0.0;
    double m_step = 0.0;
};
