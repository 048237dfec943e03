/*
 * Checks what a pasteboard accepts, how its contents travel as MIME data, and what it makes of
 * data it did not write. Types are declared first and filled afterwards; a copy of the MIME data
 * is then read through a second pasteboard, as a drop would do. Values that do not fit their type
 * are refused on writing and come back as an invalid QVariant on reading. The last test uses the
 * shared general pasteboard and the system clipboard behind it.
 */
#include "Pasteboard.h"
#include "PropertyList.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSysInfo>
#include <QUrl>

#include <gtest/gtest.h>

using platform::Pasteboard;

TEST(PasteboardTest, IdentifiersSurviveTheTripThroughMimeData)
{
    Pasteboard drag;
    drag.declareTypes({Pasteboard::tagType, Pasteboard::photoType});
    // Filled in the opposite order to the declaration, so that types() below can show that the
    // declared order counts.
    ASSERT_TRUE(drag.setPropertyList(QVariantList {3.0, 7.0, 12.0}, Pasteboard::photoType));
    ASSERT_TRUE(drag.setPropertyList(QVariantList {qint64(5)}, Pasteboard::tagType));

    // What a drop receives: a copy of the MIME data, read by a pasteboard of its own.
    const auto mime = drag.copyMimeData();
    EXPECT_TRUE(mime->hasFormat(Pasteboard::mimeTypeForType(Pasteboard::photoType)));
    // Built on a plain pointer to the MIME data, which is declared earlier and so outlives this
    // pasteboard.
    Pasteboard drop(mime.get());
    EXPECT_EQ(drop.propertyListForType(Pasteboard::photoType), QVariant(QVariantList {3.0, 7.0, 12.0}));
    EXPECT_EQ(drop.propertyListForType(Pasteboard::tagType), QVariant(QVariantList {qint64(5)}));
    EXPECT_EQ(drag.types(), (QStringList {Pasteboard::tagType, Pasteboard::photoType}));
    // The asker's order decides: the box type is not there, and photos come next in the request
    // although tags were declared first.
    EXPECT_EQ(drop.availableTypeFromArray({Pasteboard::boxType, Pasteboard::photoType, Pasteboard::tagType}),
              Pasteboard::photoType);
    EXPECT_EQ(drop.availableTypeFromArray({Pasteboard::boxType, Pasteboard::filenamesType}), QString());
    EXPECT_FALSE(drop.propertyListForType(Pasteboard::boxType).isValid());
}

TEST(PasteboardTest, SettingRefusesUndeclaredTypesAndWrongShapes)
{
    Pasteboard pasteboard;
    pasteboard.declareTypes({Pasteboard::photoType, Pasteboard::filenamesType, QStringLiteral("Cover")});
    const struct
    {
        QVariant value;
        QString type;
        bool accepted;
    } cases[] = {
        {QVariantList {1.0}, Pasteboard::tagType, false}, // not declared
        {QVariantList {1.0, QStringLiteral("2")}, Pasteboard::photoType, false}, // a text among identifiers
        {QVariant(1.0), Pasteboard::photoType, false}, // not an array
        {QVariantList {QStringLiteral("relative/a.jpg")}, Pasteboard::filenamesType, false},
        {QVariantList {QVariantMap {}}, Pasteboard::filenamesType, false},
        {QVariant::fromValue(QPointF(1, 2)), QStringLiteral("Cover"), false}, // no property-list value
        {QVariantMap {{QStringLiteral("k"), 1}}, QStringLiteral("Cover"), true}, // free-form private type
        {QVariantList {}, Pasteboard::photoType, true},
    };
    // The rows share one pasteboard, so a refused value must leave no trace for the check of
    // types() after the loop.
    for (const auto &c : cases) {
        EXPECT_EQ(pasteboard.setPropertyList(c.value, c.type), c.accepted) << c.type.toStdString();
    }
    // The file name type was declared but never got an accepted value, so it is not listed. Photos
    // are, since an empty array counts as a value.
    EXPECT_EQ(pasteboard.types(), (QStringList {Pasteboard::photoType, QStringLiteral("Cover")}));
}

