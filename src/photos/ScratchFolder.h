#pragma once

#include <QString>

namespace tavrin::photos {

// A folder of its own, named by a new UUID, under a temporary folder; removed with its content (errors
// ignored) when it goes, so every way out of the work that made it cleans up.
class ScratchFolder {
public:
    // Throws std::system_error when the folder cannot be made; `temporaryFolder` must exist.
    explicit ScratchFolder(const QString& temporaryFolder);
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();

    const QString& path() const { return path_; }
    // The path of `name` inside it.
    QString file(const QString& name) const { return path_ + u'/' + name; }

private:
    QString path_;
};

} // namespace tavrin::photos
