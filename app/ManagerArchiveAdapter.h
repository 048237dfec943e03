/*
 * Forwards saving and loading to two stored functions, handing the error pointer and the results
 * through unchanged. Neither is checked before the call, and an empty std::function throws when
 * called. Whatever they capture by reference must outlive the adapter.
 */
#pragma once

#include "ManagerArchive.h"

#include <functional>

// A manager whose archive is made and read by the manager's own functions.
class ManagerArchiveAdapter : public ManagerArchive
{
public:
    using Encode = std::function<QByteArray(QString *error)>;
    using Decode = std::function<bool(const QByteArray &bytes, QString *error)>;

    ManagerArchiveAdapter(const QString &filename, Encode encode, Decode decode);
    QString archiveFilename() const override { return m_filename; }
    QByteArray archivedData(QString *error) const override { return m_encode(error); }
    bool loadArchivedData(const QByteArray &bytes, QString *error) override { return m_decode(bytes, error); }

private:
    QString m_filename;
    Encode m_encode;
    Decode m_decode;
};
