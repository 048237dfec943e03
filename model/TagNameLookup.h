#pragma once

#include "TagContactsHooks.h"

#include <Group.h>
#include <Tag.h>

#include <QList>
#include <QString>
#include <QStringList>

// What typing a name into the tag editor or the new-tag sheet fills in: the details of the address-book
// person of that name, else those of the library's tag of exactly that name, else nothing (the fields are
// cleared). Also turns the texts of a groups field into the library's groups.
class TagNameLookup
{
public:
    enum class Source { AddressBook, LibraryTag, Cleared, Unchanged };

    // What a look-up sets beyond the contact's own details. The editor and the new-tag sheet leave a found
    // person's photos unshared and the person flag of a cleared tag as it was; renaming in the tag grid
    // shares a person's photos and marks a cleared tag as a person.
    struct Rule
    {
        bool checkFirstAndLastName = false;
        bool autoshareFound = false;
        bool clearedIsPerson = false;
        bool autoshareCleared = false;
    };
    static Rule editorRule(bool checkFirstAndLastName) { return {checkFirstAndLastName, false, false, false}; }
    static Rule gridRenameRule() { return {false, true, true, true}; }

    // The new-tag sheet keeps only the people whose first and last name are the typed words (case and
    // diacritics ignored). One person of that name fills the tag and becomes its card; several fill nothing,
    // since the user has not said which is meant (the name fields offer each of them to take).
    static Source lookUp(Tag &tag, const QString &typed, bool checkFirstAndLastName)
    {
        return lookUp(tag, typed, editorRule(checkFirstAndLastName));
    }
    static Source lookUp(Tag &tag, const QString &typed, const Rule &rule);

    static void fillFromPerson(Tag &tag, const TagContactsHooks::Person &person, bool autoshare = false);
    static void copyFromTag(Tag &tag, const Tag &other);
    static void clear(Tag &tag, const Rule &rule);
    static void clear(Tag &tag) { clear(tag, editorRule(false)); }

    // The library's group of that name, else a group made for it and kept among the temporary groups until
    // the edit is committed or cancelled. Blank names give none.
    static GroupPtr groupForTypedName(const QString &name);
    static QList<GroupPtr> groupsForNames(const QStringList &names);
    static QStringList namesOfGroups(const QList<GroupPtr> &groups);

    // Whether a person's name is the one typed: two words or more match first word and the rest, one word
    // matches a person without last name.
    static bool personHasName(const TagContactsHooks::Person &person, const QString &typed);
};
