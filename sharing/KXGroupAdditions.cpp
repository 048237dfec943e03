/*
 * Reads and writes a group's name through its name property; a missing value reads as an empty
 * string.
 */
#include "KXGroupAdditions.h"

#include <AddressBookConstants.h>

QString name(const platform::PersonGroup &group)
{
    return group.valueForProperty(platform::kABGroupNameProperty).toString();
}

void setName(platform::PersonGroup &group, const QString &name)
{
    group.setValueForProperty(name, platform::kABGroupNameProperty);
}
