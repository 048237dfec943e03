#include "QuickTimeHelper.h"

#include "FloatsOverTheBrowser.h"

#include <Bundle.h>
#include <DesktopNotices.h>
#include <ObjectManager.h>
#include <Photo.h>
#include <Sentence.h>
#include <Slideshow.h>
#include <UserDefaults.h>
#include <Workspace.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTemporaryFile>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

using namespace MovieJobProtocol;

namespace {

constexpr int kProgressSteps = 1000;

QLabel *plainLabel(const QString &text = QString())
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

QuickTimeHelper &QuickTimeHelper::sharedManager()
{
    QuickTimeHelper &shared = sharedInstance();
    shared.showAndReset();
    return shared;
}

QuickTimeHelper &QuickTimeHelper::sharedInstance()
{
    static QuickTimeHelper *shared = nullptr;
    if (!shared) {
        // Never shown before an export: a window mapped and at once withdrawn again is lost by some window managers
        // (icewm), which then leave it unmapped when the export shows it.
        shared = new QuickTimeHelper(
            Hidden {}, platform::DistributedNotificationCenter::defaultCenter(),
            platform::Bundle::mainBundle().pathForAuxiliaryExecutable(QStringLiteral("Reelsmith")), nullptr);
    }
    return *shared;
}

QuickTimeHelper::QuickTimeHelper(platform::DistributedNotificationCenter &center, const QString &rendererPath,
                                 QObject *parent)
    : QuickTimeHelper(Hidden {}, center, rendererPath, parent)
{
    showAndReset();
}

QuickTimeHelper::QuickTimeHelper(Hidden, platform::DistributedNotificationCenter &center, const QString &rendererPath,
                                 QObject *parent)
    : QObject(parent)
    , m_center(center)
    , m_rendererPath(rendererPath)
{
    buildWindow();
    resetFields();
    m_observer = m_center.addObserver(
        RendererSender, [this](const platform::DistributedNotification &notice) { messageReceived(notice); });
}

QuickTimeHelper::~QuickTimeHelper()
{
    m_center.removeObserver(m_observer);
    stopWaiting();
    if (m_slideshowHelper) {
        m_slideshowHelper->terminate();
        m_slideshowHelper->waitForFinished(1000);
    }
    delete m_qtProgWindow;
}

void QuickTimeHelper::buildWindow()
{
    m_qtProgWindow = new QWidget;
    m_qtProgWindow->setWindowTitle(tr("Exporting Movie"));
    // Brought to the front without the keyboard, which stays with the window the user works in (the browser).
    m_qtProgWindow->setAttribute(Qt::WA_ShowWithoutActivating);
    m_floats = new FloatsOverTheBrowser(m_qtProgWindow);
    m_saveFilename = plainLabel();
    m_savePath = plainLabel();
    m_numPhotos = plainLabel();
    m_playLength = plainLabel();
    m_encodeTimeRemaining = plainLabel();
    m_messageField = plainLabel();
    m_messageField->setWordWrap(true);
    m_qtProgress = new QProgressBar;
    m_qtProgress->setTextVisible(false);
    m_locationField = plainLabel();
    m_locationField->setWordWrap(true);
    m_cancelButton = new QPushButton(tr("Cancel"));
    connect(m_cancelButton, &QPushButton::clicked, this, &QuickTimeHelper::cancelMovie);
    // Escape is the Cancel button, as in any dialog.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), m_qtProgWindow), &QShortcut::activated, this,
            &QuickTimeHelper::cancelMovie);
    m_showButton = new QPushButton(tr("Show in File Manager"));
    connect(m_showButton, &QPushButton::clicked, this, &QuickTimeHelper::showMovieInFileManager);

    auto *fields = new QGridLayout;
    const std::pair<QString, QLabel *> rows[] = {{tr("File:"), m_saveFilename},
                                                 {tr("Folder:"), m_savePath},
                                                 {tr("Photos:"), m_numPhotos},
                                                 {tr("Length:"), m_playLength},
                                                 {tr("Time left:"), m_encodeTimeRemaining}};
    int row = 0;
    for (const auto &[title, field] : rows) {
        fields->addWidget(plainLabel(title), row, 0, Qt::AlignRight);
        fields->addWidget(field, row++, 1);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_showButton);
    buttons->addWidget(m_cancelButton);
    auto *layout = new QVBoxLayout(m_qtProgWindow);
    layout->addLayout(fields);
    layout->addWidget(m_qtProgress);
    layout->addWidget(m_messageField);
    layout->addWidget(m_locationField);
    layout->addLayout(buttons);
    m_qtProgWindow->resize(420, 200);
}