TEST(PasteboardTest, ReadingForeignDataAnswersTheExpectedShapeOrNothing)
{
    const QString photoMime = Pasteboard::mimeTypeForType(Pasteboard::photoType);
    // The first two rows cannot be decoded; a binary property list ends with the trailer that
    // locates its objects, and the cut at 20 bytes loses it. The others decode well but are not a
    // flat array of numbers.
    const struct
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"garbage", QByteArray("not a property list")},
        {"truncated binary", platform::PropertyList::toBinary(QVariantList {1.0, 2.0}).left(20)},
        {"texts instead of identifiers", platform::PropertyList::toBinary(QVariantList {QStringLiteral("1")})},
        {"a dictionary", platform::PropertyList::toXml(QVariantMap {{QStringLiteral("a"), 1}})},
        {"nested arrays", platform::PropertyList::toBinary(QVariantList {QVariantList {1.0}})},
    };
    for (const auto &c : cases) {
        QMimeData mime;
        // Written straight into the MIME data, which goes around the checks of setPropertyList()
        // as another program's data would.
        mime.setData(photoMime, c.bytes);
        Pasteboard drop(&mime);
        EXPECT_FALSE(drop.propertyListForType(Pasteboard::photoType).isValid()) << c.what;
    }
}

TEST(PasteboardTest, FileNamesTravelAsFileUrlsAndOnlyLocalFilesAreRead)
{
    Pasteboard copy;
    copy.declareTypes({Pasteboard::filenamesType});
    ASSERT_TRUE(copy.setPropertyList(QStringList {QStringLiteral("/photos/a b.jpg"), QStringLiteral("/c.png")},
                                     Pasteboard::filenamesType));
    const auto mime = copy.copyMimeData();
    ASSERT_EQ(mime->urls().size(), 2);
    EXPECT_EQ(mime->urls().first(), QUrl::fromLocalFile(QStringLiteral("/photos/a b.jpg")));
    Pasteboard drop(mime.get());
    // The paths went in as a QStringList and come back as a QVariantList, with the space in the
    // name intact after its trip through a URL.
    EXPECT_EQ(drop.propertyListForType(Pasteboard::filenamesType),
              QVariant(QVariantList {QStringLiteral("/photos/a b.jpg"), QStringLiteral("/c.png")}));

    // Web addresses and files of other computers are no file names here; this computer's own name is.
    QMimeData foreign;
    // In the last entry arg() fills the lowest-numbered marker, %1, and leaves %20 alone, which
    // stays as the escaped space and is read as "f g.jpg".
    foreign.setUrls({QUrl(QStringLiteral("https://example.org/x.jpg")), QUrl::fromLocalFile(QStringLiteral("/d.jpg")),
                     QUrl(QStringLiteral("file://fileserver/d.jpg")), QUrl(QStringLiteral("file://localhost/e.jpg")),
                     QUrl(QStringLiteral("file://%1/f%20g.jpg").arg(QSysInfo::machineHostName()))});
    EXPECT_EQ(Pasteboard(&foreign).propertyListForType(Pasteboard::filenamesType),
              QVariant(QVariantList {QStringLiteral("/d.jpg"), QStringLiteral("/e.jpg"), QStringLiteral("/f g.jpg")}));
    QMimeData remoteOnly;
    remoteOnly.setUrls({QUrl(QStringLiteral("https://example.org/x.jpg"))});
    // With no local file among the URLs the answer is an invalid value, not an empty list.
    EXPECT_FALSE(Pasteboard(&remoteOnly).propertyListForType(Pasteboard::filenamesType).isValid());
}

TEST(PasteboardTest, GeneralPasteboardWritesToTheClipboardAndReadsWhatIsThere)
{
    Pasteboard &general = Pasteboard::general();
    // The general pasteboard is shared by the whole process, so the count is compared with its
    // earlier value and not with a fixed number.
    const int before = general.changeCount();
    EXPECT_EQ(general.declareTypes({Pasteboard::stringType, Pasteboard::tagType}), before + 1);
    ASSERT_TRUE(general.setString(QStringLiteral("hello"), Pasteboard::stringType));
    ASSERT_TRUE(general.setPropertyList(QVariantList {9.0}, Pasteboard::tagType));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hello"));
    EXPECT_EQ(general.propertyListForType(Pasteboard::tagType), QVariant(QVariantList {9.0}));

    // Another program takes the clipboard: the private data is gone, its text is read.
    QGuiApplication::clipboard()->setText(QStringLiteral("theirs"));
    EXPECT_EQ(general.stringForType(Pasteboard::stringType), QStringLiteral("theirs"));
    EXPECT_FALSE(general.propertyListForType(Pasteboard::tagType).isValid());
    // The tag type declared above is no longer listed: the types now follow what the clipboard
    // holds.
    EXPECT_EQ(general.types(), QStringList {Pasteboard::stringType});
}
