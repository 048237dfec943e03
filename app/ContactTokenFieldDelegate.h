#pragma once

#include <TokenField.h>

class AppController;

// The delegate of the token fields in which the user types contact data: the share tray's e-mail field now,
// and any other field that takes it. The field's tag says which data it holds (0 names, 1 groups, 2 e-mail
// addresses, 3 mobile numbers, 4 streets, 5 cities, 6 states, 7 ZIP codes, 8 countries); completions come
// from the contacts, and what the user types is kept as a known value of that kind. A field with any other
// tag gets no completions and keeps no tokens.
class ContactTokenFieldDelegate : public platform::TokenFieldDelegate
{
public:
    explicit ContactTokenFieldDelegate(AppController &controller)
        : m_controller(controller)
    { }

    QStringList tokenFieldCompletionsForSubstring(platform::TokenField *field, const QString &substring, int tokenIndex,
                                                  int *selectedIndex) override;
    QVariant tokenFieldRepresentedObjectForEditingString(platform::TokenField *field,
                                                         const QString &editingString) override;
    QString tokenFieldDisplayStringForRepresentedObject(platform::TokenField *field, const QVariant &object) override;
    QVariantList tokenFieldShouldAddObjects(platform::TokenField *field, const QVariantList &objects,
                                            int index) override;
    bool tokenFieldHasMenuForRepresentedObject(platform::TokenField *field, const QVariant &object) override;
    platform::Menu *tokenFieldMenuForRepresentedObject(platform::TokenField *field, const QVariant &object) override;

private:
    AppController &m_controller;
};