void QuickTimeHelper::showAndReset()
{
    resetFields();
    // Without a window manager nobody else places the window: it comes up in the middle of the screen.
    if (!m_qtProgWindow->isVisible())
        centreOnScreen();
    m_floats->showInFront();
}

void QuickTimeHelper::resetFields()
{
    m_saveFilename->clear();
    m_savePath->clear();
    m_numPhotos->setText(QStringLiteral("0"));
    m_playLength->setText(lengthText(0));
    m_encodeTimeRemaining->setText(lengthText(0));
    m_messageField->clear();
    m_locationField->clear();
    m_showButton->hide();
    m_cancelButton->setText(tr("Cancel"));
    setIndeterminate(false);
    m_qtProgress->setValue(0);
}

void QuickTimeHelper::centreOnScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    m_qtProgWindow->ensurePolished();
    QRect frame(QPoint(), m_qtProgWindow->size().expandedTo(m_qtProgWindow->sizeHint()));
    frame.moveCenter(screen->availableGeometry().center());
    m_qtProgWindow->move(frame.topLeft());
}

void QuickTimeHelper::fitWindow()
{
    // The window grows with what it has to say rather than squeezing its lines together.
    QLayout *layout = m_qtProgWindow->layout();
    layout->activate();
    const int width = std::max(m_qtProgWindow->width(), layout->minimumSize().width());
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->sizeHint().height();
    m_qtProgWindow->resize(width, std::max(m_qtProgWindow->height(), height));
}

void QuickTimeHelper::setIndeterminate(bool indeterminate)
{
    m_indeterminate = indeterminate;
    m_qtProgress->setRange(0, indeterminate ? 0 : kProgressSteps);
}

namespace {

// Whether the process is this program or one it started.
bool servesThisProgram(uint pid)
{
    const uint self = uint(QCoreApplication::applicationPid());
    if (pid == self)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (name) state ppid ...": the name may hold spaces and parentheses, so read after the last ")".
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 1).simplified().split(' ');
    return fields.size() > 1 && fields.at(1).toUInt() == self;
}

// The library's turn of each picture (clockwise, as the grids show it); empty when none is turned.
QList<int> turnsOfPictures(const QStringList &paths)
{
    QHash<QString, int> turnOf;
    for (const PhotoPtr &photo : ObjectManager::sharedManager().photos())
        if (photo && photo->directionInDegrees() != 0)
            turnOf.insert(photo->imagePath(), int(photo->directionInDegrees()));
    if (turnOf.isEmpty())
        return {};
    QList<int> turns;
    for (const QString &path : paths)
        turns.append(turnOf.value(path, 0));
    return turns;
}

} // namespace

void QuickTimeHelper::encodeSlideshowToFile(const QString &path, const Slideshow &slideshow, const QStringList &photos)
{
    auto &defaults = platform::UserDefaults::standardUserDefaults();
    MovieJob job;
    job.filename = path;
    job.slideshow = std::make_shared<Slideshow>(slideshow);
    job.photoFilenames = photos;
    job.photoTurns = turnsOfPictures(photos);
    job.device = int(defaults.integerForKey(QStringLiteral("KXSavedSlideshowDevice")));
    job.showPreviewWindow = defaults.boolForKey(QStringLiteral("KXShowQuickTimePreview"));
    m_toEncode = jobUserInfo(job);
    m_jobSent = false;
    m_launches = 0;
    m_moviePath = path;
    m_movieWritten = false;
    m_finished = false;
    m_messageField->clear();
    m_locationField->clear();
    m_showButton->hide();
    m_cancelButton->setText(tr("Cancel"));
    // What is known at once is shown at once; the renderer's reports follow.
    const QFileInfo movie(path);
    m_saveFilename->setText(movie.fileName());
    m_savePath->setText(movie.path());
    m_numPhotos->setText(QString::number(photos.size()));
    m_playLength->setText(lengthText(0));
    if (photos.isEmpty()) {
        showFailure(tr("There are no photos to make a movie of."));
        return;
    }
    if (const QString problem = movieFileProblem(path); !problem.isEmpty()) {
        showFailure(problem);
        return;
    }
    sendAliveNotification();
}

