#pragma once

#include <QString>

// kxlibrary churn DIR PICTURE FROM SEED: changes the library without a window, through the model, its journal and
// its save as the program does, one edit after another (names, e-mails, ratings, turns, boxes moved and named,
// the trash, imports, groups, captions), until it is killed. A library without records first gets the records
// the edits work on, and a save. It says on its output what it read at its start ("state SLOT VALUE",
// "import CAPTION COUNT", "problem TEXT", then "ready"), each edit once it is made ("edit K SLOT VALUE") and each
// save ("save begin", "save end"), so that whoever kills it can tell what the next start must find.
int churnLibrary(const QString &dir, const QString &picture, qint64 from, quint32 seed);
