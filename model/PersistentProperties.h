#pragma once

// A property table for any object, so that functions added to classes that cannot take new fields (our
// view and window extensions) can keep per-object state. Keys are formed as "Class_Group_NameKey"
// ("NSView_Animated_ViewRepKey"). The table is process-wide and guarded by its own mutex.
//
// An object's entries must go when the object goes, or an object later made at the same address would
// find them: for a QObject that happens by itself (the first property set hooks its destruction);
// other objects call removeAllPersistentProperties from their destructor.

#include <QString>
#include <QVariant>

class QObject;

void setPersistentProperty(const void *object, const QVariant &value, const QString &key);
// As above, and removes the object's entries when it is destroyed.
void setPersistentProperty(const QObject *object, const QVariant &value, const QString &key);

// The value stored under the key, or an empty value.
QVariant persistentPropertyForKey(const void *object, const QString &key);

// Removes the key; an object whose last key goes leaves the table. Setting an empty value removes the
// key as well.
void removePersistentPropertyForKey(const void *object, const QString &key);
void removeAllPersistentProperties(const void *object);

// Whether the object has any entry.
bool hasPersistentProperties(const void *object);