QString QuickTimeHelper::lengthText(quint64 seconds)
{
    const quint64 hours = seconds / 3600, minutes = seconds % 3600 / 60;
    if (hours > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(minutes).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString QuickTimeHelper::lengthText(const QString &durationText)
{
    const QStringList fields = durationText.split(u':');
    if (fields.size() != 4)
        return durationText;
    quint64 seconds = 0;
    const quint64 factors[] = {86400, 3600, 60, 1};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const quint64 value = fields[i].toULongLong(&ok);
        if (!ok || value > 1000000000)
            return durationText;
        seconds += value * factors[i];
    }
    return lengthText(seconds);
}

QString QuickTimeHelper::movieFileProblem(const QString &path)
{
    const QFileInfo movie(path);
    const qsizetype bytes = QFile::encodeName(movie.fileName()).size();
    if (bytes > kMaximumNameBytes)
        return tr("The movie was not made: its name is %1 bytes long, and a file name holds at most %2. Choose a "
                  "shorter name.")
            .arg(bytes)
            .arg(kMaximumNameBytes);
    if (movie.isDir())
        return tr("The movie was not made: %1 is a folder. Choose a name for the movie.").arg(path);
    const QFileInfo folder(movie.absolutePath());
    if (!folder.isDir())
        return tr("The movie was not made: the folder %1 does not exist.").arg(folder.filePath());
    // Tried rather than judged from the folder's permissions, which do not tell about every file system.
    QTemporaryFile probe(folder.filePath() + QStringLiteral("/.Corvane-XXXXXX"));
    if (!probe.open())
        return tr("The movie was not made: the folder %1 cannot be written to. Choose another folder.")
            .arg(folder.filePath());
    return QString();
}

void QuickTimeHelper::sendAliveNotification()
{
    m_relaunchDelay = 0;
    if (QString why; !m_center.postNotification(AreYouAlive, ProgramSender, {}, &why)) {
        sendFailed(why);
        return;
    }
    auto &clock = platform::Clock::current();
    if (m_slideshowHelperTimeout)
        clock.cancel(m_slideshowHelperTimeout);
    m_slideshowHelperTimeout = clock.schedule(kAnswerTimeoutSeconds, [this] {
        m_slideshowHelperTimeout = 0;
        slideshowTimedOut();
    });
}

void QuickTimeHelper::slideshowTimedOut()
{
    if (m_launches >= kMaximumLaunches) {
        showFailure(tr("The movie renderer does not answer. The movie was not made."));
        return;
    }
    if (m_rendererPath.isEmpty() || !QFileInfo(m_rendererPath).isExecutable()) {
        showFailure(tr("The movie renderer Reelsmith is missing. The movie was not made."));
        return;
    }
    ++m_launches;
    if (!m_slideshowHelper || m_slideshowHelper->state() == QProcess::NotRunning) {
        delete m_slideshowHelper;
        m_slideshowHelper = new QProcess(this);
        m_slideshowHelper->setProgram(m_rendererPath);
        m_slideshowHelper->setArguments({});
        m_slideshowHelper->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_slideshowHelper->start();
    }
    m_relaunchDelay = platform::Clock::current().schedule(kRelaunchDelaySeconds, [this] { sendAliveNotification(); });
}

void QuickTimeHelper::sendFailed(const QString &why)
{
    // Nothing was handed over, so nothing will answer: the export ends here, with the reason, and a renderer
    // started for it goes.
    showFailure(tr("The movie was not made: it could not be handed to the movie renderer (%1).").arg(why));
    if (m_slideshowHelper)
        m_slideshowHelper->terminate();
}

void QuickTimeHelper::showFailure(const QString &text)
{
    stopWaiting();
    m_toEncode.reset();
    m_messageField->setText(text);
    finish(false, text);
}

void QuickTimeHelper::finish(bool written, const QString &message)
{
    if (std::exchange(m_finished, true))
        return;
    m_cancelButton->setText(tr("Close"));
    if (written) {
        const QFileInfo movie(m_moviePath);
        m_locationField->setText(
            tr("The movie is saved as \u201c%1\u201d in the folder %2.").arg(movie.fileName(), movie.absolutePath()));
        m_showButton->show();
    }
    fitWindow();
    emit movieFinished(written, m_moviePath, message);
}

QString QuickTimeHelper::photoName(const QString &path) const
{
    if (m_photoNamer)
        return m_photoNamer(path);
    const QString fileName = QFileInfo(path).fileName();
    for (const PhotoPtr &photo : ObjectManager::sharedManager().photos()) {
        if (!photo)
            continue;
        // The picture is the library's own link when the original could not be found, else the original; only
        // a photo whose original has the same name is asked where its picture is.
        const bool same = photo->aliasImagePath() == path
            || (photo->lastKnownImageFileName() == fileName && photo->imagePath() == path);
        if (!same)
            continue;
        if (const QString caption = photo->caption().trimmed(); !caption.isEmpty())
            return caption;
        if (const QString original = photo->lastKnownImageFileName(); !original.isEmpty())
            return original;
        break;
    }
    return fileName;
}

void QuickTimeHelper::noteUnreadablePictures(const QVariantMap &userInfo)
{
    const QVariant paths = userInfo.value(UnreadablePhotoFilenamesKey);
    if (paths.typeId() != QMetaType::QVariantList && paths.typeId() != QMetaType::QStringList)
        return;
    constexpr int kNamed = 20;
    // Naming a photo asks the library for it: only so many are looked at, and the rest are counted.
    constexpr int kLookedAt = kNamed * 10;
    // Photos of one name are named once, with their number.
    QStringList names;
    QHash<QString, int> counts;
    int unreadable = 0;
    for (const QVariant &path : paths.toList()) {
        if (path.typeId() != QMetaType::QString)
            continue;
        if (unreadable++ >= kLookedAt)
            continue;
        const QString name = photoName(path.toString());
        if (counts[name]++ == 0 && names.size() < kNamed)
            names << name;
    }
    if (names.isEmpty())
        return;
    int named = 0;
    for (QString &name : names) {
        const int count = counts.value(name);
        named += count;
        if (count > 1)
            name = tr("%1 (%2 photos)").arg(name).arg(count);
    }
    QString list = names.join(QStringLiteral(", "));
    if (unreadable > named)
        list = tr("%1 and %2 more").arg(list).arg(unreadable - named);
    m_messageField->setText(
        tr("The movie was made, but these photos could not be read and show as black slides: %1").arg(list));
    fitWindow();
}

void QuickTimeHelper::stopWaiting()
{
    auto &clock = platform::Clock::current();
    if (m_slideshowHelperTimeout)
        clock.cancel(m_slideshowHelperTimeout);
    if (m_relaunchDelay)
        clock.cancel(m_relaunchDelay);
    m_slideshowHelperTimeout = 0;
    m_relaunchDelay = 0;
}

void QuickTimeHelper::closeAndEndRenderer()
{
    // A failure, and a finished movie with where it is, stay on screen until the user closes the window.
    if (m_messageField->text().isEmpty() && m_locationField->text().isEmpty() && !m_keepsWindowWhenDone)
        m_qtProgWindow->hide();
    if (m_slideshowHelper)
        m_slideshowHelper->terminate();
    m_toEncode.reset();
    m_jobSent = false;
}

void QuickTimeHelper::cancelMovie()
{
    if (m_finished) {
        // The export is over: the button closes the window.
        m_qtProgWindow->hide();
        return;
    }
    if (waitingForRenderer() || !m_toEncode) {
        // Nothing was handed over: stop asking and close at once.
        stopWaiting();
        m_messageField->clear();
        closeAndEndRenderer();
        finish(false, tr("The movie was cancelled."));
        return;
    }
    // A cancel that cannot be sent would leave the window waiting for an end that never comes.
    if (!m_center.postNotification(Cancel, ProgramSender)) {
        closeAndEndRenderer();
        finish(false, tr("The movie was cancelled."));
    }
}

void QuickTimeHelper::showMovieInFileManager()
{
    if (platform::Workspace::shared().selectFile(m_moviePath))
        return;
    const QFileInfo movie(m_moviePath);
    m_locationField->setText(tr("No file manager answered. The movie \u201c%1\u201d is in the folder %2.")
                                 .arg(movie.fileName(), movie.absolutePath()));
    fitWindow();
}

void QuickTimeHelper::messageReceived(const platform::DistributedNotification &notice)
{
    // The renderer this program started speaks for itself; others are not listened to meanwhile.
    if (m_slideshowHelper && m_slideshowHelper->state() != QProcess::NotRunning
        && notice.senderPid != uint(m_slideshowHelper->processId()))
        return;
    // A renderer serves only the program that started it: the answer of another program's renderer to that
    // program's question would leave this job waiting for a renderer that never takes it.
    if (!servesThisProgram(notice.senderPid))
        return;
    if (notice.name == Available) {
        if (!waitingForRenderer())
            return;
        stopWaiting();
        QString why;
        if (!m_center.postNotification(NotificationInterval, ProgramSender, {{IntervalKey, double(kStatusInterval)}},
                                       &why)
            || !m_center.postNotification(ProcessImages, ProgramSender, *m_toEncode, &why)) {
            sendFailed(why);
            return;
        }
        m_jobSent = true;
    } else if (notice.name == QuickTimeDone) {
        m_movieWritten = true;
        noteUnreadablePictures(notice.userInfo);
        platform::DesktopNotices::shared().notify(tr("Corvane QuickTime Generation"),
                                                  tr("QuickTime slideshow generation is complete!"));
    } else if (notice.name == ProcessingDone) {
        const bool written = m_movieWritten;
        finish(written, written ? m_messageField->text() : tr("The movie was cancelled."));
        closeAndEndRenderer();
    } else if (notice.name == StatusReport) {
        showStatus(notice.userInfo);
    } else if (notice.name == JobFailed) {
        const QVariant error = notice.userInfo.value(ErrorKey);
        if (error.typeId() == QMetaType::QString) {
            m_messageField->setText(
                platform::Sentence::of(tr("The movie could not be made: %1").arg(error.toString().left(500))));
            if (notice.userInfo.value(FilenameKey).toString() == m_moviePath)
                finish(false, m_messageField->text());
        }
    }
}

void QuickTimeHelper::showStatus(const QVariantMap &userInfo)
{
    const std::optional<MovieStatus> status = statusFromUserInfo(userInfo);
    // Reports about no job yet, or about another program's movie, would blank what this export shows.
    if (!status || status->filename != m_moviePath)
        return;
    const QFileInfo movie(status->filename);
    m_saveFilename->setText(movie.fileName());
    m_savePath->setText(movie.path());
    m_numPhotos->setText(QString::number(status->numberOfPhotos));
    // The length of the movie made so far, and in the end its real length: the renderer's estimate of the whole
    // overstates short movies.
    m_playLength->setText(lengthText(status->framesEncoded / kFramesPerSecond));
    m_encodeTimeRemaining->setText(lengthText(status->estimatedEncodeTime));
    switch (status->encodeStatus) {
    case Rendering: {
        // No estimate yet: an empty bar rather than a quotient that is no number.
        const double fraction = status->estimatedTotalFrames > 0
            ? std::min(1.0, double(status->framesEncoded) / double(status->estimatedTotalFrames))
            : 0.0;
        setIndeterminate(false);
        m_qtProgress->setValue(int(std::lround(fraction * kProgressSteps)));
        break;
    }
    case Finishing:
        m_encodeTimeRemaining->setText(lengthText(0));
        setIndeterminate(true);
        break;
    case Exporting:
        if (!m_indeterminate) {
            m_encodeTimeRemaining->setText(lengthText(0));
            setIndeterminate(true);
        }
        break;
    case Done:
        // A finished movie shows a full bar, whatever the last report of its rendering said.
        m_encodeTimeRemaining->setText(lengthText(0));
        setIndeterminate(false);
        m_qtProgress->setValue(kProgressSteps);
        if (m_movieWritten && status->filename == m_moviePath)
            finish(true, m_messageField->text());
        break;
    default:
        break;
    }
}
