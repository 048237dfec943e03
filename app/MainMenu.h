#pragma once

#include "MenuCommand.h"

#include <Menu.h>

#include <QHash>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class MainWindow;
class MenuCommands;
class QMenu;

// The program's menu bar: the menus with every command and its key equivalent. Items are validated by the
// menu commands before a menu opens and before a key equivalent sends its command. The bar is shown along
// the top of the main window; key equivalents work in every window of the program.
class MainMenu : public QObject
{
    Q_OBJECT

public:
    explicit MainMenu(MenuCommands *commands);
    ~MainMenu() override;

    // Shows the bar in the window and starts listening for key equivalents.
    void install(MainWindow *window);

    platform::Menu &menu() { return *m_mainMenu; }
    // The menu of the bar with this title (its letters compared without case and without "&"), or null.
    platform::Menu *menuNamed(const QString &name) const;
    std::optional<MenuCommand> commandForItem(const platform::MenuItem *item) const;
    // The first item that sends `command` (with `tag`, when one is given).
    platform::MenuItem *itemForCommand(MenuCommand command, std::optional<int> tag = std::nullopt) const;

    // Opens one menu of the bar, as a click on its title does; answers whether there is one of that name.
    bool openMenu(const QString &name);
    QMenuBar *menuBar() const { return m_bar; }
    // The key equivalent as shown beside an item ("Ctrl+Shift+Z").
    static QString shortcutText(const platform::MenuItem &item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    platform::MenuItem *add(platform::Menu &menu, const QString &title, MenuCommand command, const QString &key = {},
                            unsigned modifiers = 0, int tag = 0);
    std::shared_ptr<platform::Menu> submenu(platform::Menu &parent, const QString &title);
    void fill(QMenu *qmenu, platform::Menu &menu);
    void placeBar();

    MenuCommands *m_commands;
    std::shared_ptr<platform::Menu> m_mainMenu;
    QHash<const platform::MenuItem *, MenuCommand> m_commandOfItem;
    QPointer<MainWindow> m_window;
    QPointer<QMenuBar> m_bar;
};
