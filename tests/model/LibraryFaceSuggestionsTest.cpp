// The suggestions follow a library change that names nobody by comparing every face with what they hold, the long
// part on another thread while the main thread goes on naming: what they offer afterwards is what suggestions
// built from scratch offer.
#include "LibraryFixture.h"

#include <FaceDescriptorStore.h>
#include <LibraryFaceSuggestions.h>
#include <PeopleRecord.h>

#include <thread>

namespace {

class LibraryFaceSuggestionsTest : public LibraryFixture
{
protected:
    // A face of person `who` (0 or 1, far apart), a little apart from the person's other faces by `shade`.
    static FaceDescriptor descriptorOf(int who, int shade)
    {
        FaceDescriptor d {};
        d[size_t(who)] = 1.0f;
        d[size_t(10 + shade)] = 0.04f * float(shade + 1);
        return d;
    }
    BoxPtr describedBox(const PhotoPtr &photo, int who, int shade, double x = 0.1)
    {
        const BoxPtr box = addBox(photo, x);
        store.insert(*FaceDescriptorStore::faceOf(box), descriptorOf(who, shade));
        return box;
    }

    // Each suggestion: the face, then each person offered with the distance.
    static std::string offers(const std::vector<FaceSuggestions::Suggestion> &suggestions)
    {
        std::string text;
        for (const auto &s : suggestions) {
            text += std::to_string(qint64(s.faceId)) + ':';
            for (const auto &m : s.people)
                text += std::to_string(qint64(m.personId)) + '@' + std::to_string(m.distance) + ',';
            text += ' ';
        }
        return text;
    }
    std::string fromScratch()
    {
        LibraryFaceSuggestions fresh(manager(), store, people);
        fresh.reload();
        return offers(fresh.suggestions());
    }

    FaceDescriptorStore store;
    PeopleRecord people;
};

TEST_F(LibraryFaceSuggestionsTest, AChangeFollowedAsideOffersWhatSuggestionsBuiltAnewOffer)
{
    people.load(libraryDir);
    std::vector<PhotoPtr> photos;
    for (int i = 1; i <= 8; ++i)
        photos.push_back(addPhoto(QStringLiteral("p%1").arg(i)));
    const BoxPtr anna1 = describedBox(photos[0], 0, 0), anna2 = describedBox(photos[1], 0, 1),
                 anna3 = describedBox(photos[2], 0, 2), bea1 = describedBox(photos[3], 1, 0),
                 bea2 = describedBox(photos[4], 1, 1), pairA = describedBox(photos[5], 0, 3),
                 pairB = describedBox(photos[5], 0, 4, 0.5), bea3 = describedBox(photos[6], 1, 2);
    const BoxPtr later = addBox(photos[7]); // described only by one of the rows
    const TagPtr anna = addTag(QStringLiteral("Anna"), {anna1});
    const TagPtr bea = addTag(QStringLiteral("Bea"), {bea1});
    LibraryFaceSuggestions suggestions(manager(), store, people);
    suggestions.reload();
    ASSERT_FALSE(suggestions.suggestions().empty());

    const struct
    {
        const char *what;
        std::function<void()> change;
    } rows[] = {
        {"a rating", [&] { photos[1]->setRating(3); }},
        {"a photo's date", [&] { photos[2]->setDate(QDateTime(QDate(2019, 3, 4), QTime(10, 0))); }},
        {"a face moved: no longer described", [&] { anna2->setFaceScaleRect(QRectF(0.3, 0.3, 0.1, 0.1)); }},
        {"that face described where it is",
         [&] { store.insert(*FaceDescriptorStore::faceOf(anna2), descriptorOf(0, 1)); }},
        {"a face described", [&] { store.insert(*FaceDescriptorStore::faceOf(later), descriptorOf(1, 3)); }},
        {"a face named unseen", [&] { manager().addBoxToTag(pairA, anna); }},
        {"a face's name taken back unseen", [&] { manager().removeBoxFromTag(pairA, anna, nullptr); }},
        {"a photo in the trash", [&] { photos[4]->setTrash(true); }},
        {"a face removed", [&] { manager().removeBoxFromPhoto(anna3); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        row.change();
        // Read, then compared on another thread while the main thread names a face and takes the name back.
        auto compare = suggestions.comparison(suggestions.readState());
        LibraryFaceSuggestions::Differences differences;
        std::thread aside([&] { differences = compare(); });
        for (int i = 0; i < 50; ++i) {
            manager().addBoxToTag(bea3, bea);
            suggestions.facesChanged({bea3});
            manager().removeBoxFromTag(bea3, bea, nullptr);
            suggestions.facesChanged({bea3});
        }
        aside.join();
        EXPECT_EQ(suggestions.follow(differences), LibraryFaceSuggestions::Followed::Yes);
        EXPECT_EQ(offers(suggestions.suggestions()), fromScratch());
    }
    EXPECT_NE(suggestions.suggestionFor(later->boxId()), nullptr) << "the face described late is offered Bea";
    EXPECT_EQ(suggestions.suggestionFor(anna3->boxId()), nullptr) << "the face removed";

    // Suggestions built anew while a comparison ran: its answer is of the index given up.
    auto compare = suggestions.comparison(suggestions.readState());
    suggestions.reload();
    EXPECT_EQ(suggestions.follow(compare()), LibraryFaceSuggestions::Followed::Outdated);
    (void)pairB;
}

} // namespace
