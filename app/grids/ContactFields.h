#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// The contact data the user types into token fields, by the field's tag (ContactTokenFieldDelegate): what
// completes a substring, the value an edited string stands for, and how a value reads. The shell answers from
// the contacts (ShellGridsHost).
class ContactFields
{
public:
    virtual ~ContactFields() = default;
    virtual QStringList tokenFieldCompletions(int fieldTag, const QString &substring) const = 0;
    virtual QVariant tokenFieldRepresentedObject(int fieldTag, const QString &editingString) = 0;
    virtual QString tokenFieldDisplayString(int fieldTag, const QVariant &representedObject) const = 0;
};
