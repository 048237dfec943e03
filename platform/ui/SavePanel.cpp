/*
 * Runs a save dialog, either modally or as a sheet, and keeps the chosen file in m_urls. Both ways
 * clear the earlier choice and hand the panel to the shared PanelRunner. makeDialog() turns the
 * panel's settings into a QFileDialog, and finishDialog() passes an accepted dialog's files to
 * choose(), which decides what is kept.
 */
#include "SavePanel.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace platform {

void SavePanel::setAllowedFileTypes(const QStringList &types)
{
    m_types.clear();
    // Each type is a copy, so the caller's list stays as it was. ".txt" is stored as "txt", and a
    // lone "." becomes empty and is dropped.
    for (QString type : types) {
        if (type.startsWith(QLatin1Char('.')))
            type.remove(0, 1);
        if (!type.isEmpty())
            m_types.append(type);
    }
}

bool SavePanel::hasAllowedExtension(const QString &path) const
{
    if (m_types.isEmpty())
        return true;
    // suffix() leaves out the dot, as the stored types do, so "Photo.PNG" matches the type "png".
    const QString suffix = QFileInfo(path).suffix();
    return std::any_of(m_types.cbegin(), m_types.cend(),
                       [&](const QString &type) { return suffix.compare(type, Qt::CaseInsensitive) == 0; });
}

int SavePanel::runModal()
{
    m_urls.clear();
    return PanelRunner::shared().runModal(*this);
}

void SavePanel::beginSheet(Window *parent, std::function<void(int)> done)
{
    m_urls.clear();
    // The answer is kept for the callback, which ends the panel sheet only if this call marked it,
    // and does so before `done` runs.
    const bool marked = Sheet::beginPanelSheet(parent);
    PanelRunner::shared().beginSheet(*this, parent, [=](int code) {
        if (marked)
            Sheet::endPanelSheet(parent);
        done(code);
    });
}

void SavePanel::beginSheetForDirectory(const QString &directory, const QString &name, Window *parent,
                                       std::function<void(SavePanel *, int, const std::any &)> didEnd, std::any context)
{
    if (!directory.isEmpty())
        m_directory = directory;
    if (!name.isEmpty())
        m_name = name;
    beginSheet(parent, [=, this](int code) {
        if (didEnd)
            didEnd(this, code, context);
    });
}

int SavePanel::choose(const QList<QUrl> &urls)
{
    m_urls.clear();
    // Without a usable local path m_urls stays empty, so URL() is empty as after Cancel.
    if (urls.isEmpty() || !urls.first().isLocalFile() || urls.first().toLocalFile().isEmpty())
        return CancelButton;
    QString path = QFileInfo(urls.first().toLocalFile()).absoluteFilePath();
    // The extension is added, not swapped: with "txt" allowed, "report.doc" becomes
    // "report.doc.txt". The first type exists here, because an empty list accepts any path.
    if (!hasAllowedExtension(path))
        path += QLatin1Char('.') + m_types.first();
    m_urls.append(QUrl::fromLocalFile(path));
    return OKButton;
}

QStringList SavePanel::nameFilters() const
{
    if (m_types.isEmpty())
        return {};
    QStringList patterns;
    // The types "png" and "jpg" give "Allowed files (*.png *.jpg)".
    for (const QString &type : m_types)
        patterns.append(QStringLiteral("*.") + type);
    return {QCoreApplication::translate("SavePanel", "Allowed files (%1)").arg(patterns.join(QLatin1Char(' ')))};
}

void SavePanel::configureDialog(QFileDialog &dialog) const
{
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::ShowDirsOnly, false);
    dialog.setOption(QFileDialog::ReadOnly, !m_canCreateDirectories);
    if (!m_types.isEmpty())
        dialog.setDefaultSuffix(m_types.first());
    if (!m_name.isEmpty())
        dialog.selectFile(m_name);
}

std::unique_ptr<QFileDialog> SavePanel::newFileDialog(QWidget *parent) const
{
    return std::make_unique<QFileDialog>(parent);
}

std::unique_ptr<QDialog> SavePanel::makeDialog(QWidget *parent)
{
    std::unique_ptr<QFileDialog> dialog = newFileDialog(parent);
    if (!m_title.isEmpty())
        dialog->setWindowTitle(m_title);
    if (!m_message.isEmpty())
        dialog->setLabelText(QFileDialog::LookIn, m_message);
    if (!m_directory.isEmpty())
        dialog->setDirectory(m_directory);
    if (!m_types.isEmpty())
        dialog->setNameFilters(nameFilters());
    // Comes after the common settings, so the directory is in place when the proposed name is
    // selected, and an override can still change what was set above.
    configureDialog(*dialog);
    return dialog;
}

int SavePanel::finishDialog(QDialog &dialog, int dialogResult)
{
    auto *files = qobject_cast<QFileDialog *>(&dialog);
    // A dialog that is not a QFileDialog counts as cancelled.
    if (dialogResult != QDialog::Accepted || !files) {
        m_urls.clear();
        return CancelButton;
    }
    return choose(files->selectedUrls());
}

} // namespace platform
