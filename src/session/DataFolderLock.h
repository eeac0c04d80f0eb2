#pragma once

#include <QLockFile>
#include <QString>

namespace tavrin::session {

// The one program that runs on a data folder. tavrin-vask and tavrin-peer both hold it while they run,
// so that two of them never share a keychain, a photo library or Downloads. The share tool does not:
// it only reads the pairing the application left there.
class DataFolderLock {
public:
    enum class Result { Held, Taken, Failed };

    // The folder's Library/ must exist (AppContainer::open makes it).
    explicit DataFolderLock(const QString& dataFolder);

    // Held: this process now holds the folder until the lock is destroyed or released. Taken: another
    // running program holds it. A lock left by a program that died is taken over.
    Result tryHold();
    void release() { lock_.unlock(); }

private:
    QLockFile lock_;
};

} // namespace tavrin::session
