// Names faces in a small library the way the user does and saves what the window shows at each step:
//     tagging_demo OUTDIR
// faces picked up in the face grid beside the tag grid, the tag grid with a tag and a gap under the mouse,
// the marching ants of an empty tag grid, the popup while "An" is typed, a new tag named in place with a
// completion from the contacts, and the visual-search tray with two people.
#include "ToolUsage.h"

#include "FixtureDemo.h"

#include <BoxView.h>
#include <EzView.h>
#include <GenericTagDelegate.h>
#include <GridsShell.h>
#include <KXScrollView.h>
#include <KXTextTaggingView.h>
#include <ObjectManager.h>
#include <TagContactsHooks.h>
#include <TagView.h>
#include <TagViewDelegate.h>
#include <UserDefaults.h>
#include <ViewsShellHooks.h>
#include <Window.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

constexpr double W = 1000, H = 620, Split = 560, TrayHeight = 120;

struct DemoShell : NoViewsShellHooks, GridsShell
{
    platform::View *current = nullptr;
    platform::View *currentView() const override { return current; }
    platform::View *frontView() const override { return current; }
    bool isFaceGrid() const override { return true; }
    bool isPhotoGrid() const override { return true; }
};

struct DemoContacts : TagContactsHooks
{
    QStringList contactNamesForString(const QString &text) const override
    {
        return QStringLiteral("Andrea Lind").startsWith(text, Qt::CaseInsensitive) && !text.isEmpty()
            ? QStringList {QStringLiteral("Andrea Lind")}
            : QStringList();
    }
};

void settle()
{
    FixtureDemo::settle(400);
}

} // namespace

int main(int argc, char **argv)
{
    if (const int answered = answerUsage(argc, argv, "tagging_demo OUTDIR"); answered >= 0)
        return answered;
    FixtureDemo demo(argc, argv, "tagging_demo OUTDIR", QStringLiteral("CorvaneTaggingDemo"));
    const QString out = demo.outputFolder();
    if (out.isEmpty())
        return 2;
    DemoShell shell;
    DemoContacts contacts;
    ViewsShellHooks::install(&shell);
    TagContactsHooks::install(&contacts);
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setBool(true, QStringLiteral("KXCurrentShowTagDetails"));
    defaults.setObject(QStringLiteral("Medium"), QStringLiteral("KXCurrentTagSize"));
    defaults.setBool(false, QStringLiteral("KXPrefNewTagPromptCheckBox"));

    FixtureLibrary fixture = demo.buildLibrary();
    ObjectManager &library = ObjectManager::sharedManager();

    // The window: the face grid on the left, the tag grid over the search tray on the right.
    platform::Window window(QRectF(0, 0, W, H));
    auto *faceScroll = new KXScrollView(QRectF(0, 0, Split, H));
    auto *faces = new BoxView(QRectF(0, 0, Split - 15, H));
    auto *tagScroll = new KXScrollView(QRectF(Split, TrayHeight, W - Split, H - TrayHeight));
    auto *tags = new TagView(QRectF(0, 0, W - Split - 15, H - TrayHeight));
    auto *tray = new EzView(QRectF(Split + 8, 8, W - Split - 16, TrayHeight - 16));
    window.contentView()->addSubview(faceScroll);
    window.contentView()->addSubview(tagScroll);
    window.contentView()->addSubview(tray);
    faces->placeInScrollView(faceScroll);
    faces->setBackgroundColor(QColor(38, 38, 38));
    faces->setPhotoSize(110);
    tags->placeInScrollView(tagScroll);
    GenericTagDelegate trayTags(shell);
    tray->setTagDelegate(&trayTags);
    tray->setEmptyTagString(QStringLiteral("Drag tags here to search"));
    tags->setVisualSearchTray([tray] { return tray; });
    TagViewDelegate controller(tags, shell);
    faces->setTagViewDelegate(&controller);
    faces->setTextTaggingView(new KXTextTaggingView());
    shell.current = faces;

    auto reload = [&] {
        MUPhotoView::Items waiting, shown;
        for (const BoxPtr &box : library.boxes())
            if (!box->isTagged() && !box->trash())
                waiting.append(box);
        for (const TagPtr &tag : library.tags())
            if (!tag->trash())
                shown.append(tag);
        faces->setPhotosArray(waiting);
        tags->setPhotosArray(shown);
        tags->updateGridAndFrame();
    };
    auto save = [&](const char *name) {
        settle();
        window.contentView()->display();
        const QString path = out + QLatin1Char('/') + QLatin1String(name);
        window.contentView()->grab().save(path);
        std::printf("%s\n", qPrintable(path));
    };
    reload();
    window.orderFront();

    // Two faces picked up in the face grid.
    faces->mouseDownAt(faces->photoRectForIndex(0).center(), 0, 1);
    faces->mouseUpAt(faces->photoRectForIndex(0).center(), 0);
    faces->mouseDownAt(faces->photoRectForIndex(2).center(), platform::CommandKeyMask, 1);
    faces->mouseUpAt(faces->photoRectForIndex(2).center(), 0);
    save("1_faces_selected.png");

    // The mouse over a tag, then over the gap before the second tag.
    tags->updateHover(tags->photoRectForIndex(1).center(), false);
    save("2_tag_grid_hover.png");
    tags->updateHover(tags->gridRectForIndex(1).topLeft() + QPointF(2, 30), false);
    save("3_tag_grid_gap.png");

    // The popup while "An" is typed over the face grid.
    for (const char *letter : {"a", "n"})
        faces->keyDown(platform::Event::keyEvent(platform::Event::KeyDown,
                                                 letter[0] == 'a' ? platform::keycode::A : platform::keycode::N,
                                                 QString::fromLatin1(letter), 0));
    save("4_popup_typing_An.png");
    faces->hideTextTagging();

    // A click in the empty place after the tags makes a new tag of the two faces, then it is named in place.
    const QPointF empty = tags->gridRectForIndex(tags->photoCount() + 1).center();
    tags->updateHover(empty, false);
    tags->mouseDownAt(empty, 0, 1);
    tags->mouseUpAt(empty, 0);
    reload();
    const qsizetype made = tags->photoCount() - 1;
    tags->mouseDownAt(tags->nameRectForIndex(made).center(), 0, 1);
    QLineEdit *field = tags->editInPlaceTextField();
    field->clear();
    for (const char *letter : {"A", "n"}) {
        QKeyEvent press(QEvent::KeyPress, letter[0], Qt::NoModifier, QString::fromLatin1(letter));
        QApplication::sendEvent(field, &press);
    }
    save("5_naming_in_place.png");
    tags->editInPlaceFinished();
    save("6_new_tag_named.png");

    // Two people handed to the search tray.
    tags->setSelectionIndexes({0, made});
    tags->addToVisualSearch();
    save("7_search_tray_two_people.png");

    // An empty tag grid while faces are picked up: the first slot's marching ants.
    tags->setPhotosArray({});
    library.clearSelectedBoxes();
    faces->mouseDownAt(faces->photoRectForIndex(0).center(), 0, 1);
    faces->mouseUpAt(faces->photoRectForIndex(0).center(), 0);
    save("8_marching_ants.png");
    ViewsShellHooks::install(nullptr);
    TagContactsHooks::install(nullptr);
    return 0;
}
