#pragma once

#include <QString>

// kxlibrary churn DIR PICTURE FROM SEED: changes the library without a window, through the model, its journal and
// its save as the program does, one edit after another (names, e-mails, ratings, turns, boxes moved and named,
// the trash, imports, groups, captions, contacts' e-mail addresses typed into the tag editor, searches the smart
// slideshows count, saved slideshow settings, tags held back from sharing), until it is killed. The managers'
// archives are written as the program writes them, within a tick of a change (see ChurnManagers.h). A library
// without records first gets the records the edits work on, and a save. It says on its output what it read at its start ("state SLOT VALUE",
// "import CAPTION COUNT", "problem TEXT", then "ready"), each edit once it is made ("edit K SLOT VALUE") and each
// save ("save begin", "save end"), so that whoever kills it can tell what the next start must find.
int churnLibrary(const QString &dir, const QString &picture, qint64 from, quint32 seed);
