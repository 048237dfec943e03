// Digests, the request signature and the fields each command builder sends, in order.
#include "SharingTestSupport.h"

#include "CocoaHashing.h"
#include "HttpFormRequest.h"
#include "Tag.h"
#include "VRKBox.h"
#include "VRKMedia.h"
#include "VRKMetaPerson.h"
#include "VRKRequest.h"
#include "VRKTag.h"

using namespace sharingtest;

// Runs each digest function through one table of function pointers. The pointer type takes a
// QByteArray, which fixes the form of KXHash that is tested here; the QString form is checked
// separately below.
TEST(CocoaHashingTest, DigestsMatchPublishedValues)
{
    struct Case
    {
        QString (*digest)(const QByteArray &);
        QByteArray input;
        const char *expected;
    };
    const Case cases[] = {
        {&CocoaHashing::md4Hash, "abc", "a448017aaf21d8525fc10ae87aa6729d"},
        {&CocoaHashing::md5Hash, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {&CocoaHashing::md5Hash, "", "d41d8cd98f00b204e9800998ecf8427e"},
        {&CocoaHashing::sha1Hash, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {&CocoaHashing::sha2Hash, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {&CocoaHashing::KXHash, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.digest(c.input), QLatin1String(c.expected)) << c.input.constData();
    // A letter outside ASCII is needed here: for plain ASCII text, Latin-1 and UTF-8 give the same
    // bytes, and a wrong encoding would go unnoticed.
    const QString text = QStringLiteral("Ängel");
    EXPECT_EQ(CocoaHashing::KXHash(text), CocoaHashing::KXHash(text.toUtf8()));
    // A file that cannot be read must give no value, which keeps it apart from an empty file,
    // whose digest would be d41d8cd9 and so on.
    EXPECT_FALSE(CocoaHashing::md5HashFromFile(QStringLiteral("/nonexistent/file")).has_value());
}

class SignedRequestsTest : public WebClientTest
{
};

// Checks the signature first on bare field lists and then on a request signed through VRKObject,
// so both paths must agree on one digest.
TEST_F(SignedRequestsTest, SignatureSortsNamesWithoutCaseAndSkipsItsOwnField)
{
    using Fields = QList<HttpFormRequest::Field>;
    const QString key = kApiKey;
    struct Case
    {
        const char *what;
        Fields fields;
        const char *expected; // MD5 computed once with md5sum
    };
    // Rows one and three share a digest, which shows that API_SIG is dropped whatever its case.
    // The second row lists its names in reverse, so it passes only if they are sorted. In the last
    // row alpha must come before Zeta, although a plain byte comparison would put the capital Z
    // first.
    const Case cases[] = {
        {"ticket request", {{"api_key", key}, {"command", "auth.request_ticket"}}, "d443ca7a7c8afc46677e172454e4c43b"},
        {"names sorted",
         {{"ticket", "TKT1"},
          {"password", "pw1"},
          {"email", "a@example.org"},
          {"command", "auth.authenticate_user"},
          {"api_key", key}},
         "23b22adbfdf9a0db047b5681c46fb032"},
        {"capitalised signature field left out",
         {{"api_key", key}, {"command", "auth.request_ticket"}, {"API_SIG", "0123"}},
         "d443ca7a7c8afc46677e172454e4c43b"},
        {"empty value gives its name alone",
         {{"api_key", key}, {"command", "auth.request_ticket"}, {"email", ""}},
         "f2b68c8903ed68e151f6795dac8aa787"},
        {"case does not order", {{"Zeta", "1"}, {"alpha", "2"}}, "52dfe4ef429ccbed3a63b04d70de902c"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VRKRequest::signatureOfFields(c.fields, kSecret), QLatin1String(c.expected)) << c.what;

    auto request = VRKRequest::newRequest();
    // The value comes first and the field name second.
    request->setPostValue(QStringLiteral("auth.request_ticket"), QStringLiteral("command"));
    VRKObject::signRequest(request);
    // This is the digest of the first table row, so the signature covers an api_key that the test
    // never set on the request itself.
    EXPECT_EQ(request->ckRequest()->postValue(QStringLiteral("api_sig")),
              QLatin1String("d443ca7a7c8afc46677e172454e4c43b"));
    EXPECT_EQ(request->ckRequest()->uri(), QLatin1String("http://127.0.0.1:9/api/rest/"));
}

// Fixes the full field order of each command: four shared fields, the command's own,
// response_type, and api_sig at the very end. The order matters because whole lists are compared,
// not sets of names.
TEST_F(SignedRequestsTest, RecordCommandsSendTheirFieldsInOrder)
{
    auto tag = Tag::create();
    tag->setName(QStringLiteral("Anna Berg"));
    auto vrkTag = VRKTag::initWithTag(tag);
    vrkTag->setVrkId(QStringLiteral("T1"));
    auto media = std::make_shared<VRKMedia>();
    media->setVrkId(QStringLiteral("M1"));
    // Both addresses travel in one email field, joined by a comma, as the media.share_with_emails
    // row expects.
    media->addEmailsToShare({QStringLiteral("a@example.org"), QStringLiteral("b@example.org")});
    // Left with its default geometry, so the bounding box row expects four zeros, each written
    // with six decimals.
    auto box = std::make_shared<VRKBox>();

    const QStringList envelope = {"api_key=" + kApiKey, "command=%1", "requester_id=U1", "user_key=UKEY1"};
    // Works on a copy of the envelope and fills in the command at index 1. For tag.get_info this
    // gives api_key, command=tag.get_info, requester_id, user_key, tag_id=T1 and response_type.
    auto expected = [&](const QString &command, const QStringList &rest) {
        QStringList fields = envelope;
        fields[1] = fields[1].arg(command);
        return fields + rest + QStringList {QStringLiteral("response_type=xml-short")};
    };
    struct Case
    {
        std::shared_ptr<VRKRequest> request;
        QStringList fields;
    };
    const Case cases[] = {
        {vrkTag->createTagRequest(), expected("tag.create", {})},
        {vrkTag->getInfoRequest(), expected("tag.get_info", {"tag_id=T1"})},
        {vrkTag->addPersonToTagRequest(),
         expected("tag.add_person", {"tag_id=T1", "first_name=Anna", "last_name=Berg"})},
        {media->getInfoRequest(), expected("media.get_info", {"media_id=M1"})},
        {media->connectToTagRequest(vrkTag), expected("media.connect_to_tag", {"media_id=M1", "tag_id=T1"})},
        {media->shareWithEmailsRequest(),
         expected("media.share_with_emails", {"media_id=M1", "email=a@example.org,b@example.org"})},
        {media->connectToBoundingBoxRequest(box),
         expected("media.create_bounding_box",
                  {"media_id=M1", "x=0.000000", "y=0.000000", "width=0.000000", "height=0.000000"})},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(c.request);
        QStringList fields = fieldList(*c.request);
        // takeLast needs a list that is not empty, so the test stops here rather than go on.
        ASSERT_FALSE(fields.isEmpty());
        // Taking the signature off leaves just the fields that the table spells out, and also
        // proves that api_sig was sent last.
        const QString signature = fields.takeLast();
        EXPECT_EQ(fields, c.fields);
        EXPECT_EQ(signature, "api_sig=" + c.request->getSignature()) << qPrintable(c.fields[1]);
    }
}

// The last piece after splitting becomes last_name and the pieces before it are rejoined with
// blanks. Two blanks in "Anna  Berg" therefore leave "Anna " with its trailing blank, and "Anna "
// yields an empty last_name that is still sent. A name without a blank gives first_name alone, and
// an empty name gives neither field. Of several addresses only the first is sent.
TEST_F(SignedRequestsTest, PersonNameSplitsAtEverySingleBlank)
{
    struct Case
    {
        QString name;
        QStringList emails;
        QStringList expected;
    };
    const Case cases[] = {
        {"Anna", {}, {"first_name=Anna"}},
        {"Anna Maria Berg", {}, {"first_name=Anna Maria", "last_name=Berg"}},
        {"Anna  Berg", {}, {"first_name=Anna ", "last_name=Berg"}},
        {"Anna ", {}, {"first_name=Anna", "last_name="}},
        {"", {"a@example.org", "b@example.org"}, {"email=a@example.org"}},
    };
    for (const Case &c : cases) {
        auto tag = Tag::create();
        tag->setName(c.name);
        tag->setEmails(c.emails);
        auto record = VRKTag::initWithTag(tag);
        const QStringList fields = fieldList(*record->addPersonToTagRequest());
        // Five fields lead (api_key, command, requester_id, user_key, tag_id) and two close
        // (response_type, api_sig), hence 5 and 7. For "Anna" there are 8 fields, so mid(5, 1)
        // picks first_name. A new shared field would shift both numbers, here and in the place
        // test.
        EXPECT_EQ(fields.mid(5, fields.size() - 7), c.expected) << qPrintable(c.name);
    }
}

TEST_F(SignedRequestsTest, PlaceSendsOnlyTheFieldsTheTagHas)
{
    struct Case
    {
        std::function<void(Tag &)> fill;
        QStringList expected; // empty: no command
    };
    // The last row sets zip, longitude and country in that order but expects longitude first: the
    // order sent is the builder's, not that of the setter calls.
    const Case cases[] = {
        {[](Tag &) {}, {}},
        {[](Tag &t) { t.setState(QStringLiteral("Bavaria")); }, {"state=Bavaria"}},
        {[](Tag &t) { t.setLatitude(QStringLiteral("48.1")); }, {"latitude=48.1"}},
        {[](Tag &t) {
             t.setZip(QStringLiteral("80331"));
             t.setLongitude(QStringLiteral("11.5"));
             t.setCountry(QStringLiteral("DE"));
         },
         {"longitude=11.5", "zipcode=80331", "country=DE"}},
    };
    for (const Case &c : cases) {
        auto tag = Tag::create();
        c.fill(*tag);
        auto request = VRKTag::initWithTag(tag)->addPlaceToTagRequest();
        // A tag without place data yields a null request, so the loop must move on before the
        // request is dereferenced.
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(request);
            continue;
        }
        ASSERT_TRUE(request);
        const QStringList fields = fieldList(*request);
        EXPECT_EQ(fields.mid(5, fields.size() - 7), c.expected);
    }
}

TEST_F(SignedRequestsTest, PersonCommandStopsOnceThePersonIsKnown)
{
    auto record = VRKTag::initWithTag(Tag::create());
    // With a person attached to the record the builder returns a null request, the same signal
    // that addPlaceToTagRequest gives when it has nothing to send.
    record->setPerson(std::make_shared<VRKMetaPerson>());
    EXPECT_FALSE(record->addPersonToTagRequest());
}

TEST(ExifTextTest, ValuesBecomeJsonThatStaysAscii)
{
    struct Case
    {
        QVariant value;
        const char *expected;
    };
    // The float keeps its own type inside the QVariant and is written with seven digits; widened
    // to double it would show digits that a float does not hold. The map is expected with F before
    // Make because QVariantMap iterates in key order, not in the order of insertion.
    const Case cases[] = {
        {QStringLiteral("say \"cheese\""), R"("say \"cheese\"")"},
        {QStringLiteral("back\\slash\nline"), R"("back\\slash\nline")"},
        {QStringLiteral("Ängel"), R"("\u00c4ngel")"},
        {QVariantList {1, 2, 3}, "[1, 2, 3]"},
        {QVariantList {QStringLiteral("a"), QStringLiteral("b")}, R"(["a", "b"])"},
        {QVariantList {}, "[]"},
        {qint64(42), "42"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {QVariant(float(1.0f / 3.0f)), "0.3333333"},
        {QVariantMap {{"Make", QStringLiteral("X")}, {"F", 2.8}}, R"({"F": 2.8, "Make": "X"})"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VRKMedia::convertToJSONStringForObject(c.value), QString::fromUtf8(c.expected)) << c.expected;
}
