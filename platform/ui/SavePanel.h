#pragma once

#include "PanelRunner.h"
#include "Sheet.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class QFileDialog;

namespace platform {

// Asks for the place of a new file: a folder to start in, a proposed name, the allowed file types (file
// name extensions without the dot). runModal() and the sheet's callback answer OKButton or CancelButton;
// URL() is the chosen file, carrying the first allowed extension when the typed name had none of them.
class SavePanel : public RunnablePanel
{
public:
    enum Return { CancelButton = 0, OKButton = 1 };

    SavePanel() = default;

    QString directory() const { return m_directory; }
    void setDirectory(const QString &path) { m_directory = path; }
    QString nameFieldStringValue() const { return m_name; }
    void setNameFieldStringValue(const QString &name) { m_name = name; }
    // Empty: every type is allowed.
    QStringList allowedFileTypes() const { return m_types; }
    void setAllowedFileTypes(const QStringList &types);
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QString message() const { return m_message; }
    void setMessage(const QString &message) { m_message = message; }
    bool canCreateDirectories() const { return m_canCreateDirectories; }
    void setCanCreateDirectories(bool on) { m_canCreateDirectories = on; }

    int runModal();
    // Starts in `directory` with `name` proposed (empty strings keep what is set). The panel must live until
    // `didEnd` has run.
    void beginSheetForDirectory(const QString &directory, const QString &name, Window *parent,
                                std::function<void(SavePanel *, int, const std::any &)> didEnd, std::any context = {});

    // The user's choice; empty after Cancel.
    QUrl URL() const { return m_urls.isEmpty() ? QUrl() : m_urls.first(); }
    QString filename() const { return URL().toLocalFile(); }

    // What the user chose, as the dialog or a test runner reports it: the panel keeps only local files it
    // accepts. Answers OKButton when something is left, else CancelButton.
    virtual int choose(const QList<QUrl> &urls);

    std::unique_ptr<QDialog> makeDialog(QWidget *parent) override;
    int finishDialog(QDialog &dialog, int dialogResult) override;

protected:
    // The name filter line of the dialog for the allowed types.
    QStringList nameFilters() const;
    virtual void configureDialog(QFileDialog &dialog) const;
    virtual std::unique_ptr<QFileDialog> newFileDialog(QWidget *parent) const;
    bool hasAllowedExtension(const QString &path) const;

    void beginSheet(Window *parent, std::function<void(int)> done);

    QList<QUrl> m_urls;

private:
    QString m_directory;
    QString m_name;
    QStringList m_types;
    QString m_title;
    QString m_message;
    bool m_canCreateDirectories = true;
};

} // namespace platform
