#pragma once

#include <Clock.h>
#include <DistributedNotificationCenter.h>
#include <MovieJobProtocol.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class FloatsOverTheBrowser;
class QLabel;
class QProcess;
class QProgressBar;
class QPushButton;
class QWidget;
class Slideshow;

// The program's side of movie export: a small progress window that makes sure the movie renderer runs
// (starting it when it does not answer), hands it the job, shows its progress, announces the finished
// movie on the desktop, says where the movie is (with a button that shows it in the file manager) and, when
// the renderer has nothing left to do, ends the renderer. A window with nothing more to say closes then.
//
// The renderer is started at most kMaximumLaunches times per export, and only while the one it started
// before is not running; after that the window says that the renderer does not answer. A job is sent
// once per export, however many answers arrive. Escape in the window is Cancel. Cancel while still waiting for the
// renderer stops the waiting and closes the window at once. Statuses are taken only from the renderer this program
// started, when it started one. An export without photos is refused at once. Photos that the renderer could not read
// (black slides in the movie) are named in the window as the user knows them (the caption, else the original file's
// name), once the movie is written. A path that cannot take a movie (a name too long for a file, a folder that does not
// exist or cannot be written to) is refused at once. A job of any size is handed over (the bus carries large ones in
// parts); a notice the bus does not take ends the export with its reason instead of waiting for an answer.
class QuickTimeHelper : public QObject
{
    Q_OBJECT

public:
    static constexpr double kAnswerTimeoutSeconds = 3.0;
    static constexpr double kRelaunchDelaySeconds = 1.0;
    static constexpr int kMaximumLaunches = 3;
    static constexpr float kStatusInterval = 0.5f;
    static constexpr quint32 kFramesPerSecond = 30;

    // The shared instance (the session bus, the renderer beside the program), shown and reset.
    static QuickTimeHelper &sharedManager();
    // The same instance, left as it is (hidden until an export shows it).
    static QuickTimeHelper &sharedInstance();

    QuickTimeHelper(platform::DistributedNotificationCenter &center, const QString &rendererPath,
                    QObject *parent = nullptr);
    ~QuickTimeHelper() override;

    // Shows the window with empty fields and an empty bar (what every later sharedManager() does).
    void showAndReset();
    // Starts an export of the pictures with the settings into the movie path; the device and the preview
    // flag come from the user's defaults ("KXSavedSlideshowDevice", "KXShowQuickTimePreview").
    void encodeSlideshowToFile(const QString &path, const Slideshow &slideshow, const QStringList &photos);
    // The Cancel button.
    void cancelMovie();
    // How a photo is named to the user, from its picture path (the library's caption or the file name
    // unless set otherwise).
    // The progress window stays up after a movie is done, for a picture of the finished window.
    void setKeepsWindowWhenDone(bool keeps) { m_keepsWindowWhenDone = keeps; }
    void setPhotoNamer(std::function<QString(const QString &path)> namer) { m_photoNamer = std::move(namer); }

    // Outlets of the progress window.
    QWidget *qtProgWindow() const { return m_qtProgWindow; }
    QLabel *saveFilename() const { return m_saveFilename; }
    QLabel *savePath() const { return m_savePath; }
    QLabel *numPhotos() const { return m_numPhotos; }
    QLabel *playLength() const { return m_playLength; }
    QProgressBar *qtProgress() const { return m_qtProgress; }
    QLabel *encodeTimeRemaining() const { return m_encodeTimeRemaining; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    // What went wrong, for the user (empty while all is well).
    QLabel *messageField() const { return m_messageField; }
    // Where the finished movie is, and the button that shows it in the file manager.
    QLabel *locationField() const { return m_locationField; }
    QPushButton *showButton() const { return m_showButton; }

    // Why no movie can be written at the path (empty when one can): a name too long for a file name, a folder
    // that does not exist or cannot be written to.
    static QString movieFileProblem(const QString &path);
    // A length as a person reads it: minutes and seconds, hours before them from an hour on ("0:05", "12:40",
    // "1:02:03").
    static QString lengthText(quint64 seconds);
    // The same for a duration text the renderer sends ("DD:HH:MM:SS"); anything else is shown as it came.
    static QString lengthText(const QString &durationText);

    bool progressIsIndeterminate() const { return m_indeterminate; }
    int launchCount() const { return m_launches; }
    bool waitingForRenderer() const { return m_toEncode.has_value() && !m_jobSent; }

signals:
    // The export is over: the movie is written (its progress window shows it finished), or it is not,
    // with the reason (failed, refused or cancelled).
    void movieFinished(bool written, const QString &path, const QString &message);

private:
    struct Hidden
    {
    };
    // The helper with its window not shown yet.
    QuickTimeHelper(Hidden, platform::DistributedNotificationCenter &center, const QString &rendererPath,
                    QObject *parent);
    void buildWindow();
    void resetFields();
    void centreOnScreen();
    void fitWindow();
    void showMovieInFileManager();
    void sendAliveNotification();
    void slideshowTimedOut();
    void messageReceived(const platform::DistributedNotification &notice);
    void showStatus(const QVariantMap &userInfo);
    void showFailure(const QString &text);
    // A notice could not be posted (`why`): the export ends with the reason rather than wait for an answer.
    void sendFailed(const QString &why);
    void stopWaiting();
    void closeAndEndRenderer();
    void setIndeterminate(bool indeterminate);
    void finish(bool written, const QString &message);
    void noteUnreadablePictures(const QVariantMap &userInfo);
    QString photoName(const QString &path) const;

    platform::DistributedNotificationCenter &m_center;
    platform::DistributedNotificationCenter::ObserverId m_observer = 0;
    QString m_rendererPath;

    QWidget *m_qtProgWindow = nullptr;
    FloatsOverTheBrowser *m_floats = nullptr;
    QLabel *m_saveFilename = nullptr;
    QLabel *m_savePath = nullptr;
    QLabel *m_numPhotos = nullptr;
    QLabel *m_playLength = nullptr;
    QProgressBar *m_qtProgress = nullptr;
    QLabel *m_encodeTimeRemaining = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QLabel *m_messageField = nullptr;
    QLabel *m_locationField = nullptr;
    QPushButton *m_showButton = nullptr;

    platform::Clock::TimerId m_slideshowHelperTimeout = 0;
    platform::Clock::TimerId m_relaunchDelay = 0;
    std::optional<QVariantMap> m_toEncode;
    bool m_jobSent = false;
    int m_launches = 0;
    bool m_indeterminate = false;
    bool m_keepsWindowWhenDone = false;
    QProcess *m_slideshowHelper = nullptr;
    QString m_moviePath;
    // The renderer said the movie is written; its final status ends the export.
    bool m_movieWritten = false;
    bool m_finished = true;
    std::function<QString(const QString &)> m_photoNamer;
};
