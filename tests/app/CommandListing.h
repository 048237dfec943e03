#pragma once

// The places the program prints with `--show commands[:VIEW]` (app/launch/CommandCensus.h), read from its output as
// it comes: the buttons and cells of the main window on the screen, and what it reports afterwards.
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

namespace e2e {

class CommandListing
{
public:
    QHash<QString, QRect> buttons; // by the button's outlet name
    QHash<QString, bool> buttonEnabled;
    QHash<QString, QRect> cells; // "tag-grid", "search-tray", "share-tray", ...
    // Whether the share tray was open at its last report; none before the first.
    std::optional<bool> shareTrayOpen;

    // Takes one printed line in.
    void read(const QString &line)
    {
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
        QElapsedTimer reading;
        reading.start();
        for (;;) {
            while (m_pending.contains('\n')) {
                const qsizetype at = m_pending.indexOf('\n');
                const QString line = QString::fromUtf8(m_pending.left(at));
                m_pending.remove(0, at + 1);
                if (line == QLatin1String("end"))
                    return true;
                read(line);
            }
            if (reading.elapsed() > limitMs || program.state() != QProcess::Running)
                return false;
            program.waitForReadyRead(200);
            m_pending += program.readAllStandardOutput();
        }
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
    QByteArray m_pending;
};

} // namespace e2e
