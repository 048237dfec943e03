// The face grid's suggestions on a large library follow a change that names nobody through a comparison on another
// thread, the library read on the main thread a slice at a time: faces named meanwhile keep their offers, and the
// end is what suggestions built from scratch offer.
#include "LibraryFixture.h"

#include <FaceDescriptorStore.h>
#include <FaceSuggestionController.h>
#include <GridCommands.h>
#include <LibraryFaceSuggestions.h>
#include <PeopleRecord.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>

#include <functional>

namespace {

using FaceSuggestionControllerTest = LibraryFixture;

bool eventsUntil(const std::function<bool()> &done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

std::string offers(const std::vector<FaceSuggestions::Suggestion> &suggestions)
{
    std::string text;
    for (const auto &s : suggestions) {
        text += std::to_string(qint64(s.faceId)) + ':';
        for (const auto &m : s.people)
            text += std::to_string(qint64(m.personId)) + ',';
        text += ' ';
    }
    return text;
}

TEST_F(FaceSuggestionControllerTest, ALargeLibraryFollowsAChangeComparedAsideWhileFacesAreNamed)
{
    FaceDescriptorStore &store = FaceDescriptorStore::shared();
    const auto cleared = qScopeGuard([&] { store.clear(); });
    store.clear();
    // More faces than are followed at once on the main thread: two people, each face a little apart.
    QList<BoxPtr> boxes;
    for (int i = 0; i < 2600; ++i) {
        const BoxPtr box = addBox(addPhoto(QStringLiteral("p%1").arg(i)));
        FaceDescriptor d {};
        d[size_t(i % 2)] = 1.0f;
        d[size_t(10 + i % 40)] = 0.01f * float(i % 9 + 1);
        store.insert(*FaceDescriptorStore::faceOf(box), d);
        boxes << box;
    }
    addTag(QStringLiteral("Anna"), {boxes[0]});
    const TagPtr bea = addTag(QStringLiteral("Bea"), {boxes[1]});
    GridCommands commands;
    FaceSuggestionController controller(nullptr, commands);
    controller.reload();
    ASSERT_TRUE(eventsUntil([&] { return controller.suggestions().suggestionFor(boxes[2]->boxId()) != nullptr; }))
        << "the suggestions were never built";

    // Faces removed (changes that name nobody), and while they are followed, faces named.
    manager().removeBoxFromPhoto(boxes[2]);
    manager().removeBoxFromPhoto(boxes[4]);
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        step([&] { manager().addBoxesToTag({boxes[5 + 2 * i]}, bea); });
    }
    const auto fromScratch = [&] {
        LibraryFaceSuggestions fresh(manager(), store, PeopleRecord::shared());
        fresh.reload();
        return offers(fresh.suggestions());
    };
    EXPECT_TRUE(eventsUntil([&] { return offers(controller.suggestions().suggestions()) == fromScratch(); }))
        << "the suggestions did not come to what they are built anew";
    EXPECT_EQ(controller.suggestions().suggestionFor(boxes[2]->boxId()), nullptr);
    EXPECT_EQ(controller.suggestions().suggestionFor(boxes[4]->boxId()), nullptr);
    EXPECT_EQ(controller.suggestions().suggestionFor(boxes[5]->boxId()), nullptr) << "a face named is offered";
}

} // namespace
