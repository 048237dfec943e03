#include "DataFreePointer.h"

NSData_FreePointer NSData_FreePointer::dataWithBytesNoCopy(const void *bytes, qsizetype length, void *freePointer,
                                                           void (*freeFunction)(void *))
{
    NSData_FreePointer data;
    data.m_bytes = static_cast<const unsigned char *>(bytes);
    data.m_length = length;
    if (freePointer)
        data.m_owner = std::shared_ptr<const void>(freePointer, [freeFunction](const void *block) {
            if (freeFunction)
                freeFunction(const_cast<void *>(block));
        });
    return data;
}

NSData_FreePointer NSData_FreePointer::fromByteArray(const QByteArray &bytes)
{
    auto holder = std::make_shared<const QByteArray>(bytes);
    NSData_FreePointer data;
    data.m_bytes = reinterpret_cast<const unsigned char *>(holder->constData());
    data.m_length = holder->size();
    data.m_owner = holder;
    return data;
}
