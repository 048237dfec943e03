#pragma once

#include <QString>

class AppController;

// The program's "--import FOLDER": once the library is open, the folder is imported as if the user had
// chosen it in the import panel (on a first launch after choosing a library of Corvane's own, as the setup
// view's first button does).
class ImportOnLaunch
{
public:
    static void start(AppController *controller, const QString &folder);
    // Whether the import, its face detection and the face images it made have all finished.
    static bool finished(AppController *controller);
};
