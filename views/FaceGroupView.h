#pragma once

#include "BoxView.h"

#include <Clock.h>
#include <ObserverToken.h>
#include <UnnamedFaceGroups.h>

#include <QHash>

// The face grid, which can also show the faces nobody named gathered by person (View > Group Unnamed Faces, the
// user default "KXGroupUnnamedFaces"): one cell a person, the largest group first, each captioned "Unnamed person,
// 12 faces". Selecting a cell selects every face of its group, so the whole group is named in one step by typing a
// name (the type-to-name popup), by a digit key, by a click on a person in the tag list, or by dragging the cell onto
// a person there. The groups are computed on a thread of their own from the faces' descriptors; while some faces
// are not described yet the grid says so above the groups and gathers them again a moment later.
class FaceGroupView : public BoxView
{
    Q_OBJECT

public:
    inline static const QString GroupedKey = QStringLiteral("KXGroupUnnamedFaces");
    // How long the grid waits before gathering again while faces are still being described.
    static constexpr double RegroupSeconds = 3.0;
    // The line above the groups that says how the gathering goes.
    static constexpr double StatusHeight = 26.0;

    explicit FaceGroupView(const QRectF &frame = QRectF());
    ~FaceGroupView() override;

    bool grouped() const { return m_grouped; }
    // The faces waiting for a name, grouped or not; the same list either way (the grid's list is the groups' cells).
    const Items &waitingFaces() const { return m_waiting; }
    // The faces of the group whose cell is at the index (the one face shown there when not grouped).
    QList<BoxPtr> facesOfCell(qsizetype index) const;
    static QString captionForGroup(qsizetype faces);
    // What the grid says above the groups.
    QString groupingStatus() const;
    // Whether groups are being computed (or will be again).
    bool groupingUnderWay() const { return m_computing || m_regroupTimer != 0; }
    // Gathers the waiting faces again now (in the background).
    void regroup();

    double topPadding() const override { return BoxView::topPadding() + (m_grouped ? StatusHeight : 0.0); }
    void setPhotosArray(const Items &items) override;
    bool followRenamedBoxes(const QList<BoxPtr> &boxes) override;
    void setSelectionIndexes(const IndexSet &indexes) override;
    void selectAll() override;
    void performMove(GridSelection::Move move) override;
    void mouseDraggedTo(const QPointF &point) override;

protected:
    void drawRect(const QRectF &dirtyRect) override;

private:
    void setGrouped(bool grouped);
    void groupsComputed(UnnamedFaceGroups::Result result, quint64 generation);
    // The cells: each group's faces still waiting, where two or more are.
    void showGroups();
    void selectFacesOfSelectedCells();
    void drawCaption(const QRectF &cell, qsizetype faces);
    void drawStatus();

    bool m_grouped = false;
    Items m_waiting;
    std::vector<std::vector<double>> m_groups;
    QHash<double, QList<BoxPtr>> m_facesOfShown; // by the box identifier of the face the cell shows
    int m_undescribed = 0;
    bool m_computed = false;
    bool m_computing = false;
    bool m_computeAgain = false;
    bool m_selecting = false;
    quint64 m_generation = 0;
    platform::Clock::TimerId m_regroupTimer = 0;
    platform::Image m_noFacesImage;
    platform::ObserverToken m_groupedToken;
};
