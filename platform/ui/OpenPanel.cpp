/*
 * Runs a panel for picking existing files and folders. The directory entry points first apply
 * their arguments through prepare(), then run the panel modally or as a sheet. newFileDialog() and
 * configureDialog() shape the Qt dialog from the panel's settings, and choose() checks the picked
 * URLs against those settings again, so the stored result does not depend on what the dialog let
 * through.
 */
#include "OpenPanel.h"

#include <QFileDialog>
#include <QFileInfo>

namespace platform {

namespace {

// Qt's dialog picks files or a folder, never both; this one also accepts the folders that are selected
// when the Open button is pressed (a double click still opens a folder to look inside).
class FilesAndFoldersDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override
    {
        const QStringList chosen = selectedFiles();
        const bool allExist = !chosen.isEmpty()
            && std::all_of(chosen.cbegin(), chosen.cend(), [](const QString &p) { return QFileInfo::exists(p); });
        // QFileDialog's own accept() would enter a selected folder instead of closing, so the base
        // QDialog version ends the dialog directly. An empty selection or a missing path still
        // gets QFileDialog's usual handling.
        if (allExist)
            QDialog::accept();
        else
            QFileDialog::accept();
    }
};

} // namespace

void OpenPanel::prepare(const QString &directory, const QString &file, const QStringList &types)
{
    if (!directory.isEmpty())
        setDirectory(directory);
    if (!file.isEmpty())
        setNameFieldStringValue(file);
    if (!types.isEmpty())
        setAllowedFileTypes(types);
    // Results of an earlier run must not show through if this one is cancelled.
    m_urls.clear();
}

int OpenPanel::runModalForDirectory(const QString &directory, const QString &file, const QStringList &types)
{
    prepare(directory, file, types);
    return runModal();
}

void OpenPanel::beginSheetForDirectory(const QString &directory, const QString &file, const QStringList &types,
                                       Window *parent, std::function<void(OpenPanel *, int, const std::any &)> didEnd,
                                       std::any context)
{
    prepare(directory, file, types);
    // The callback and context are copied into the closure because they are needed after this call
    // returns; the panel is held only by pointer.
    beginSheet(parent, [=, this](int code) {
        if (didEnd)
            didEnd(this, code, context);
    });
}

QStringList OpenPanel::filenames() const
{
    QStringList paths;
    for (const QUrl &url : m_urls)
        paths.append(url.toLocalFile());
    return paths;
}

bool OpenPanel::mayChoose(const QString &path) const
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    // Allowed types apply to files only; a folder needs just the directory setting.
    if (info.isDir())
        return m_canChooseDirectories;
    return m_canChooseFiles && hasAllowedExtension(path);
}

int OpenPanel::choose(const QList<QUrl> &urls)
{
    m_urls.clear();
    for (const QUrl &url : urls) {
        if (!url.isLocalFile() || url.toLocalFile().isEmpty())
            continue;
        const QFileInfo info(url.toLocalFile());
        // A broken link resolves to an empty path, which mayChoose() refuses as missing. A link to
        // a folder is judged as a folder.
        const QString path = m_resolvesAliases && info.isSymLink() ? info.canonicalFilePath() : info.absoluteFilePath();
        if (!mayChoose(path))
            continue;
        m_urls.append(QUrl::fromLocalFile(path));
        // Only accepted entries count: given a missing file, then a.txt and b.txt, single
        // selection keeps a.txt if its type is allowed.
        if (!m_allowsMultipleSelection)
            break;
    }
    return m_urls.isEmpty() ? CancelButton : OKButton;
}

std::unique_ptr<QFileDialog> OpenPanel::newFileDialog(QWidget *parent) const
{
    if (!m_canChooseFiles || !m_canChooseDirectories)
        return SavePanel::newFileDialog(parent);
    auto dialog = std::make_unique<FilesAndFoldersDialog>(parent);
    // The accept() override works on Qt's own dialog, so the native one is turned off.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    return dialog;
}

void OpenPanel::configureDialog(QFileDialog &dialog) const
{
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (m_canChooseDirectories && !m_canChooseFiles)
        dialog.setFileMode(QFileDialog::Directory);
    else
        dialog.setFileMode(m_allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // Matches choose(): with alias resolving off, the dialog must hand over the link itself, not
    // its target.
    dialog.setOption(QFileDialog::DontResolveSymlinks, !m_resolvesAliases);
    if (!nameFieldStringValue().isEmpty())
        dialog.selectFile(nameFieldStringValue());
}

} // namespace platform
