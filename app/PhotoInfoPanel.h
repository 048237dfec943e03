#pragma once

#include <Photo.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QPlainTextEdit;
namespace platform {
class Window;
} // namespace platform

// The Photo Info panel: what the program knows of the selected photo (PhotoInfo), in a panel that floats over the
// main window and follows whatever the user selects in the grids and the single views. Its text can be selected and
// copied. Escape and File > Close Window put it away.
class PhotoInfoPanel : public QObject
{
    Q_OBJECT

public:
    static constexpr double Width = 440, Height = 330;
    // How often the shown text is compared with the selection while the panel shows.
    static constexpr int FollowIntervalMs = 250;

    using Selection = std::function<QList<PhotoPtr>()>;
    PhotoInfoPanel(platform::Window *mainWindow, Selection selection);
    ~PhotoInfoPanel() override;

    platform::Window *window() const { return m_window.get(); }
    // In front (centred on the screen the first time) with the keyboard, showing the selection now.
    void orderFront();
    void orderOut();
    bool isVisible() const;
    // Reads the selection again and shows it when it differs from what shows.
    void refresh();

private:
    std::unique_ptr<platform::Window> m_window;
    QPointer<platform::Window> m_mainWindow;
    Selection m_selection;
    QPlainTextEdit *m_text = nullptr;
    QString m_shown;
    QTimer m_follow;
    bool m_placed = false;
    void placeOnce();
};
