#include "TableFile.h"

#include <QCoreApplication>
#include <QFile>

bool TableFile::read(QString *error)
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QCoreApplication::translate("TableFile", "%1 \"%2\" cannot be read: %3")
                     .arg(m_what, m_path, file.errorString());
        return false;
    }
    m_data = file.readAll();
    m_at = 0;
    return true;
}

bool TableFile::takeStrings(quint64 bytes, std::span<const char> *strings, QString *error)
{
    *strings = take<char>(bytes);
    if (strings->empty() || strings->back() != '\0')
        return fail("its names are cut short", error);
    return true;
}

bool TableFile::fail(const char *why, QString *error) const
{
    *error = QCoreApplication::translate("TableFile", "%1 \"%2\" is damaged (%3).")
                 .arg(m_what, m_path, QString::fromLatin1(why));
    return false;
}
