/*
 * Puts process-wide state into a known condition before each test and clears it afterwards: the
 * service settings, the lookup table, the current user and, for library tests, the library folder
 * and picture services. This state lives outside the fixtures, so whatever TearDown left in place
 * would reach the next test. LibraryWebClientTest wraps WebClientTest, with the base set up first
 * and torn down last.
 */
#include "SharingTestSupport.h"

#include "HttpRequest.h"
#include "LibraryFolders.h"
#include "LibraryPictureServices.h"
#include "ObjectManager.h"
#include "PictureServices.h"
#include "TestSupport.h"

#include <QDir>

namespace sharingtest {

QStringList fieldList(const HttpRequest &request)
{
    QStringList list;
    for (const auto &field : request.ckRequest()->myPost())
        list << field.first + u'=' + field.second;
    return list;
}

void WebClientTest::SetUp()
{
    VRKLookupTable::registerCodableClasses();
    useEndpoint(QStringLiteral("http://127.0.0.1:9"));
    table = std::make_shared<VRKLookupTable>();
    WebMirrorContext::setLookupTable(table);
    user = std::make_shared<VRKUser>();
    user->setVrkId(QStringLiteral("U1"));
    user->setUserKey(QStringLiteral("UKEY1"));
    WebMirrorContext::setCurrentUser(user);
}

void WebClientTest::TearDown()
{
    WebMirrorContext::setLookupTable(nullptr);
    WebMirrorContext::setCurrentUser(nullptr);
    ServiceSettings::setCurrent(ServiceSettings());
}

void WebClientTest::useEndpoint(const QString &endpoint)
{
    // Replaces the settings as a whole, key and secret included, so a later call in a test changes
    // the endpoint alone.
    ServiceSettings::setCurrent(ServiceSettings {QUrl(endpoint), kApiKey, kSecret});
}

void LibraryWebClientTest::SetUp()
{
    WebClientTest::SetUp();
    libraryDir = testsupport::makeTempDir(QStringLiteral("library"));
    LibraryFolders::setLibraryDir(libraryDir);
    ObjectManager::resetSharedManager();
    // Must follow setLibraryDir, so that these paths are asked for with the temporary folder in
    // force.
    for (const QString &folder : {LibraryFolders::originalDir(), LibraryFolders::thumbDir(), LibraryFolders::iconDir()})
        QDir().mkpath(folder);
    LibraryPictureServices::install();
}

void LibraryWebClientTest::TearDown()
{
    ObjectManager::resetSharedManager();
    PictureServices::install(nullptr);
    LibraryFolders::setLibraryDir(QString());
    WebClientTest::TearDown();
}

} // namespace sharingtest
