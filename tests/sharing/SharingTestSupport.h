#pragma once

#include "ServiceSettings.h"
#include "VRKLookupTable.h"
#include "VRKUser.h"
#include "WebMirrorContext.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

class HttpRequest;

namespace sharingtest {

inline const QString kApiKey = QStringLiteral("test-key-0123456789abcdef01234567");
inline const QString kSecret = QStringLiteral("test-secret-0123456789abcdef0123");

// "name=value" for each form field, in order.
QStringList fieldList(const HttpRequest &request);

// Settings pointing at a loopback port, a fresh lookup table and a signed-in user for every test.
class WebClientTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    void useEndpoint(const QString &endpoint);

    std::shared_ptr<VRKLookupTable> table;
    std::shared_ptr<VRKUser> user;
};

// As WebClientTest, with a private library folder in which photos, boxes and tags can be made.
class LibraryWebClientTest : public WebClientTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    QString libraryDir;
};

} // namespace sharingtest
