#pragma once

#include <QByteArray>

#include <cstdlib>
#include <memory>

// Bytes that are a slice of a larger memory block: the block is freed once, when the last copy of the
// data (or of anything that keeps its owner, such as a bitmap read without copying) goes away.
class NSData_FreePointer
{
public:
    NSData_FreePointer() = default;

    // `length` bytes at `bytes` inside the block `freePointer` (may be null: nothing to free), freed
    // with `freeFunction` (the C library's free unless given).
    static NSData_FreePointer dataWithBytesNoCopy(const void *bytes, qsizetype length, void *freePointer,
                                                  void (*freeFunction)(void *) = ::free);
    // Data over a byte array, which it keeps alive without copying.
    static NSData_FreePointer fromByteArray(const QByteArray &bytes);

    const unsigned char *bytes() const { return m_bytes; }
    qsizetype length() const { return m_length; }
    // Keeps the memory alive.
    std::shared_ptr<const void> owner() const { return m_owner; }

private:
    const unsigned char *m_bytes = nullptr;
    qsizetype m_length = 0;
    std::shared_ptr<const void> m_owner;
};
