#pragma once

#include "SavePanel.h"

namespace platform {

// Asks for existing files and folders. What may be chosen follows the settings: files (of the allowed types)
// and folders, one or several. Symbolic links are resolved when resolvesAliases() is on (the default).
class OpenPanel : public SavePanel
{
public:
    OpenPanel() = default;

    bool canChooseFiles() const { return m_canChooseFiles; }
    void setCanChooseFiles(bool on) { m_canChooseFiles = on; }
    bool canChooseDirectories() const { return m_canChooseDirectories; }
    void setCanChooseDirectories(bool on) { m_canChooseDirectories = on; }
    bool allowsMultipleSelection() const { return m_allowsMultipleSelection; }
    void setAllowsMultipleSelection(bool on) { m_allowsMultipleSelection = on; }
    bool resolvesAliases() const { return m_resolvesAliases; }
    void setResolvesAliases(bool on) { m_resolvesAliases = on; }

    // Starts in `directory` with `file` selected, limited to `types` (empty strings and lists keep what is set).
    int runModalForDirectory(const QString &directory, const QString &file, const QStringList &types);
    // The panel must live until `didEnd` has run.
    void beginSheetForDirectory(const QString &directory, const QString &file, const QStringList &types, Window *parent,
                                std::function<void(OpenPanel *, int, const std::any &)> didEnd, std::any context = {});

    QList<QUrl> URLs() const { return m_urls; }
    QStringList filenames() const;

    // Keeps the existing local files and folders that may be chosen, in order (only the first without
    // multiple selection).
    int choose(const QList<QUrl> &urls) override;

protected:
    void configureDialog(QFileDialog &dialog) const override;
    std::unique_ptr<QFileDialog> newFileDialog(QWidget *parent) const override;

private:
    void prepare(const QString &directory, const QString &file, const QStringList &types);
    bool mayChoose(const QString &path) const;

    bool m_canChooseFiles = true;
    bool m_canChooseDirectories = false;
    bool m_allowsMultipleSelection = false;
    bool m_resolvesAliases = true;
};

} // namespace platform
