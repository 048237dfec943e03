/*
 * Passes a token field's questions on to the AppController, with the field's tag standing for the
 * kind of data. Nothing is kept here but the reference to the controller, which must therefore
 * outlive this delegate. Without a field there is no tag to ask by, so completions come back empty
 * and typed text gets an invalid QVariant.
 */
#include "ContactTokenFieldDelegate.h"

#include "AppController.h"

QStringList ContactTokenFieldDelegate::tokenFieldCompletionsForSubstring(platform::TokenField *field,
                                                                         const QString &substring, int, int *)
{
    return field ? m_controller.tokenFieldCompletions(field->tag(), substring) : QStringList();
}

QVariant ContactTokenFieldDelegate::tokenFieldRepresentedObjectForEditingString(platform::TokenField *field,
                                                                                const QString &editingString)
{
    return field ? m_controller.tokenFieldRepresentedObject(field->tag(), editingString) : QVariant();
}

QString ContactTokenFieldDelegate::tokenFieldDisplayStringForRepresentedObject(platform::TokenField *field,
                                                                               const QVariant &object)
{
    // Without a field the object's own text is shown, which is empty for an object that has no
    // string form.
    return field ? m_controller.tokenFieldDisplayString(field->tag(), object) : object.toString();
}

QVariantList ContactTokenFieldDelegate::tokenFieldShouldAddObjects(platform::TokenField *, const QVariantList &objects,
                                                                   int)
{
    return objects;
}

bool ContactTokenFieldDelegate::tokenFieldHasMenuForRepresentedObject(platform::TokenField *, const QVariant &)
{
    return false;
}

platform::Menu *ContactTokenFieldDelegate::tokenFieldMenuForRepresentedObject(platform::TokenField *, const QVariant &)
{
    return nullptr;
}
