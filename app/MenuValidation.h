#pragma once

#include "MainViewSwitch.h"
#include "MenuCommand.h"

#include <QList>
#include <QString>

#include <optional>

// When a menu item is enabled, which check mark it carries and, for Undo and Redo, its title: a pure function
// of what the program is doing, taken as a snapshot when a menu opens or a key equivalent is pressed. The rows
// are tried in order and the first that matches decides.
class MenuValidation
{
public:
    struct State
    {
        bool guideShown = false;
        bool mainWindowVisible = true;
        bool importing = false;
        bool synchronising = false;
        bool detecting = false;
        bool readingNames = false; // File > Read Names from Files runs
        // The library is being opened or set up (no main view of photos shows then).
        bool libraryLoading = false;
        // The stored view (none before one is stored).
        std::optional<MainViewSwitch::View> activeView = MainViewSwitch::View::PhotoGrid;
        bool iPhotoPhotosExist = false; // the library's iPhoto map is not empty
        int tagCount = 0;
        bool smartSlideshowChoices = false; // a named person or group to make a smart slideshow of
        bool canUndo = false, canRedo = false;
        QString undoTitle = QStringLiteral("Undo"), redoTitle = QStringLiteral("Redo");
        // The ratings of the selected photos, in selection order (empty: no photo selected).
        QList<int> selectedRatings;
        bool tagsSelected = false;
        int arrangedPhotoCount = 0; // photos the photo grid arranges
        int trashCount = 0;
        bool trashSelected = false; // the trash grid has a selection
        // Defaults.
        bool showFaces = false; // "KXCurrentShowFaces"
        bool showTagDetails = false; // "KXCurrentShowTagDetails"
        bool groupUnnamedFaces = false; // "KXGroupUnnamedFaces"
        QString tagSize, photoSort, photoSortOrder, searchType;
    };

    struct Result
    {
        bool enabled = false;
        std::optional<int> state; // set when the row decides the check mark (1 on, 0 off)
        std::optional<QString> title; // set for Undo and Redo

        bool operator==(const Result &) const = default;
    };

    // `tag` is the item's tag, which carries the value of the option items.
    static Result validate(const State &state, MenuCommand command, int tag);

    // The values the option items carry in their tags; any other tag stands for the empty text.
    static QString tagSizeForTag(int tag);
    static QString photoSortForTag(int tag);
    static QString sortOrderForTag(int tag);
    static QString searchTypeForTag(int tag);
};
