#pragma once

#include <View.h>

// A plain view whose coordinates run top-down.
class KXFlippedView : public platform::View
{
    Q_OBJECT

public:
    using View::View;
    bool isFlipped() const override { return true; }
};
