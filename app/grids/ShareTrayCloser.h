#pragma once

// The share tray as the controller sees it: something it can close once a share has gone out or was left.
class ShareTrayCloser
{
public:
    virtual ~ShareTrayCloser() = default;
    virtual void closeTray() = 0;
};
