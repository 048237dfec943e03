#pragma once

#include <QList>
#include <QString>

// What one import did: how many photos came in, and each file that did not, with the reason.
class ImportReport
{
public:
    struct NotImported
    {
        QString path;
        QString reason;
    };

    int imported = 0;
    QList<NotImported> notImported;

    // The alert bar's text: the first three files by name with their reasons, then how many more.
    QString alertText() const;
    // The line "--import" prints: "import: N photos imported; M files not imported: NAME (REASON), ...".
    QString summaryLine() const;

    static constexpr int NamedInAlert = 3;
    static constexpr int LongestNameInAlert = 24;
};
