#pragma once

// The places the program prints with `--show commands[:VIEW]` (app/launch/CommandCensus.h), read from its output as
// it comes: the buttons and cells of the main window on the screen, and what it reports afterwards.
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace e2e {

class CommandListing
{
public:
    QHash<QString, QRect> buttons; // by the button's outlet name
    QHash<QString, bool> buttonEnabled;
    QHash<QString, QRect> cells; // "tag-grid", "search-tray", "share-tray", ...
    QRect window; // the main window's content on the screen
    QHash<QString, QString> menuKeys; // the menu bar's items by path ("View/Face Boxes"), each with its key
    QHash<QString, bool> menuEnabled; // the same items, each with whether it is enabled
    QHash<QString, int> shown; // how many photos a grid shows ("photo-grid"), as last reported
    bool settled = true; // false while an alert bar or a worker may still move the places
    // The alert bars that opened with a button, in order: each bar's text and its button's title and place.
    struct Bar
    {
        QString text, button;
        QRect place;
    };
    QList<Bar> bars;
    // Every alert bar's text as it showed and as it was, with the text's place, in order.
    struct Message
    {
        QString shown, text;
        QRect place;
    };
    QList<Message> messages;
    // The type-to-name popup's first row as it showed, with the popup's place, in order.
    struct Popup
    {
        QString shown;
        QRect place;
    };
    QList<Popup> popups;
    // The texts of every alert bar that came into the queue, in order, with a button or not.
    QStringList said;
    // The texts of the alert bars in front, in the order they had their turns.
    QStringList showing;
    // The main window's status line each time it changed, in order.
    QStringList statusLines;
    // Every line the program printed, in order: a test looks here for what it printed besides its census
    // ("shown: 1 photo in the photo grid" after an import at launch).
    QStringList lines;
    // Whether the share tray was open at its last report; none before the first.
    std::optional<bool> shareTrayOpen;

    // Takes one printed line in.
    void read(const QString &line)
    {
        lines.append(line);
        const QStringList f = line.split(u'\t');
        const auto rect = [](const QString &text) {
            const QStringList n = text.split(u' ');
            return n.size() == 4 ? QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()) : QRect();
        };
        if (f.value(0) == QLatin1String("button") && f.size() == 4) {
            buttons.insert(f[1], rect(f[2]));
            buttonEnabled.insert(f[1], f[3] == QLatin1String("1"));
        } else if (f.value(0) == QLatin1String("cell") && f.size() == 3) {
            cells.insert(f[1], rect(f[2]));
        } else if (f.value(0) == QLatin1String("window") && f.size() == 2) {
            window = rect(f[1]);
        } else if (f.value(0) == QLatin1String("menu") && f.size() == 5) {
            menuKeys.insert(f[1], f[2]);
            menuEnabled.insert(f[1], f[3] == QLatin1String("1"));
        } else if (f.value(0) == QLatin1String("bar") && f.size() == 4) {
            bars.append({f[1], f[2], rect(f[3])});
        } else if (f.value(0) == QLatin1String("message") && f.size() == 4) {
            messages.append({f[1], f[2], rect(f[3])});
        } else if (f.value(0) == QLatin1String("popup") && f.size() == 3) {
            popups.append({f[1], rect(f[2])});
        } else if (f.value(0) == QLatin1String("said") && f.size() == 2) {
            said.append(f[1]);
        } else if (f.value(0) == QLatin1String("status") && f.size() == 2) {
            statusLines.append(f[1]);
        } else if (f.value(0) == QLatin1String("showing") && f.size() == 2) {
            showing.append(f[1]);
        } else if (f.value(0) == QLatin1String("settled") && f.size() == 2) {
            settled = f[1] == QLatin1String("1");
        } else if (f.value(0) == QLatin1String("shown") && f.size() == 3) {
            shown.insert(f[1], f[2].toInt());
        } else if (f.value(0) == QLatin1String("share-tray") && f.size() == 2) {
            // The places that follow replace those listed before.
            shareTrayOpen = f[1] == QLatin1String("1");
            buttons.clear();
            buttonEnabled.clear();
            cells.clear();
        }
    }

    // Reads the program's output up to the next "end" line, for up to `limitMs`; answers whether it came.
    bool readToEnd(QProcess &program, int limitMs = 60000)
    {
        return readLines(program, limitMs, [this](const QString &line) {
            if (line == QLatin1String("end"))
                return true;
            read(line);
            return false;
        });
    }

    // Reads what the program reports after its listing (places that moved) until `done` holds, for up to
    // `limitMs`; answers whether it came to hold.
    bool readUntil(QProcess &program, const std::function<bool()> &done, int limitMs = 60000)
    {
        return done() || readLines(program, limitMs, [&](const QString &line) {
                   read(line);
                   return done();
               });
    }

    // Takes in what the program has reported since the last read, waiting for it a moment at most.
    void readWhatCame(QProcess &program)
    {
        readLines(program, 0, [this](const QString &line) {
            read(line);
            return false;
        });
    }

    // Reads the program's reports until the share tray is reported open (or closed), for up to `limitMs`.
    bool readUntilShareTrayIs(bool open, QProcess &program, int limitMs = 60000)
    {
        QElapsedTimer reading;
        reading.start();
        while (shareTrayOpen != open) {
            const qint64 left = limitMs - reading.elapsed();
            if (left <= 0 || !readToEnd(program, int(left)))
                return false;
        }
        return true;
    }

private:
    // Hands the program's lines, as they come, to `take` until it answers true; false when the time ran out or
    // the program ended first.
    bool readLines(QProcess &program, int limitMs, const std::function<bool(const QString &)> &take)
    {
        QElapsedTimer reading;
        reading.start();
        for (;;) {
            while (m_pending.contains('\n')) {
                const qsizetype at = m_pending.indexOf('\n');
                const QString line = QString::fromUtf8(m_pending.left(at));
                m_pending.remove(0, at + 1);
                if (take(line))
                    return true;
            }
            if (reading.elapsed() > limitMs || program.state() != QProcess::Running)
                return false;
            program.waitForReadyRead(200);
            m_pending += program.readAllStandardOutput();
        }
    }

    QByteArray m_pending;
};

} // namespace e2e
