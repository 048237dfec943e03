#pragma once

#include <PersonGroup.h>

#include <QString>

// The name of an address-book group, or nothing.
QString name(const platform::PersonGroup &group);
void setName(platform::PersonGroup &group, const QString &name);
