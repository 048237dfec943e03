/*
 * Gives the grid tests a shell double that turns requests to switch views, alert or import into
 * strings in calls, so a test can compare them in order. Both view queries answer from the same
 * current pointer.
 */
#pragma once

#include "ViewsTestSupport.h"

#include <GridsShell.h>

// The shell as the views and their controllers see it, recording commands, the beep and sounds.
struct RecordingGridsShell : RecordingShell, GridsShell
{
    // Set this to true to make allSelectedPhotosEitherExistOrDontExist() answer no.
    bool mixedSelection = false;
    platform::View *currentView() const override { return current; }
    platform::View *frontView() const override { return current; }
    bool allSelectedPhotosEitherExistOrDontExist() const override { return !mixedSelection; }
    void showPhotoSingleImageView() override { calls << QStringLiteral("showPhotoSingle"); }
    void showAlertWithType(const QString &type, const QVariantMap &) override { calls << "alert " + type; }
    void showBoxSingleImageView() override { calls << QStringLiteral("showBoxSingle"); }
    void switchMainView(MainViewSwitch::View) override { calls << QStringLiteral("leave single view"); }
    void importPaths(const QStringList &paths) override { calls << "import " + paths.join(u','); }
};

using GridsTest = GridTestWith<RecordingGridsShell>;
