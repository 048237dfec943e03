/*
 * Moves both functions into the adapter; the header's overrides call them.
 */
#include "ManagerArchiveAdapter.h"

ManagerArchiveAdapter::ManagerArchiveAdapter(const QString &filename, Encode encode, Decode decode)
    : m_filename(filename)
    , m_encode(std::move(encode))
    , m_decode(std::move(decode))
{ }
