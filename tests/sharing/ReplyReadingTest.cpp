// How a reply body is read: the grammar of status, records, texts and error groups, and what a body
// from outside may not do.
#include "SharingTestSupport.h"

#include "HttpReply.h"
#include "VRKBox.h"
#include "VRKIcon.h"
#include "VRKMedia.h"
#include "VRKMetaPerson.h"
#include "VRKRequest.h"
#include "VRKResponse.h"
#include "VRKTag.h"
#include "XmlElement.h"

using namespace sharingtest;

namespace {

// Wraps the body in a reply with code 200, so the cases differ in their body alone and nothing
// goes over a network.
std::shared_ptr<VRKResponse> read(const QByteArray &body)
{
    auto reply = std::make_shared<HttpReply>();
    reply->code = 200;
    reply->body = body;
    return std::make_shared<VRKResponse>(reply, nullptr);
}

// One letter per returned object: m media, t tag, p person, b box, i icon, u user, or the text itself.
QString shapeOf(const VRKResponse &response)
{
    // The parts keep the order of the reply. A record that matches none of the casts adds no part,
    // so it shows up as a missing entry in the comparison.
    QStringList parts;
    for (const auto &object : response.objects()) {
        // An object without a record carries plain text, such as the ticket number TKT1 or the
        // place id PL1, and that text is the part itself.
        if (!object.record)
            parts << object.text;
        else if (std::dynamic_pointer_cast<VRKMedia>(object.record))
            parts << "m:" + object.record->vrkId();
        else if (std::dynamic_pointer_cast<VRKTag>(object.record))
            parts << "t:" + object.record->vrkId();
        else if (std::dynamic_pointer_cast<VRKMetaPerson>(object.record))
            parts << "p:" + object.record->vrkId();
        else if (std::dynamic_pointer_cast<VRKBox>(object.record))
            parts << "b:" + object.record->vrkId();
        else if (std::dynamic_pointer_cast<VRKIcon>(object.record))
            parts << "i:" + object.record->vrkId();
        else if (std::dynamic_pointer_cast<VRKUser>(object.record))
            parts << "u:" + object.record->vrkId();
    }
    // Error groups come after all objects, wherever they stood in the body. A count of -1 means
    // the group has no error list at all, which keeps it apart from a list with no entries.
    for (const auto &group : response.errorGroups())
        parts << QStringLiteral("errors(%1,%2,%3)")
                     .arg(group.type(), group.message())
                     .arg(group.errors() ? group.errors()->size() : -1);
    return parts.join(u' ');
}

} // namespace

// Adds nothing of its own: it gives these tests their suite name, and their set-up comes from the
// base class.
class ReplyReadingTest : public WebClientTest
{
};

