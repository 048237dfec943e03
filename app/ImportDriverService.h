#pragma once

#include "ShellServices.h"

class ImportDriver;

// The import as the File menu's import panel and the drops reach it: the program's import driver, which hands the
// paths to the import under way or starts one for them (also when that one ends in the meantime).
class ImportDriverService : public ImportService
{
public:
    explicit ImportDriverService(ImportDriver &driver)
        : m_driver(driver)
    { }

    void importPaths(const QStringList &paths) override;

private:
    ImportDriver &m_driver;
};
