#pragma once

#include "NamesReadDriver.h"

#include <QList>
#include <QString>

#include <memory>

class AppController;
class Photo;

// The File menu's two commands on the names other organisers keep in files: reading them for photos already in
// the library, and writing Corvane's names out to sidecar files beside the pictures (never into the pictures).
namespace NamesFromFilesCommands {

// Reads the names, rating and place the pictures and their sidecars hold, as an import does, in the background
// with a bar and its Cancel (NamesReadDriver); a face named differently here and a photo rated here keep what
// they have. When it is over, a bar says what came along and what was left.
void readNames(AppController &controller, const QList<std::shared_ptr<Photo>> &photos);
// The bar's text when the reading is over: "2 faces named from the files, 1 rating taken.", after a Cancel
// "Stopped after 3 of 10 photos: ..."
QString readText(const NamesReadDriver::Outcome &outcome);

// Asks, then writes a sidecar beside each photo's picture; a bar says how many were written and names each that
// was not, with its reason. `confirm` false skips the question (the caller asked already).
void exportNames(AppController &controller, const QList<std::shared_ptr<Photo>> &photos, bool confirm = true);

// The texts of the bars, for the photos handled: "Wrote 3 sidecar files." and "Sidecar files not written: NAME
// (REASON), ..."
QString exportedText(int written);
QString notWrittenText(const QList<std::pair<QString, QString>> &failures);

} // namespace NamesFromFilesCommands