TEST_F(ReplyReadingTest, GrammarOfReplies)
{
    struct Case
    {
        const char *body;
        bool success;
        const char *shape;
    };
    // The table fixes how status is read: "SUCCESS" counts in any case, while "ok" or no status
    // does not. An element the reader does not know, such as wrapper, brings its own status:
    // without one it turns a success into a failure though M1 is still read, and with "success" it
    // turns a failure into a success. A warning beside an error is not counted, hence 1 in
    // errors(v,m,1).
    const Case cases[] = {
        {R"(<rsp status="success"><api_ticket number="TKT1"/></rsp>)", true, "TKT1"},
        {R"(<rsp status="SUCCESS"><place id="PL1"/><place id="PL2"/></rsp>)", true, "PL1 PL2"},
        {R"(<rsp status="ok"/>)", false, ""},
        {R"(<rsp/>)", false, ""},
        {R"(<rsp status="success"><wrapper><media id="M1"/></wrapper></rsp>)", false, "m:M1"},
        {R"(<rsp status="fail"><wrapper status="success"/></rsp>)", true, ""},
        {R"(<rsp status="success"><MEDIA id="M2"/><tag id="T1"/><person id="P1"/><bounding_box id="B1"/>)"
         R"(<icon id="I1"/><api_user key="K"><user id="U7" email="a@example.org"/></api_user></rsp>)",
         true, "m:M2 t:T1 p:P1 b:B1 i:I1 u:U7"},
        {R"(<rsp status="fail"><errors type="validation" msg="bad"/></rsp>)", false, "errors(validation,bad,-1)"},
        {R"(<rsp status="fail"><errors type="v" msg="m"><error name="email" value="x"/><warning/></errors></rsp>)",
         false, "errors(v,m,1)"},
        // Outside input the reader refuses as a whole.
        {"not xml at all", false, ""},
        {R"(<rsp status="success"><media id="M1">)", false, ""},
        {R"(<!DOCTYPE rsp [<!ENTITY a "aaaa">]><rsp status="success">&a;</rsp>)", false, ""},
        {R"(<rsp status="success"><api_user key="K"/></rsp>)", false, ""},
        {R"(<rsp status="success"><api_user key="K"><user email="a@example.org"/></api_user></rsp>)", false, ""},
    };
    for (const Case &c : cases) {
        const auto response = read(c.body);
        // The body is printed with a failure because the loop gives no other hint which row went
        // wrong; the remaining rows still run.
        EXPECT_EQ(response->success(), c.success) << c.body;
        // The shape is checked for failed replies too. For a refused body it must be empty: the
        // unclosed reply with M1 may not hand out the media it had already met.
        EXPECT_EQ(shapeOf(*response), QString::fromUtf8(c.shape)) << c.body;
    }
}

TEST_F(ReplyReadingTest, ErrorNamesAreFoundInAnyGroupWithoutRegardToCase)
{
    // The names sit in different groups and in different cases, so a search that stops at the
    // first group or compares exactly would miss one of them.
    const auto response = read(R"(<rsp status="fail">)"
                               R"(<errors type="a" msg="m"><error name="ticket"/><error name="EMAIL"/></errors>)"
                               R"(<errors type="b" msg="m"><error name="password" value="v"/></errors></rsp>)");
    EXPECT_TRUE(response->hasErrorName(QStringLiteral("email")));
    EXPECT_TRUE(response->hasErrorName(QStringLiteral("Password")));
    // The word "name" is the attribute that holds the names, not one of the names, so it must not
    // match.
    EXPECT_FALSE(response->hasErrorName(QStringLiteral("name")));
}

TEST_F(ReplyReadingTest, HugeAndDeepRepliesAreRefused)
{
    // The outer element and 100 nested ones make 101 levels.
    QByteArray deep = R"(<rsp status="success">)";
    for (int i = 0; i < 100; ++i)
        deep += "<w>";
    // Every element is closed again, so the text is well formed and depth is the only ground for
    // refusing it.
    for (int i = 0; i < 100; ++i)
        deep += "</w>";
    deep += "</rsp>";
    QString error;
    EXPECT_FALSE(XmlElement::parse(deep, &error));
    // The message is checked as well as the refusal, so that a failure for some other reason does
    // not pass for the depth limit.
    EXPECT_TRUE(error.contains(QLatin1String("deeper"))) << qPrintable(error);

    // A limit of 64 bytes lets a short text stand for a huge one: 22 bytes of opening tag, 100
    // spaces and 6 bytes of closing tag make 128.
    XmlElement::Limits small;
    small.maxBytes = 64;
    EXPECT_FALSE(
        XmlElement::parse(QByteArray(R"(<rsp status="success">)") + QByteArray(100, ' ') + "</rsp>", small, &error));
    EXPECT_TRUE(error.contains(QLatin1String("too large"))) << qPrintable(error);
}

