#pragma once

#include <Group.h>
#include <Tag.h>

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class TagSheetWindow;
namespace platform {
class Window;
}

// The sheet of Slideshow > New Smart Slideshow...: the library's named people and groups, each with a box to
// pick it, and how many photos show all the picked ones. Play makes the smart slideshow of those photos and
// plays it in the preview pane; Cancel, Escape and Close Window add nothing.
class NewSmartSlideshowSheet : public QObject
{
    Q_OBJECT

public:
    explicit NewSmartSlideshowSheet(platform::Window *mainWindow);
    ~NewSmartSlideshowSheet() override;

    // Whether the library has a person or a group with a name to pick.
    static bool libraryHasChoices();

    platform::Window *window() const;
    bool isOpen() const;
    // Lists the people and groups, none picked, and runs the sheet on the main window.
    void show();
    // Makes and plays the slideshow of the picked people and groups and ends the sheet; false, with the reason
    // shown and the sheet left open, when nothing is picked or no photo shows them all.
    bool play();
    void cancel();

    void setPicked(int row, bool picked);
    QList<TagPtr> pickedTags() const;
    QList<GroupPtr> pickedGroups() const;
    QString message() const;

    QListWidget *choiceList = nullptr;
    QLabel *messageField = nullptr;
    QPushButton *playButton = nullptr;
    QPushButton *cancelButton = nullptr;

private:
    void fillChoices();
    void pickedChanged();
    void end();

    platform::Window *m_mainWindow;
    std::unique_ptr<TagSheetWindow> m_window;
    bool m_filling = false;
};
