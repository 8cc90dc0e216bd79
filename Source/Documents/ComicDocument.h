// The document of one comic. This part holds what a document is without its window: the comic
// it owns, its name for exporters, its temporary folder, the answers the model asks of it, and
// its image store, through which it is the resource provider of the comic's pictures.
//
// Temporary folder: made on first use inside the application's "ImageCache" folder, named
// after the display name ("/" becomes ":"; a clash takes "<name> 1", "<name> 2", ...), created
// exclusively so two documents never share one; after kMaxTempFolderAttempts names, or on any
// error other than a clash, the "TempFolderFailed" alert shows and there is no folder (the
// document then cannot take pictures in). It is deleted when the document goes.
//
// Pictures: every picture of the comic is a file in the temporary folder, known by a uuid
// (addImageResource), and is registered with the resource registry as a record of type "image"
// whose provider is this document's store.
//
// Threads: the image-store operations and tempFolder may be called from any thread (drawing
// workers and the picture-restore worker use them); everything else is main thread only.
#pragma once

#include "Documents/Document.h"
#include "Documents/DocumentImageStore.h"
#include "Model/DocumentServices.h"
#include "Styles/ResourcesProvider.h"

#include <QString>
#include <QUrl>
#include <QVariantList>

#include <memory>
#include <mutex>

class Comic;

class ComicDocument : public Document, public DocumentServices, public ResourcesProvider
{
    Q_OBJECT

public:
    static constexpr int kMaxTempFolderAttempts = 1000;

    // An empty image store and no warnings; the comic comes from reading or a template.
    ComicDocument();
    ~ComicDocument() override;

    // ---- The comic ----

    Comic* comic() const { return _comic.get(); }
    const std::shared_ptr<Comic>& sharedComic() const { return _comic; }
    // Takes the comic; the image store answers as provider under its uuid from now on (pictures
    // already registered under an earlier comic's uuid move to the new one).
    void setComic(const std::shared_ptr<Comic>& comic);

    // The display name without its path extension, offered to exporters.
    QString exportName() const;
    // Warnings gathered while reading ({"type", "description"} maps).
    QVariantList documentWarnings() const { return _documentWarningsArray; }
    void addDocumentWarning(const QVariantMap& warning) { _documentWarningsArray.append(warning); }

    // ---- Temporary folder ----

    // The folder, made on first use; empty when it cannot be made (the alert was shown).
    QString tempFolder();
    // Makes the folder, registers it for clean-up at quit and answers it; on failure the alert
    // shows and the answer is empty.
    QString _createTempFolder();
    // The name the folder is made with: "/" becomes ":", and names the file system reads as
    // "this folder" or "the folder above" ("", ".", "..") become "_", "_." and "_..".
    static QString _tempFolderNameForDisplayName(const QString& displayName);
    // Creates parent/name exclusively (an existing item counts as taken), then
    // "name 1", "name 2", ... up to maxAttempts names in all. Answers the path made; empty
    // when all names are taken or creation fails for another reason (*error tells which).
    static QString _createUniqueFolder(const QString& parent, const QString& name, int maxAttempts,
                                       QString* error = nullptr);

    // ---- Image store ----

    // A new uuid for the picture file, its entry in the store and its record in the registry
    // (named by the file's path). Answers the uuid; empty when the registry refused it (the
    // document has no comic yet) or the URL is not a file.
    QString addImageResource(const QUrl& fileURL);
    // The same for a picture restored from a saved package: its known uuid, the record named by
    // the file name, the entry's package name set.
    QString _addImageResource(const QUrl& fileURL, const QString& uuid, const QString& packageName);
    // A free path in the temporary folder for a file named like the path's last component:
    // "photo.jpg", then "photo-1.jpg", "photo-2.jpg", ... ("scan", "scan-1" without extension).
    // Nothing is created. Empty when there is no temporary folder.
    QString filePathInTempFolder(const QString& path);
    // Copies the picture (a link resolved to its target, kept under the link's own name) into
    // the temporary folder and answers the copy's path. Only regular files and picture packages
    // (folders) are copied; anything else, or a failed copy, shows the "FileCopyFailed" alert,
    // logs "failed to save file: <source> in temp file: <destination>" and answers empty.
    QString _copyFileToTempFolder(const QString& path);
    // {"uuid", "filename"} for every picture of the store the comic uses, in the store's order;
    // a picture without a package name gives {"uuid"} alone.
    QVariantList imageResourceMap() override;

    DocumentImageStore& imageStore() { return *_allMyImages; }
    const std::shared_ptr<DocumentImageStore>& sharedImageStore() const { return _allMyImages; }
    QString providerName() const { return DocumentImageStore::providerName(); }

    // ---- ResourcesProvider (answered by the store) ----

    QString providerID() const override;
    QImage iconForReference(const QString& reference, const QString& type) override;
    QVariant resourceForReference(const QString& reference, const QString& type) override;
    QUrl resourceURLForReference(const QString& reference, const QString& type) override;
    void resourceChangedForReference(const QString& reference, const QString& type) override;

    // ---- DocumentServices ----

    UndoManager* undoManager() override { return Document::undoManager(); }

    // Closing, once: undo registration stops, the sheets' background work ends, the registry
    // forgets the pictures and the shared picture caches drop their files.
    void close() override;

private:
    // _createTempFolder without the alert; *error tells why it failed.
    QString _makeTempFolder(QString* error);
    void _alertTempFolderFailed();

protected:
    // Whether the comic uses the picture (its elements, templates or stylesheet).
    virtual bool _comicIsUsingImage(const QString& uuid) const;

private:
    std::shared_ptr<Comic> _comic;
    std::shared_ptr<DocumentImageStore> _allMyImages;
    QVariantList _documentWarningsArray;
    std::mutex _tempFolderLock;  // guards _tempFolder and its making
    QString _tempFolder;
    bool _tempFolderFailed = false;
    bool _closing = false;
};
