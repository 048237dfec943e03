#pragma once

#include <QString>
#include <QStringList>

class Slideshow;

// How the slideshow settings sheet of the preferences turns its controls into a saved `Slideshow` and back.
// Both directions are pure, so the sheet's widgets only copy values in and out.
class SlideshowSheetMapping
{
public:
    // Texts of the sheet's combo boxes.
    static QStringList displayTypeItems();
    static QStringList transitionItems();
    // The axis items offered for a transition text: four for "Slide", three for "Rotate" (the last of each "Random"),
    // none otherwise.
    static QStringList axisItemsForTransition(const QString &transition);

    // What the user chose in the sheet.
    struct Choice
    {
        QString name;
        QString displayType;
        QString transition;
        QString axis;
        bool panAndScan = false;
        // The tag of the selected direction cell; anything outside 0 ... 3 stores -1.
        int direction = 0;
    };
    // Writes every field the sheet owns: display type, transition, random, pan and scan, direction, and the
    // fixed lengths and interval, so that editing an entry resets those.
    static void applyChoice(const Choice &choice, Slideshow &slideshow);

    // What the sheet shows for a saved entry.
    struct SheetState
    {
        QString name;
        int displayTypeIndex = 0; // index into displayTypeItems(); -1 for a code not in the list
        // Mode controls: 0 single-image tab, 1 multiple-image tab, -1 hidden.
        int modeTab = 0;
        QString transition; // empty for a transition code the sheet has no item for
        bool panAndScanShown = false;
        bool panAndScan = false;
        bool axisShown = false;
        QStringList axisItems;
        int axisIndex = -1; // -1: no axis item selected
        int directionRow = 0;
    };
    static SheetState stateForEntry(const Slideshow &slideshow);

    // The mode controls shown for a display-type text, and the axis and pan-and-scan controls for a
    // transition text, as the sheet switches them while the user edits.
    static int modeTabForDisplayType(const QString &displayType);
    static bool panAndScanShownForTransition(const QString &transition);
};
