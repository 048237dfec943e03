#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

// The marks the face grid draws over a face that looks like a named person: one row per person offered, at the
// foot of the face, with the question ("Anna?"), a confirm button and a reject button. Two rows when two people lie
// within the margin of each other. The marks only show and pass on what is answered: the grid's controller names
// faces or records the rejection.
class FaceSuggestionMarks
{
public:
    enum class Answer { Confirm, Reject };
    struct Offer
    {
        double personId = 0;
        QString name;
    };
    // The people offered on a face, the best first; none: no mark.
    using Source = std::function<std::vector<Offer>(double boxId)>;
    // The faces answered, and for whom (none: each face's own offer, as the keys answer).
    using Answered = std::function<void(const QList<double> &boxIds, Answer answer, std::optional<double> personId)>;

    void setSource(Source source) { m_source = std::move(source); }
    void setAnswered(Answered answered) { m_answered = std::move(answered); }
    bool isActive() const { return bool(m_source); }

    std::vector<Offer> offersFor(double boxId) const { return m_source ? m_source(boxId) : std::vector<Offer>(); }
    void answer(const QList<double> &boxIds, Answer answer, std::optional<double> personId) const
    {
        if (m_answered)
            m_answered(boxIds, answer, personId);
    }

    // Where the rows and their buttons lie in a face's cell.
    static QRectF rowRect(const QRectF &cell, int row, int rows);
    static QRectF buttonRect(const QRectF &cell, int row, int rows, Answer answer);
    static QString question(const QString &name) { return name + u'?'; }

    void draw(QPainter &painter, const QRectF &cell, double boxId) const;
    // The button of the face's mark under the point, with the person it answers for.
    struct Hit
    {
        double personId = 0;
        Answer answer = Answer::Confirm;
    };
    std::optional<Hit> hitTest(const QRectF &cell, double boxId, const QPointF &point) const;

private:
    Source m_source;
    Answered m_answered;
};
