#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class AppController;

// The program's "--share INDEX:EMAIL[,EMAIL...]": once the library is open, the photo at INDEX of the photo grid
// (counted from 1, in the grid's order) is shared with the addresses as the user shares it: the share button
// opens the tray, the addresses are typed into its e-mail field and its Share button is pressed. The program
// waits for the upload to end and prints one line, "sharing: 1 photo sent to EMAIL", or, when it did not go out,
// "sharing: 1 photo queued for EMAIL: it will be sent at the next sign-in (REASON)" while it waits in the queue
// and "sharing: share failed: REASON" when it does not.
class ShareCommand
{
public:
    struct Request
    {
        int index = 0; // from 1
        QStringList addresses;
        bool ok = false;
    };
    static Request parse(const QString &argument);

    // Starts the share once the library is open and `alsoWaitFor`, when given, answers true (an import the
    // program was asked for); `done` runs when the upload has ended or the share could not start.
    static void shareWhenOpen(AppController *controller, const Request &request, std::function<bool()> alsoWaitFor,
                              std::function<void()> done);
    // `--show share-tray[:EMAIL,...]`: the share tray opened by the share button for the photo grid's selected
    // photos (the first when none is selected), with the people in them and the addresses typed into its
    // e-mail field, nothing shared yet. False when sharing is not enabled or the grid has no photos.
    static bool showTray(AppController *controller, const QString &addresses);
    // Whether the share has ended, and whether it went out.
    static bool finished();
    static bool succeeded();
};
