#pragma once

#include <Tag.h>

#include <QString>
#include <QStringList>

// A tag's name and the contact details that a rename fills in or clears, taken as a value so that a rename
// can be undone with everything it changed.
struct TagContactFields
{
    QString name;
    Tag::GroupList groups;
    QStringList mobiles;
    QStringList emails;
    QString street, city, state, zip, country, note;
    bool person = false;
    bool autoshare = false;
    bool addressBook = false;

    static TagContactFields of(const Tag &tag);
    // Gives the tag these details; its name too when `withName`.
    void applyTo(Tag &tag, bool withName) const;
    bool operator==(const TagContactFields &) const = default;
};
