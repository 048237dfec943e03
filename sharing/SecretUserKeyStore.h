#pragma once

#include "UserKeyStore.h"

// The user keys of web-service accounts in the user's secret store, by the account's web identifier, so that
// the records read back from "CorvaneManager.data" in the next run can still send their commands.
class SecretUserKeyStore : public UserKeyStore
{
public:
    inline static const QString SecretService = QStringLiteral("Corvane photo sharing user key");

    QString keyForUser(const QString &userId) const override;
    void setKeyForUser(const QString &userId, const QString &key) override;
};
