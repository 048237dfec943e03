#pragma once

#include "ShellServices.h"

class ImportDriver;

// The import as the File menu's import panel reaches it: the program's import driver, which starts a worker
// for the chosen paths or hands them to the one running (also when that one ends in the meantime).
class ImportDriverService : public ImportService
{
public:
    explicit ImportDriverService(ImportDriver &driver)
        : m_driver(driver)
    { }

    void loadFromHD(const QStringList &paths) override;
    void addPathsToLoad(const QStringList &paths) override;

private:
    ImportDriver &m_driver;
};
