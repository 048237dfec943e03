#pragma once

#include <QString>

class ObjectManager;

// A canonical text of the whole library: records by identifier with their fields and relations, the events,
// the tags, the iPhoto map, the queues, the stores' keys and the next identifier. Two libraries with the same
// content give the same text.
QString libraryDump(ObjectManager &manager);
