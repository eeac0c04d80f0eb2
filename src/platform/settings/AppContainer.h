#pragma once

#include <QString>
#include <optional>

namespace tavrin {

// The application's folders, all under one root: Documents, tmp, Library and Library/Caches. Each is
// created with mode 0700 when the container is opened. tmp sits beside Documents on the same file
// system, so received files can be renamed into place.
class AppContainer {
public:
    // Opens (creating as needed) the container at `root`. Returns nothing when a folder cannot be made,
    // and then says why in `problem` (when given), in words a person acts on.
    static std::optional<AppContainer> open(const QString& root, QString* problem = nullptr);

    // Creates `path` and its missing parents with mode 0700, and tightens an existing folder to 0700.
    // Returns why it cannot, or nothing on success.
    static std::optional<QString> makePrivateFolder(const QString& path);

    // The application's container: $XDG_DATA_HOME/tavrin-vask, or ~/.local/share/tavrin-vask.
    static QString standardRoot();

    const QString& root() const { return root_; }
    QString documents() const { return root_ + QStringLiteral("/Documents"); }
    QString tmp() const { return root_ + QStringLiteral("/tmp"); }
    QString library() const { return root_ + QStringLiteral("/Library"); }
    QString caches() const { return root_ + QStringLiteral("/Library/Caches"); }
    // The user defaults file.
    QString preferencesFile() const { return root_ + QStringLiteral("/Library/Preferences/defaults.ini"); }
    // Optional overrides of the compiled bundle values.
    QString bundleOverridesFile() const { return root_ + QStringLiteral("/Library/Bundle.json"); }

private:
    explicit AppContainer(QString root) : root_(std::move(root)) {}
    QString root_;
};

} // namespace tavrin
