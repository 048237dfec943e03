#pragma once

#include <QList>
#include <QString>

class QWidget;

// A control of the main window under the name its outlet has (what `--show commands` lists, and how the census
// and the tests find it).
struct NamedControl
{
    QString name;
    QWidget *widget = nullptr;
};

using NamedControls = QList<NamedControl>;