TEST_F(ReplyReadingTest, RecordsReadTheirAttributesAndChildren)
{
    // Five elements lie directly under the outer one: media M1, tags T2 and T3, box B4 and the
    // user. The checks below pick the records by this position, so a change in the order here must
    // be followed there.
    const auto response = read(
        R"(<rsp status="success">)"
        R"(<media id="M1" Title="Beach" owner_id="U1" colour="red"><icon id="I9" url="u"/><ratings value="2"/>)"
        R"(<tag id="T1"><bounding_box id="B1"/><bounding_box id="B2"/></tag><bounding_box id="B3"/></media>)"
        R"(<tag id="T2" created="c"><person id="P1" first_name="Anna"><emails><email email="a@x.org"/><other email="no"/>)"
        R"(</emails></person><place id="PL1"/><bounding_box><icon id="I1"/></bounding_box><media id="M1"/></tag>)"
        R"(<tag id="T3"/><bounding_box id="B4" x="0.250000"><media id="M1"/><media id="M9"/></bounding_box>)"
        R"(<api_user key="UK"><user id="U5" email="u@x.org"/></api_user></rsp>)");
    ASSERT_TRUE(response->success());
    const auto &objects = response->objects();
    // A wrong count ends the test here, before the list is indexed.
    ASSERT_EQ(objects.size(), 5);

    const auto media = std::dynamic_pointer_cast<VRKMedia>(objects[0].record);
    // The attribute is written "Title" in the reply, so attribute names are matched without regard
    // to case.
    EXPECT_EQ(media->title(), QLatin1String("Beach"));
    EXPECT_EQ(media->thumbnailId(), QLatin1String("I9"));
    EXPECT_EQ(media->ratingValue(), QLatin1String("2"));
    EXPECT_EQ(media->tagIds()->allObjects(), QStringList {"T1"});
    // B1 and B2 are gathered from inside the media's tag. B3 lies directly under the media, so it
    // is not among the box ids and turns up in the unknown data instead, next to the attribute
    // colour.
    EXPECT_EQ(media->boxIds()->allObjects(), (QStringList {"B1", "B2"}));
    EXPECT_EQ(media->unknownData().keys(), (QStringList {"bounding_box_3", "colour", "id"}));

    const auto tag = std::dynamic_pointer_cast<VRKTag>(objects[1].record);
    EXPECT_EQ(tag->created(), QLatin1String("c"));
    EXPECT_EQ(tag->person()->firstName(), QLatin1String("Anna"));
    // Only the email element gives an address; its neighbour "other" is passed over although it
    // has an email attribute.
    EXPECT_EQ(tag->person()->emails(), QStringList {"a@x.org"});
    EXPECT_EQ(tag->placeIds()->allObjects(), QStringList {"PL1"});
    // I1 is found one level down, inside a box of the tag that has no id of its own.
    EXPECT_EQ(tag->iconIds()->allObjects(), QStringList {"I1"});
    EXPECT_EQ(tag->mediaIds()->allObjects(), QStringList {"M1"});
    const auto bare = std::dynamic_pointer_cast<VRKTag>(objects[2].record);
    // A tag without children still has its id sets, only empty. The check stops the test before a
    // missing set would be followed.
    ASSERT_TRUE(bare->placeIds() && bare->iconIds() && bare->mediaIds());
    EXPECT_TRUE(bare->placeIds()->isEmpty());

    // The box names the media record the table holds for the first "media" child.
    const auto box = std::dynamic_pointer_cast<VRKBox>(objects[3].record);
    // The coordinate stays text exactly as sent, with its trailing zeros, and is not turned into a
    // number.
    EXPECT_EQ(box->x(), QLatin1String("0.250000"));
    // Pointers are compared, so the box must share the very record returned as the first object
    // and not hold a copy with the same id. M9, the second media child, is not taken.
    EXPECT_EQ(box->media(), media);

    const auto user = std::dynamic_pointer_cast<VRKUser>(objects[4].record);
    // One record is put together from two elements: the key comes from api_user, the id and the
    // address from the user inside it.
    EXPECT_EQ(user->userKey(), QLatin1String("UK"));
    EXPECT_EQ(user->vrkId(), QLatin1String("U5"));
    EXPECT_EQ(user->email(), QLatin1String("u@x.org"));
}
