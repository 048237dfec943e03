// The program itself, killed with SIGKILL at random moments while a person rates photos (Ctrl+A, Ctrl+0..3 in the
// photo grid through xdotool), or while it starts and reads its journal: after each kill the library opens and
// every rating given well before the kill is there. CORVANE_CRASH_SEED repeats a run; CORVANE_CRASH_PROGRAM_KILLS
// sets how many kills.
#include "EndToEndFixture.h"

#include <QElapsedTimer>

#include <csignal>
#include <random>

using namespace e2e;

namespace {

int numberFromEnvironment(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariable(name).toInt(&ok);
    return ok ? value : fallback;
}

// How long after xdotool sends a key the program has surely taken it, on a busy machine.
constexpr qint64 kKeyTaken = 1500;

} // namespace

class ProgramKillTest : public OwnDisplayTest
{
};

TEST_F(ProgramKillTest, RatingsGivenSecondsBeforeAKillAreThereAtTheNextStart)
{
    const int seed = numberFromEnvironment("CORVANE_CRASH_SEED", int(QDateTime::currentMSecsSinceEpoch() % 1000000));
    const int kills = numberFromEnvironment("CORVANE_CRASH_PROGRAM_KILLS", 24);
    std::printf("program kill test: seed %d, %d kills\n", seed, kills);
    std::fflush(stdout);
    std::mt19937 rng {quint32(seed)};
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
    QSet<int> allowed;
    readLibrary([&](ObjectManager &library) { allowed = {(*library.photos().begin())->rating()}; });
    QElapsedTimer clock;
    clock.start();
    int withEdits = 0;
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE(QStringLiteral("kill %1").arg(kill).toStdString());
        QProcess program;
        const QString window = startAndFocus(program, *keyboard);
        ASSERT_FALSE(window.isEmpty()) << "the program did not start";
        struct Rating
        {
            int value;
            qint64 sentAt;
        };
        QList<Rating> ratings;
        // One kill in four while the program is still coming up; the others after one to three ratings.
        const int count = rng() % 4 == 0 ? 0 : int(1 + rng() % 3);
        for (int i = 0; i < count; ++i) {
            keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
            keyboard->send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+a")});
            const int value = int(rng() % 4);
            keyboard->send(
                {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+%1").arg(value)});
            ratings.append({value, clock.elapsed()});
            QThread::msleep(200 + rng() % 2500);
        }
        QThread::msleep(rng() % 3000);
        const qint64 killedAt = clock.elapsed();
        ::kill(pid_t(program.processId()), SIGKILL);
        ASSERT_TRUE(program.waitForFinished(30000));
        withEdits += ratings.isEmpty() ? 0 : 1;

        // What the next start must find: the last rating given well before the kill, or one given after it.
        QSet<int> now;
        bool old = false;
        for (const Rating &rating : ratings) {
            if (rating.sentAt + kKeyTaken + 2000 <= killedAt) {
                now = {rating.value};
                old = true;
            } else {
                now.insert(rating.value);
            }
        }
        if (!old)
            now.unite(allowed);
        readLibrary([&](ObjectManager &library) {
            EXPECT_EQ(library.readRepairs().renumbered, 0);
            ASSERT_EQ(library.photos().count(), 3);
            const int rating = (*library.photos().begin())->rating();
            for (const PhotoPtr &photo : library.photos())
                EXPECT_EQ(photo->rating(), rating) << "the photos' ratings differ";
            EXPECT_TRUE(now.contains(rating)) << "rating " << rating << " after the kill";
            allowed = {rating};
        });
        if (HasFailure())
            break;
    }
    std::printf("program kill test: %d kills, %d of them after ratings\n", kills, withEdits);
}
