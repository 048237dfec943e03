#include "ImportReport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

namespace {

QString named(const ImportReport::NotImported &file, qsizetype longest = -1)
{
    QString name = QFileInfo(file.path).fileName();
    // The bar has one line: a long name keeps its start and its end.
    if (longest > 0 && name.size() > longest)
        name = name.left(longest / 2 - 1) + QChar(0x2026) + name.right(longest / 2);
    return QStringLiteral("%1 (%2)").arg(name, file.reason);
}

} // namespace

QString ImportReport::alertText() const
{
    QStringList names;
    for (const NotImported &file : notImported.mid(0, NamedInAlert))
        names.append(named(file, LongestNameInAlert));
    const qsizetype more = notImported.size() - names.size();
    const QString list = names.join(QStringLiteral(", "));
    if (more > 0)
        return QCoreApplication::translate("ImportReport", "Not imported: %1 and %n more.", nullptr, int(more))
            .arg(list);
    return QCoreApplication::translate("ImportReport", "Not imported: %1.").arg(list);
}

QString ImportReport::summaryLine() const
{
    QString line
        = QStringLiteral("import: %1 photos imported; %2 files not imported").arg(imported).arg(notImported.size());
    if (notImported.isEmpty())
        return line;
    QStringList names;
    for (const NotImported &file : notImported)
        names.append(named(file));
    return line + QStringLiteral(": ") + names.join(QStringLiteral(", "));
}
