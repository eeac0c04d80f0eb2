#pragma once

#include "files/TavrinFileAccess.h"

#include <QString>
#include <memory>
#include <set>

namespace tavrin::surface {

// The files this application presents to other writers while it shows them: a file registered here
// is one the system's file coordination should tell us about before changing it.
class FilePresenters {
public:
    virtual ~FilePresenters() = default;
    virtual void add(const QString& path) = 0;
    virtual void remove(const QString& path) = 0;
};

// The in-process registry of presented files, for the desktop, where no system service takes them.
class PresentedFiles final : public FilePresenters {
public:
    void add(const QString& path) override { paths_.insert(path); }
    void remove(const QString& path) override {
        if (const auto found = paths_.find(path); found != paths_.end()) {
            paths_.erase(found);
        }
    }
    bool isPresented(const QString& path) const { return paths_.count(path) > 0; }

private:
    std::multiset<QString> paths_;
};

// Keeps a previewed file open: it holds the file's access (and so its security scope) and, for a file
// outside the library, presents the file for as long as the lease lives. Letting go removes the
// presentation first and then ends the access.
class FilePreviewLease {
public:
    FilePreviewLease(files::FileAccessPtr access, FilePresenters& presenters);
    ~FilePreviewLease();
    FilePreviewLease(const FilePreviewLease&) = delete;
    FilePreviewLease& operator=(const FilePreviewLease&) = delete;

    const files::TavrinFileAccess& access() const { return *access_; }

private:
    files::FileAccessPtr access_;
    FilePresenters& presenters_;
    bool presented_ = false;
};

} // namespace tavrin::surface
