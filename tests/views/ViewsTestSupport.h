#pragma once

#include "LibraryFixture.h"

#include <EventSounds.h>
#include <KXPhotoView.h>
#include <ManualClock.h>
#include <TaggingController.h>
#include <UserDefaults.h>
#include <ViewsShellHooks.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

// What the tagging controller was asked ("tag Anna", "new tag", "new tag Eileen", "last -").
struct RecordingTagger : TaggingController
{
    QStringList calls;
    void processSelectedBoxesForTag(const TagPtr &tag) override { calls << "tag " + (tag ? tag->name() : "-"); }
    void setLastTagSelected(const TagPtr &tag) override { calls << "last " + (tag ? tag->name() : "-"); }
    void processSelectedBoxes() override { calls << QStringLiteral("new tag"); }
    void processSelectedBoxesForNewTagNamed(const QString &name) override { calls << "new tag " + name; }
    void selectTagInTagGrid(const TagPtr &tag) override { calls << "select " + (tag ? tag->name() : "-"); }
};

// The shell as the views see it, recording the beep and (through the event-sound service) sounds.
struct RecordingShell : NoViewsShellHooks
{
    QStringList calls;
    platform::View *current = nullptr;
    platform::View *currentView() const override { return current; }
    void beep() override { calls << QStringLiteral("beep"); }
};

// A library per test, a manual clock, the recording shell and tagger, and sounds on.
template<class Shell> class GridTestWith : public LibraryFixture
{
protected:
    platform::ManualClock clock;
    platform::ManualClock::Installer clockInstaller {clock};
    Shell shell;
    RecordingTagger tagger;

    void SetUp() override
    {
        LibraryFixture::SetUp();
        ViewsShellHooks::install(&shell);
        defaults().setBool(true, QStringLiteral("KXPrefSoundCheckBox"));
        platform::EventSounds::shared().setPlayerForTesting([this](const QString &path) {
            shell.calls << "sound " + QFileInfo(path).completeBaseName();
            return true;
        });
    }
    void TearDown() override
    {
        for (const char *key : {"KXPrefSoundCheckBox", "SD_TagIds", "KXCurrentShowFaces", "KXCurrentPhotoSort"})
            defaults().removeObjectForKey(QString::fromLatin1(key));
        ViewsShellHooks::install(nullptr);
        platform::EventSounds::shared().setPlayerForTesting({});
        LibraryFixture::TearDown();
    }
    static platform::UserDefaults &defaults() { return platform::UserDefaults::standardUserDefaults(); }

    // A photo with a solid thumbnail of the given size and colour, whose picture counts as present.
    PhotoPtr addPicture(const QString &name, QSize size = QSize(60, 40), QColor colour = Qt::darkCyan)
    {
        PhotoPtr photo = addPhoto(name);
        photo->setAspectRatio(float(size.width()) / float(size.height()));
        QImage thumb(size, QImage::Format_RGB32);
        thumb.fill(colour);
        QDir().mkpath(QFileInfo(photo->thumbPath()).path());
        thumb.save(photo->thumbPath(), "JPG");
        photo->thumbExists();
        photo->imageExists();
        return photo;
    }

    // The box's small stored picture in one colour and its face picture in another, as files.
    void giveFacePictures(const BoxPtr &box, QColor small, QColor face)
    {
        QDir().mkpath(QFileInfo(box->imagePath()).path());
        auto writeFace = [&](QColor colour) {
            QImage picture(80, 80, QImage::Format_RGB32);
            picture.fill(colour);
            ASSERT_TRUE(picture.save(box->imagePath(), "PNG"));
        };
        writeFace(small);
        ASSERT_TRUE(manager().prepareFastBoxGridThumbnailForBox(box));
        writeFace(face);
    }

    static QImage render(platform::View &view)
    {
        QImage image(view.frame().size().toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    static platform::Event key(unsigned short code, const QString &characters, unsigned flags = 0)
    {
        return platform::Event::keyEvent(platform::Event::KeyDown, code, characters, flags);
    }
};

using GridTest = GridTestWith<RecordingShell>;
