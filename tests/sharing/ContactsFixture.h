#pragma once

#include "ContactsManager.h"

#include <AddressBook.h>
#include <Tag.h>

#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>

#include <memory>

// A fresh contacts manager over a temporary contacts folder made of the fixture cards, and an empty library.
class ContactsFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    ContactsManager &manager() { return ContactsManager::sharedManager(); }
    // The folder's files and their bytes.
    QHash<QString, QByteArray> snapshot() const;
    QByteArray card(const QString &name) const;

    struct TagFields
    {
        QString name;
        QStringList emails;
        QStringList mobiles;
        QStringList address; // street, city, state, zip, country
        QString note;
        QStringList groups;
    };
    TagPtr makeTag(const TagFields &fields) const;

    QString folder;
    std::unique_ptr<platform::AddressBook> book;
    QHash<QString, QByteArray> original;
};
