#pragma once

#include <Group.h>
#include <Tag.h>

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

// The tag groups sheet over the main window: the library's groups by name, renamed in place, added and removed,
// and beside them the tags (not in the trash), each with a box that puts it into the selected group or takes it
// out. A name that cannot be taken (empty, too long, or another group's) is refused with a line saying why.
class GroupSheet : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxNameLength = 100;

    explicit GroupSheet(platform::Window *mainWindow);
    ~GroupSheet() override;

    platform::Window *window() const;
    bool isOpen() const;
    // Fills both lists from the library and runs the sheet on the main window.
    void show();
    // Ends the sheet and closes it.
    void closeGroupSheet();

    // --- What the controls do
    // A group named "New Group" (numbered when that name is taken), selected for renaming.
    GroupPtr addGroup();
    // Takes the name typed for the group; false with the reason shown when it cannot.
    bool renameGroup(const GroupPtr &group, const QString &typed);
    void removeSelectedGroup();
    void setMember(const TagPtr &tag, bool member);
    GroupPtr selectedGroup() const;
    void selectGroup(const GroupPtr &group);
    QString message() const;

    QListWidget *groupList = nullptr;
    QListWidget *tagList = nullptr;
    QLabel *messageField = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *removeButton = nullptr;
    QPushButton *doneButton = nullptr;

private:
    void rearrangeGroups(const GroupPtr &selected);
    void showMembers();
    void groupItemChanged(QListWidgetItem *item);
    void tagItemChanged(QListWidgetItem *item);
    void showMessage(const QString &text);

    platform::Window *m_mainWindow;
    std::unique_ptr<TagSheetWindow> m_window;
    bool m_filling = false;
};
