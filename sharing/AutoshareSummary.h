#pragma once

#include <QString>

// What automatic sharing does with the library as it is, in words for the sharing pane: whether it is on, and
// whose new photos go to which addresses once it is.
class AutoshareSummary
{
public:
    static QString text();
};
